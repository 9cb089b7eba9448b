// The line editor (src/console/line_editor.h) on a machine, driven by key strokes from the
// input over a text from the input.
//
// Input: a mode byte, four bytes of area (used unless the mode asks for the program's own area of
// the HELP edit step: columns 3 to 78, rows 3 and 4), the limit, the start position, colours and
// status-line flags, then the text up to a zero byte, then the keys: a byte each, the low ones
// the special keys, a Shift_JIS lead byte with the byte after it a two-byte character, the other
// printable bytes the keys that type them. When the keys run out the machine ends the edit as a
// run whose key script ended (status 3).
//
// Checks: the text stays zero-terminated within its limit and one byte (the buffer's
// max_length + 2 bytes hold it); the end position is inside the text; the editor gives back the
// edit keys' settings, the colour and the cursor type it found; with an area that holds the limit
// (a filler blank for every row and the cursor's cell beyond it), nothing outside the area
// changes; the same input edits the same.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/machine/file_encoding.h"
#include "host/machine/layout.h"
#include "host/machine/machine.h"
#include "host/machine/pc98_keyboard.h"
#include "src/console/console_mode.h"
#include "src/console/line_editor.h"
#include "src/console/platform.h"
#include "src/console/screen_writer.h"
#include "src/console/status_lines.h"
#include "src/console/text_screen.h"

namespace {

using rozu::host::KeyEvent;
using rozu::host::SpecialKey;

class Caught : public rozu::host::ConsoleSink {
 public:
  void write(int, const char*, size_t) override {}
};

constexpr SpecialKey kSpecial[] = {
    SpecialKey::kReturn, SpecialKey::kEsc,     SpecialKey::kBackspace, SpecialKey::kTab,
    SpecialKey::kSpace,  SpecialKey::kRollUp,  SpecialKey::kRollDown,  SpecialKey::kInsert,
    SpecialKey::kDelete, SpecialKey::kUp,      SpecialKey::kLeft,      SpecialKey::kRight,
    SpecialKey::kDown,   SpecialKey::kHomeClr, SpecialKey::kHelp,      SpecialKey::kXfer,
    SpecialKey::kF1,     SpecialKey::kF6,
};
constexpr size_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];

struct Outcome {
  int status = -1;  // the machine's end, or -1 when the edit returned
  int returned = 0;
  std::string text;
  int16_t position = 0;
  std::vector<uint16_t> cells;  // characters then attributes of every cell
};

// The character and attribute words of every cell, straight from text VRAM.
std::vector<uint16_t> all_cells(const rozu::host::Machine& machine) {
  const size_t cells = static_cast<size_t>(rozu::line_count()) * rozu::kScreenColumns;
  std::vector<uint16_t> words(2 * cells);
  machine.read_block(machine.text_chars_segment(), 0, words.data(), 2 * cells);
  machine.read_block(machine.text_attrs_segment(), 0, words.data() + cells, 2 * cells);
  return words;
}

// The settings of keys 21 to 28 (ROLL UP to the down arrow), which the editor programs.
std::string edit_key_settings() {
  std::string bytes;
  for (int n = 21; n <= 28; ++n) {
    uint8_t setting[6];
    rozu::read_key_setting_bytes(n, setting, sizeof setting);
    bytes.append(reinterpret_cast<const char*>(setting), sizeof setting);
  }
  return bytes;
}

Outcome edit(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  const uint8_t mode = in.byte();
  int left = in.byte() % 80 + 1;
  int right = left + in.byte() % (81 - left);
  int top = in.byte() % 20 + 1;
  int bottom = top + in.byte() % (21 - top);
  int max_length = in.u16() % (rozu::EDIT_TABLE_SIZE - 2);
  if (mode & 1) {
    left = 3, top = 3, right = 78, bottom = 4;
    max_length %= 153;  // the HELP edit step's limit
  }
  const auto position_byte = in.byte();
  const uint8_t colours = in.byte();
  const int text_colour = colours & 7;
  const int fill_colour = (colours >> 3) & 7;
  const int flags = (mode >> 1) & (rozu::STATUS_KEY_LINE | rozu::STATUS_LABEL_LINE);
  std::string initial(in.until('\0'));
  if (initial.size() > static_cast<size_t>(max_length))
    initial.resize(static_cast<size_t>(max_length));

  // One machine for the process, its memory put back to the boot contents for every edit
  // (building a machine costs ten times the edit).
  static rozu::host::Machine* const machine = new rozu::host::Machine;
  static const std::vector<uint8_t> boot(
      machine->memory().data(), machine->memory().data() + rozu::host::layout::kMemorySize);
  std::memcpy(machine->memory().data(), boot.data(), boot.size());
  machine->keyboard().clear();
  machine->keyboard().pending_console_bytes().clear();
  machine->display() = rozu::host::DisplayState{};
  Caught caught;
  machine->set_console(&caught);
  rozu::attach_machine(machine);
  rozu::reset_console();
  rozu::reset_line_editor();
  rozu::reset_status_lines();
  rozu::set_colour(7);
  rozu::clear_screen();
  // Something in every cell, so that a change outside the area shows.
  {
    std::vector<uint16_t> letters(static_cast<size_t>(rozu::line_count()) * rozu::kScreenColumns);
    for (size_t i = 0; i < letters.size(); ++i) letters[i] = static_cast<uint16_t>('a' + i % 26);
    machine->write_block(machine->text_chars_segment(), 0, letters.data(), 2 * letters.size());
  }
  rozu::set_colour(3);
  rozu::set_cursor(1);
  const std::vector<uint16_t> before = all_cells(*machine);
  const std::string keys_before = edit_key_settings();

  for (std::string_view keys = in.rest(); !keys.empty();) {
    const auto b = static_cast<uint8_t>(keys[0]);
    keys.remove_prefix(1);
    if (b < kSpecialCount * 2) {
      machine->keyboard().push(rozu::host::special_key_event(
          kSpecial[b % kSpecialCount], rozu::host::KeyMods{b >= kSpecialCount, false}));
    } else if (b < 0x20) {
      if (auto k = rozu::host::control_key_event(static_cast<uint8_t>(b - kSpecialCount * 2 + 1))) {
        machine->keyboard().push(*k);
      }
    } else if (rozu::host::is_sjis_lead_byte(b) && !keys.empty()) {
      machine->keyboard().push(KeyEvent{b, 0, static_cast<uint8_t>(keys[0])});
      keys.remove_prefix(1);
    } else if (auto k = rozu::host::byte_key_event(b)) {
      machine->keyboard().push(*k);
    }
  }

  std::vector<char> buffer(static_cast<size_t>(max_length) + 2, '\0');
  std::memcpy(buffer.data(), initial.data(), initial.size());
  Outcome out;
  out.position = static_cast<int16_t>(position_byte);
  try {
    out.returned = rozu::edit_line_ex(buffer.data(), max_length, left, top, right, bottom,
                                      &out.position, text_colour, fill_colour, flags);
    FUZZ_CHECK(!rozu::edit_keys_programmed() && edit_key_settings() == keys_before,
               "the edit keys are not given back");
    FUZZ_CHECK(rozu::current_colour() == 3, "the colour is %d, not the one found",
               rozu::current_colour());
    FUZZ_CHECK(rozu::cursor_type() == 1, "the cursor type is %d, not the one found",
               rozu::cursor_type());
  } catch (const rozu::host::ProgramTerminated& end) {
    out.status = end.status;
  }
  const size_t length = strnlen(buffer.data(), buffer.size());
  FUZZ_CHECK(length < buffer.size(), "the text lost its zero");
  FUZZ_CHECK(length <= static_cast<size_t>(max_length) + 1, "the text grew to %zu, its limit %d",
             length, max_length);
  out.text.assign(buffer.data(), length);
  if (out.status == -1) {
    FUZZ_CHECK(out.position >= 1 && static_cast<size_t>(out.position) <= length + 1,
               "the end position %d is outside the text of %zu bytes", out.position, length);
  } else {
    FUZZ_CHECK(out.status == 3, "the edit ended the program with status %d", out.status);
  }
  const int rows = bottom - top + 1;
  const int room = (right - left + 1) * rows;
  if (out.status == -1 && flags == 0 && room >= max_length + rows + 1) {
    const std::vector<uint16_t> after = all_cells(*machine);
    const size_t plane = after.size() / 2;
    for (size_t i = 0; i < after.size(); ++i) {
      const int x = static_cast<int>(i % plane) % rozu::kScreenColumns + 1;
      const int y = static_cast<int>(i % plane) / rozu::kScreenColumns + 1;
      if (x >= left && x <= right && y >= top && y <= bottom) continue;
      FUZZ_CHECK(after[i] == before[i], "the cell at column %d, row %d outside the area changed", x,
                 y);
    }
  }
  out.cells = all_cells(*machine);
  machine->set_console(nullptr);
  rozu::attach_machine(nullptr);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Outcome first = edit(data, size);
  const Outcome second = edit(data, size);
  FUZZ_CHECK(first.status == second.status && first.returned == second.returned &&
                 first.text == second.text && first.position == second.position &&
                 first.cells == second.cells,
             "the same input edits otherwise the second time");
  return 0;
}
