/*
 * Builds the state each engine test starts from and reads the screen back from text memory. The
 * machine is attached before the resets and setup that work on it, and detached in the destructor
 * before it is destroyed.
 */
#include "tests/engine/engine_fixture.h"

#include "host/machine/file_encoding.h"
#include "src/atok/atok_interface.h"
#include "src/atok/key_code_table.h"
#include "src/console/console_mode.h"
#include "src/console/platform.h"
#include "src/console/screen_writer.h"
#include "src/console/window.h"
#include "src/driver/options.h"
#include "src/engine/engine_state.h"

namespace rozu::engine_test {

EngineTest::EngineTest() {
  attach_machine(&machine_);
  reset_console();
  reset_atok_interface();
  reset_options();
  reset_engine_state();
  build_key_code_table();
  EXPECT_EQ(find_atok8(), 0);
  console_init();
  clear_screen();
  define_window(3, 7, 78, 9);
}

EngineTest::~EngineTest() { attach_machine(nullptr); }

uint16_t EngineTest::cell(int x, int y) const {
  // A row is 80 words, 160 bytes, so cell (3, 7) is at 6 * 160 + 2 * 2 = 964.
  return machine_.memory().word(0xA000, static_cast<uint16_t>((y - 1) * 160 + (x - 1) * 2));
}

uint8_t EngineTest::attribute(int x, int y) const {
  return machine_.memory().byte(0xA200, static_cast<uint16_t>((y - 1) * 160 + (x - 1) * 2));
}

std::string EngineTest::row_text(int x, int y, int n) const {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(cell(x + i, y));
  return s;
}

std::string sjis(const std::string& utf8) {
  host::EncodingFault fault;
  // Text that cannot be converted gives an empty string; the fault is dropped.
  return host::utf8_to_sjis(utf8, &fault).value_or("");
}

}  // namespace rozu::engine_test
