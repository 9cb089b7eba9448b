// The line editor over a test machine: key events go through the machine's console reads, so
// the special keys arrive through their key settings as the editor programmed them.
#include "src/console/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/machine/key_settings.h"
#include "host/machine/layout.h"
#include "host/machine/services.h"
#include "host/script/screen_dump.h"
#include "src/console/console_mode.h"
#include "src/console/keyboard.h"
#include "src/console/screen_writer.h"
#include "src/console/status_lines.h"
#include "src/console/text_screen.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

using host::KeyEvent;

KeyEvent key(char c) { return {static_cast<uint8_t>(c), 0}; }
// A two-byte character typed as one stroke.
KeyEvent wide(uint8_t lead, uint8_t trail) { return {lead, 0, trail}; }

const KeyEvent RET{0x1C0D, 0};
const KeyEvent ESC{0x001B, 0};
const KeyEvent TAB{0x0F09, 0};
const KeyEvent BS{0x0E08, 0};
const KeyEvent CTRL_Y{0x1519, 0x10};
const KeyEvent ROLL_UP{0x3600, 0};
const KeyEvent ROLL_DOWN{0x3700, 0};
const KeyEvent INS{0x3800, 0};
const KeyEvent DEL{0x3900, 0};
const KeyEvent UP{0x3A00, 0};
const KeyEvent LEFT{0x3B00, 0};
const KeyEvent RIGHT{0x3C00, 0};
const KeyEvent DOWN{0x3D00, 0};
const KeyEvent A_HIRA = wide(0x82, 0xA0);  // あ
const KeyEvent I_HIRA = wide(0x82, 0xA2);  // い

// The test area: columns 3 to 8 (six a row), rows 3 and 4.
constexpr int kLeft = 3;
constexpr int kTop = 3;
constexpr int kRight = 8;
constexpr int kBottom = 4;

class LineEditorTest : public ConsoleTest {
 protected:
  LineEditorTest() {
    // Console reads through the machine's own service: key events become bytes through the
    // key settings as they stand.
    m().set_service(0x21, host::dos_int21);
    reset_line_editor();
    reset_status_lines();
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    std::istringstream in(host::screen_dump(*machine_));
    for (std::string row; std::getline(in, row);) out.push_back(row);
    return out;
  }

  // The bytes of keys 21 to 28 in the key-setting memory.
  std::string edit_key_settings() const {
    std::string bytes;
    for (int n = 21; n <= 28; ++n) {
      for (int i = 0; i < 6; ++i) {
        bytes += static_cast<char>(
            m_const().peek(host::layout::kKeySettingsSegment,
                           static_cast<uint16_t>(host::key_setting_offset(n) + i)));
      }
    }
    return bytes;
  }
  const host::Machine& m_const() const { return *machine_; }

  uint16_t attribute_of(int colour) {
    int saved = current_colour();
    set_colour(colour);
    uint16_t a = current_attribute();
    set_colour(saved);
    return a;
  }
};

struct Case {
  const char* name;
  const char* text;  // Shift_JIS
  int max_length;
  int position;
  std::vector<KeyEvent> keys;
  const char* edited;
  int returned;
  int end_position;
  const char* row3;  // the rows as the screen dump shows them
  const char* row4;
  int cursor_x = 0;  // the screen cursor at the end, when checked
  int cursor_y = 0;
  size_t unread = 0;  // keys left in the queue
};

TEST_F(LineEditorTest, KeySequences) {
  // clang-format off
  const Case cases[] = {
      {"empty text: typing appends", "", 20, 1, {key('a'), key('b'), RET}, "ab", '\r', 3,
       "  ab", "", 5, 3},
      {"start on a second byte moves to the first", "a\x82\xA0" "b", 20, 3, {DEL, RET}, "ab",
       '\r', 2, "  ab", ""},
      {"start beyond the end", "abc", 20, 9, {key('d'), RET}, "abcd", '\r', 5, "  abcd", ""},
      {"two-byte character at the right edge goes to the next row", "abcde\x82\xA0", 20, 1,
       {RET}, "abcde\x82\xA0", '\r', 1, "  abcde", "  あ", 3, 3},
      {"text ending at the edge: the cursor after it on the next row", "abcdef", 20, 9, {RET},
       "abcdef", '\r', 7, "  abcdef", "", 3, 4},
      {"arrows and BS over two-byte characters", "a\x82\xA0" "b", 20, 1,
       {RIGHT, RIGHT, key('x'), LEFT, LEFT, BS, RET}, "\x82\xA0xb", '\r', 1, "  あxb", ""},
      {"BS after a two-byte character deletes both bytes", "a\x82\xA0" "b", 20, 4, {BS, RET},
       "ab", '\r', 2, "  ab", ""},
      {"down onto a second byte lands on the first", "abcde\x82\xA0" "fg", 20, 1,
       {DOWN, key('x'), RET}, "abcdex\x82\xA0" "fg", '\r', 7, "  abcdex", "  あfg"},
      {"up and down by a row over a filler blank", "abcde\x82\xA0" "fg", 20, 2,
       {DOWN, key('y'), UP, key('z'), RET}, "abzcde\x82\xA0" "yfg", '\r', 4, "  abzcde",
       "  あyfg", 6, 3},
      {"up on the first row and down on the last do nothing", "abc", 20, 2,
       {UP, DOWN, key('x'), RET}, "axbc", '\r', 3, "  axbc", ""},
      {"overwrite of a two-byte character leaves a blank", "a\x82\xA0" "b", 20, 2,
       {INS, key('x'), RET}, "ax b", '\r', 3, "  ax b", ""},
      {"overwrite by a two-byte character blanks a cut one", "a\x82\xA0", 20, 1,
       {INS, I_HIRA, RET}, "\x82\xA2 ", '\r', 3, "  い", ""},
      {"max length reached by typing", "ab", 4, 9, {key('c'), key('d'), key('e')}, "abcd", 'd',
       5, "  abcd", "", 0, 0, 1},
      {"max length reached by a two-byte character", "ab", 3, 9, {A_HIRA, key('e')},
       "ab\x82\xA0", 0x82, 5, "  abあ", "", 0, 0, 1},
      {"RET first", "a\x82\xA0", 20, 1, {RET}, "a\x82\xA0", '\r', 1, "  aあ", "", 3, 3},
      {"ESC first", "abc", 20, 2, {ESC}, "abc", 0x1B, 2, "  abc", "", 4, 3},
      {"Ctrl-Y on two rows", "abcdefgh", 20, 1, {CTRL_Y, key('x'), RET}, "x", '\r', 2, "  x",
       ""},
      {"insertion into a full text drops its last byte", "abcd", 4, 2, {key('x'), RET}, "axbc",
       '\r', 3, "  axbc", ""},
      {"a two-byte character inserted into a full text", "abcd", 4, 1, {A_HIRA, RET},
       "\x82\xA0" "ab", '\r', 3, "  あab", ""},
      {"a full text never keeps half a character", "a\x82\xA0" "b", 4, 1,
       {key('x'), key('y'), RET}, "xya", '\r', 3, "  xya", ""},
      {"ROLL UP ends the edit", "ab", 20, 1, {ROLL_UP}, "ab", 0x12, 1, "  ab", ""},
      {"ROLL DOWN ends the edit", "ab", 20, 2, {ROLL_DOWN}, "ab", 0x03, 2, "  ab", ""},
      {"TAB ends the edit", "ab", 20, 1, {RIGHT, TAB}, "ab", 0x09, 2, "  ab", ""},
  };
  // clang-format on
  const std::string factory_keys = edit_key_settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_colour(7);
    clear_screen();
    m().keyboard().clear();
    for (const KeyEvent& k : c.keys) m().keyboard().push(k);
    set_colour(3);
    set_cursor(1);
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", c.text);
    int16_t position = static_cast<int16_t>(c.position);
    int got = edit_line_ex(text, c.max_length, kLeft, kTop, kRight, kBottom, &position, 5, 7, 0);
    int cx = cursor_column() + 1;
    int cy = cursor_row() + 1;
    EXPECT_EQ(got, c.returned);
    EXPECT_EQ(std::string(text), std::string(c.edited));
    EXPECT_EQ(position, c.end_position);
    std::vector<std::string> screen = rows();
    EXPECT_EQ(screen[2], c.row3);
    EXPECT_EQ(screen[3], c.row4);
    EXPECT_EQ(screen[4], "");
    if (c.cursor_x != 0) {
      EXPECT_EQ(cx, c.cursor_x);
      EXPECT_EQ(cy, c.cursor_y);
    }
    EXPECT_EQ(m().keyboard().size(), c.unread);
    EXPECT_TRUE(m().keyboard().pending_console_bytes().empty());
    EXPECT_EQ(edit_key_settings(), factory_keys);
    EXPECT_FALSE(edit_keys_programmed());
    EXPECT_EQ(current_colour(), 3);
    EXPECT_EQ(cursor_type(), 1);
  }
}

// Found by fuzz/line_editor_fuzz.cc: an edit that starts with the cursor at the limit still
// reads a key, and a two-byte character typed there went two bytes past the limit, out of the
// max_length + 2 bytes the caller gives. It is dropped; a single byte still fits.
TEST_F(LineEditorTest, TwoByteCharacterAtTheLimitStaysInTheBuffer) {
  for (int max_length : {0, 2}) {
    SCOPED_TRACE(max_length);
    set_colour(7);
    clear_screen();
    m().keyboard().clear();
    m().keyboard().push(A_HIRA);
    m().keyboard().push(key('x'));
    std::vector<char> text(static_cast<size_t>(max_length) + 2, '\0');
    std::memcpy(text.data(), "ab", static_cast<size_t>(max_length));
    int16_t position = static_cast<int16_t>(max_length + 1);
    EXPECT_EQ(
        edit_line_ex(text.data(), max_length, kLeft, kTop, kRight, kBottom, &position, 5, 7, 0),
        0x82);
    EXPECT_EQ(std::string(text.data(), static_cast<size_t>(max_length)),
              std::string("ab", static_cast<size_t>(max_length)));
    EXPECT_EQ(text[static_cast<size_t>(max_length)], '\0');
    EXPECT_EQ(m().keyboard().size(), 1u);
    int16_t again = static_cast<int16_t>(max_length + 1);
    EXPECT_EQ(edit_line_ex(text.data(), max_length, kLeft, kTop, kRight, kBottom, &again, 5, 7, 0),
              'x');
    EXPECT_EQ(std::string(text.data()), std::string("ab", static_cast<size_t>(max_length)) + "x");
  }
}

// Found by fuzz/line_editor_fuzz.cc: control bytes of the text (a TAB in a source line edited
// with HELP, a line feed) went to the screen as they are, so a TAB drew blanks up to its stop and
// a line feed left the area, while the editor counted one cell for each.
TEST_F(LineEditorTest, ControlBytesShowAsOneBlankEach) {
  set_colour(7);
  clear_screen();
  m().keyboard().clear();
  for (const KeyEvent& k : {RIGHT, RIGHT, key('x'), RET}) m().keyboard().push(k);
  char text[32] = "a\tb\ncdef";
  int16_t position = 1;
  EXPECT_EQ(edit_line_ex(text, 20, kLeft, kTop, kRight, kBottom, &position, 5, 7, 0), '\r');
  EXPECT_EQ(std::string(text), "a\txb\ncdef");
  std::vector<std::string> screen = rows();
  EXPECT_EQ(screen[2], "  a xb c");
  EXPECT_EQ(screen[3], "  def");
  EXPECT_EQ(screen[4], "");
}

TEST_F(LineEditorTest, TextAndFillerColours) {
  set_colour(7);
  clear_screen();
  m().keyboard().push(RET);
  char text[16] = "abcde\x82\xA0";
  set_colour(6);
  EXPECT_EQ(edit_line(text, 20, kLeft, kTop, kRight, kBottom, 0), '\r');
  EXPECT_EQ(at(3, 3), attribute_of(6));  // colour 0: the current one
  EXPECT_EQ(at(7, 3), attribute_of(6));
  EXPECT_EQ(ch(8, 3), ' ');  // the filler blank, in the fill colour
  EXPECT_EQ(at(8, 3), attribute_of(7));
  EXPECT_EQ(at(3, 4), attribute_of(6));
  EXPECT_EQ(at(5, 4), attribute_of(7));  // cleared after the end
}

TEST_F(LineEditorTest, SpecialKeysSendTheEditCodesOnlyDuringAnEdit) {
  m().keyboard().push(UP);
  EXPECT_EQ(poll_console_char(), 0x0B);
  program_edit_keys();
  EXPECT_TRUE(edit_keys_programmed());
  const int codes[] = {0x12, 0x03, 0x16, 0x07, 0x05, 0x13, 0x04, 0x18};
  const KeyEvent keys[] = {ROLL_UP, ROLL_DOWN, INS, DEL, UP, LEFT, RIGHT, DOWN};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    m().keyboard().push(keys[i]);
    EXPECT_EQ(poll_console_char(), codes[i]);
    EXPECT_TRUE(m().keyboard().pending_console_bytes().empty()) << "one byte a key";
  }
  restore_edit_keys();
  m().keyboard().push(UP);
  m().keyboard().push(INS);
  EXPECT_EQ(poll_console_char(), 0x0B);
  EXPECT_EQ(poll_console_char(), 0x1B);
  EXPECT_EQ(poll_console_char(), 'P');
}

TEST_F(LineEditorTest, AnEditReadsAtLeastOneKeyAndNothingAfterItsEnd) {
  // The start is already at the limit: the key loop still reads a key, and the edit ends then.
  char text[16] = "abcd";
  m().keyboard().push(RIGHT);
  int16_t position = 9;
  EXPECT_EQ(edit_line_ex(text, 4, kLeft, kTop, kRight, kBottom, &position, 7, 7, 0), 0x04);
  EXPECT_EQ(position, 5);
  // With no key to come the edit does not return: the program ends.
  try {
    edit_line(text, 20, kLeft, kTop, kRight, kBottom, 7);
    FAIL() << "the edit returned without a key";
  } catch (const host::ProgramTerminated& end) {
    EXPECT_EQ(end.status, 3);
  }
}

TEST_F(LineEditorTest, InsertIndicatorAndBottomRowWithStatusLines) {
  for (int flags : {0x01, 0x02, 0x03}) {
    SCOPED_TRACE(flags);
    fill_rows_with_letters();
    const std::string bottom_before = text(25);
    const uint16_t bottom_attr = at(30, 25);
    m().keyboard().push(INS);
    m().keyboard().push(RET);
    char buffer[16] = "ab";
    int16_t position = 1;
    EXPECT_EQ(edit_line_ex(buffer, 20, kLeft, kTop, kRight, kBottom, &position, 7, 7, flags), '\r');
    EXPECT_EQ(text(25), bottom_before);
    EXPECT_EQ(at(30, 25), bottom_attr);
    // The labels stay on the row above.
    EXPECT_EQ(text(24, 5, 9), (flags & 0x02) != 0 ? " C1  " : "xxxxx");
  }
}

}  // namespace
}  // namespace rozu
