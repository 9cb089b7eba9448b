/*
 * Parses key scripts, the text form of typed keys, into items that hold a key code with its shift
 * byte or a change of the SHIFT state. Two helpers build an expected key and parse text that must
 * be valid; the tables compare the two. The error tests call the parser directly, as they need the
 * line, column and message of a refusal. In the shift byte 0x01 stands for SHIFT and 0x10 for
 * CTRL.
 */
#include "host/script/key_script.h"

#include <gtest/gtest.h>

namespace rozu::host {
namespace {

using Kind = ScriptItem::Kind;

ScriptItem key(uint16_t code, uint8_t shift = 0) { return {Kind::kKey, {code, shift}}; }

// On a refusal this records the parser's message and returns an empty list, so the caller's
// comparison fails without reading an empty optional.
std::vector<ScriptItem> parse_ok(const std::string& text) {
  KeyScriptError error;
  auto items = parse_key_script(text, &error);
  EXPECT_TRUE(items.has_value()) << error.describe();
  return items.value_or(std::vector<ScriptItem>{});
}

// The low byte of a code is the character itself: 0x61 in 0x1D61 for "a", and 0xB1 in 0x03B1 for
// the half-width ｱ. A brace opens a key name, so a literal one is written twice.
TEST(KeyScript, CharactersTypeTheirKeyWithShiftWhereTheKeyboardNeedsIt) {
  // The keyboard layout's strokes (tested with the layout); here the script's own reading of
  // them: UTF-8 half-width kana, the brace, and no kana bit in the shift byte.
  struct Case {
    const char* text;
    uint16_t code;
    uint8_t shift;
  };
  // clang-format off
  const Case cases[] = {
      {"a", 0x1D61, 0},  {"A", 0x1D41, 1},  {"_", 0x335F, 1},  {"{{", 0x1B7B, 1},
      {"ｱ", 0x03B1, 0},  {"ｧ", 0x03A7, 1},  {"｡", 0x31A1, 1},  {"ﾟ", 0x1BDF, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_ok(c.text), std::vector<ScriptItem>{key(c.code, c.shift)});
  }
}

// Names and prefixes match in either case, as "f6" and "c-y" show. Prefixes combine, so S-C-DOWN
// has the shift byte 0x01 + 0x10 = 0x11. CTRL with a letter puts the letter's place in the
// alphabet in the low byte: Y is the 25th, which gives 0x19 in 0x1519.
TEST(KeyScript, NamedKeys) {
  struct Case {
    const char* name;
    uint16_t code;
    uint8_t shift;
  };
  // clang-format off
  const Case cases[] = {
      {"RET", 0x1C0D, 0},         {"ESC", 0x001B, 0},         {"BS", 0x0E08, 0},
      {"TAB", 0x0F09, 0},         {"SPACE", 0x3420, 0},       {"INS", 0x3800, 0},
      {"DEL", 0x3900, 0},         {"HOME", 0x3E00, 0},        {"CLR", 0xAE00, 1},
      {"HELP", 0x3F00, 0},        {"ROLLUP", 0x3600, 0},      {"ROLLDOWN", 0x3700, 0},
      {"UP", 0x3A00, 0},          {"DOWN", 0x3D00, 0},        {"LEFT", 0x3B00, 0},
      {"RIGHT", 0x3C00, 0},       {"XFER", 0x3500, 0},        {"NFER", 0x5100, 0},
      {"F1", 0x6200, 0},          {"F10", 0x6B00, 0},         {"f6", 0x6700, 0},
      // Keys with codes of their own under SHIFT and CTRL.
      {"S-XFER", 0xA500, 1},      {"C-XFER", 0xB500, 0x10},   {"S-NFER", 0xA100, 1},
      {"C-NFER", 0xB100, 0x10},   {"S-HOME", 0xAE00, 1},      {"S-F1", 0x8200, 1},
      {"S-F10", 0x8B00, 1},       {"C-F1", 0x9200, 0x10},     {"C-F10", 0x9B00, 0x10},
      {"S-VF1", 0xC200, 1},       {"C-VF5", 0xD600, 0x10},
      // Every other key keeps its code; only the shift byte tells.
      {"S-LEFT", 0x3B00, 1},      {"S-RIGHT", 0x3C00, 1},     {"C-RET", 0x1C0D, 0x10},
      {"S-C-DOWN", 0x3D00, 0x11},
      // CTRL with a letter.
      {"C-A", 0x1D01, 0x10},      {"C-Y", 0x1519, 0x10},      {"C-Z", 0x291A, 0x10},
      {"c-y", 0x1519, 0x10},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_ok(std::string("{") + c.name + "}"),
              std::vector<ScriptItem>{key(c.code, c.shift)});
  }
}

// Plain spaces, tabs and line ends only lay out the script and type nothing, so a typed space has
// to be written {SPACE} and a return {RET}. The shift tokens are items of their own and leave the
// keys between them unchanged: "a" keeps the shift byte 0.
TEST(KeyScript, ShiftTokensBracesAndWhiteSpace) {
  // clang-format off
  std::vector<ScriptItem> expected = {
      {Kind::kShiftDown, {}}, key(0x1D61), key(0x1B7B, 1), {Kind::kShiftUp, {}},
      key(0x3420),            key(0x1C0D), key(0x1E73),
  };
  // clang-format on
  EXPECT_EQ(parse_ok("{SHIFT-DOWN} a {{\n{shift-up}\t{SPACE}\r\n{RET}\ns\n"), expected);
  EXPECT_EQ(parse_ok(" \n\t"), std::vector<ScriptItem>{});
}

TEST(KeyScript, ErrorsGiveTheirPosition) {
  struct Case {
    const char* text;
    size_t line;
    size_t column;
    const char* message_part;
  };
  // clang-format off
  const Case cases[] = {
      {"ab{FOO}", 1, 3, "unknown key {FOO}"},
      {"ab\n  {RET", 2, 3, "without its }"},
      {"{RET\n}", 1, 1, "without its }"},
      {"{R{ET}", 1, 1, "without its }"},
      {"x{}", 1, 2, "unknown key {}"},
      {"{S-SHIFT-DOWN}", 1, 1, "unknown key"},
      {"{C-1}", 1, 1, "unknown key"},
      {"{S-A}", 1, 1, "unknown key"},
      {"あa", 1, 1, "U+3042"},
      {"ab\x01", 1, 3, "U+0001"},
      {"ｱｲ\xFFz", 1, 3, "not UTF-8"},
      {"\n\n{F11}", 3, 1, "{F11}"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KeyScriptError error;
    EXPECT_FALSE(parse_key_script(c.text, &error).has_value());
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_NE(error.message.find(c.message_part), std::string::npos) << error.message;
  }
  KeyScriptError error{4, 7, "unknown key {X}"};
  EXPECT_EQ(error.describe(), "line 4, column 7: unknown key {X}");
}

// Found by fuzz/key_script_fuzz.cc: overlong forms once passed as the characters they spell.
TEST(KeyScript, OverlongSurrogateAndTooLargeFormsAreNotUtf8) {
  // 0xC1 0xBB, 0xE0 0x81 0xBB and 0xF0 0x80 0x81 0xBB would all decode to 0x7B, the opening brace,
  // and 0xC0 0xB9 to the digit 9. The last two are the surrogate U+D800 and U+110000, one past the
  // end of Unicode.
  for (const char* text : {"ab\xC0\xB9", "\xC1\xBB\xC1\xBB", "\xE0\x81\xBB", "\xF0\x80\x81\xBB",
                           "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(text);
    KeyScriptError error;
    EXPECT_FALSE(parse_key_script(text, &error).has_value());
    EXPECT_NE(error.message.find("not UTF-8"), std::string::npos) << error.message;
  }
}

}  // namespace
}  // namespace rozu::host
