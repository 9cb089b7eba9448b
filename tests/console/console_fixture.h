// A test machine for the console: INT 18h and INT 21h calls are recorded (INT 18h AH=00h/02h
// reach the machine's BIOS, AH=03h empties the keyboard queue), the standard error stream is
// captured, and every console module starts from its reset state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/machine/front.h"
#include "host/machine/machine.h"
#include "src/console/console_mode.h"
#include "src/console/platform.h"
#include "src/console/text_screen.h"

namespace rozu {

class CapturedStreams : public host::ConsoleSink {
 public:
  void write(int fd, const char* bytes, size_t n) override {
    (fd == 2 ? err : out).append(bytes, n);
  }
  std::string out;
  std::string err;
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { boot({}); }
  ~ConsoleTest() override { attach_machine(nullptr); }

  // A fresh machine built with `config`, with the console's state reset.
  void boot(const host::MachineConfig& config);

  host::Machine& m() { return *machine_; }

  // INT 18h calls with the given AH, and their count.
  std::vector<host::Regs> bios_calls(uint8_t ah) const;
  int bios_count(uint8_t ah) const { return static_cast<int>(bios_calls(ah).size()); }
  // The AH values of every INT 18h call, in order.
  std::vector<int> bios_functions() const;
  void forget_calls() {
    int18_.clear();
    int21_.clear();
  }

  // Character and attribute words at column x, row y (from 1) of the current planes.
  uint16_t ch(int x, int y) const { return cell_word(Plane::kChars, x, y); }
  uint16_t at(int x, int y) const { return cell_word(Plane::kAttrs, x, y); }
  // The single-byte characters of row y from column x1 to x2, as text.
  std::string text(int y, int x1 = 1, int x2 = 80) const;
  // Fills every row with a letter of its own ('a' + row - 1) and a distinct attribute.
  void fill_rows_with_letters();

  std::unique_ptr<host::Machine> machine_;
  CapturedStreams streams_;
  std::vector<host::Regs> int18_;
  std::vector<host::Regs> int21_;
  // Values INT 21h AH=06h DL=FFh and AH=07h give back in AX.
  std::vector<uint16_t> console_bytes_;
};

}  // namespace rozu
