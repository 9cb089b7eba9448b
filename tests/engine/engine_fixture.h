// A test machine with the console taken over, a scripted input method and the conversion area
// selected, as the pipeline leaves it before it feeds a line.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/machine/machine.h"
#include "tests/engine/scripted_atok.h"

namespace rozu::engine_test {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  // Queues a key the user presses.
  void press(uint16_t code, uint8_t shift = 0) { machine_.keyboard().push({code, shift}); }
  // The character word and the attribute low byte of screen cell (x, y), both from 1.
  uint16_t cell(int x, int y) const;
  uint8_t attribute(int x, int y) const;
  // The single-byte characters of row y from column x, n cells.
  std::string row_text(int x, int y, int n) const;

  host::Machine machine_;
  ScriptedAtok atok_{machine_};
};

// Shift_JIS of a UTF-8 text.
std::string sjis(const std::string& utf8);

}  // namespace rozu::engine_test
