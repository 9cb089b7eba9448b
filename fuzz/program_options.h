// The settings' ranges, as RunOptions (src/driver/options.h) documents them, for the two targets
// of the program's option parsers.
#pragma once

#include "fuzz/fuzz_support.h"
#include "src/driver/options.h"

namespace rozu::fuzz {

// The fields are 16-bit integers, not bool, so a stray 2 or -1 is representable and fails here.
inline bool is_flag(int16_t v) { return v == 0 || v == 1; }

inline void check_run_options(const RunOptions& o) {
  FUZZ_CHECK(o.conversion_key == 0x20 || o.conversion_key == 0x00, "conversion key %#x",
             o.conversion_key);
  // One value is accepted, unlike the conversion key's two, so an option that changed this key
  // would fail here until the check is widened.
  FUZZ_CHECK(o.commit_key == 0x1E, "commit key %#x", o.commit_key);
  // The seven switches share one message, so a failure does not tell which of them was out of
  // range.
  FUZZ_CHECK(is_flag(o.file_output) && is_flag(o.pass_through) && is_flag(o.auto_commit) &&
                 is_flag(o.skip_leading_blanks) && is_flag(o.keep_line_breaks) &&
                 is_flag(o.convert_dot_lines) && is_flag(o.learning),
             "a switch is neither 0 nor 1");
  // Counts from 1, so a zeroed field fails, whereas 0 passes for the conversion mode below.
  FUZZ_CHECK(o.input_mode == 1 || o.input_mode == 2, "input mode %d", o.input_mode);
  FUZZ_CHECK(o.conversion_mode >= 0 && o.conversion_mode <= 2, "conversion mode %d",
             o.conversion_mode);
  FUZZ_CHECK(o.atok_setting_7 == 1, "ATOK8 setting 7 is %d", o.atok_setting_7);
}

// Compares field by field, so a setting added to RunOptions must be added here too, or a
// difference in it goes unnoticed. The start line and skipped lines count here although
// check_run_options puts no range on them.
inline bool same_options(const RunOptions& a, const RunOptions& b) {
  return a.conversion_key == b.conversion_key && a.commit_key == b.commit_key &&
         a.file_output == b.file_output && a.pass_through == b.pass_through &&
         a.auto_commit == b.auto_commit && a.skip_leading_blanks == b.skip_leading_blanks &&
         a.keep_line_breaks == b.keep_line_breaks && a.convert_dot_lines == b.convert_dot_lines &&
         a.input_mode == b.input_mode && a.conversion_mode == b.conversion_mode &&
         a.learning == b.learning && a.atok_setting_7 == b.atok_setting_7 &&
         a.start_line == b.start_line && a.skip_lines == b.skip_lines;
}

}  // namespace rozu::fuzz
