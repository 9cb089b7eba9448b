// The settings of the run (set by the command line and the directive lines of src/driver, read
// by the modes of src/atok and the line feeding of src/engine).
#pragma once

#include <cstdint>

namespace rozu {

// The settings of the run, with their defaults. Fields in this order.
struct RunOptions {
  uint8_t conversion_key = 0x20;    // key-code table slot of the conversion key: SPACE, 0 XFER
  uint8_t commit_key = 0x1E;        // slot of the key sent to commit under auto_commit: RETURN
  int16_t file_output = 1;          // 1: results go to the output file
  int16_t pass_through = 0;         // 1: every following line is copied unconverted
  int16_t auto_commit = 0;          // 1: the program commits by itself
  int16_t skip_leading_blanks = 0;  // 1: leading blanks and tabs are dropped
  int16_t keep_line_breaks = 0;     // 1: every source line ends its output line
  int16_t convert_dot_lines = 0;    // 1: lines that begin with '.' are converted
  int16_t input_mode = 1;           // ATOK8 input mode: 1 romaji, 2 kana
  int16_t conversion_mode = 0;      // ATOK8 conversion mode: 0 multi, 1 single, 2 automatic
  int16_t learning = 1;             // ATOK8 dictionary learning: 1 on, 0 off
  int16_t atok_setting_7 = 1;       // handed to ATOK8 as its setting 7 with the modes
  uint32_t start_line = 1;          // lines numbered below it are dropped
  int32_t skip_lines = 0;           // relative skip of a directive line, turned into start_line
};

// The module's record.
RunOptions& run_options();

}  // namespace rozu
