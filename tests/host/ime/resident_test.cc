// Residency and the function codes, through far calls.
#include <gtest/gtest.h>

#include "host/machine/layout.h"
#include "tests/host/ime/ime_driver.h"

namespace rozu::host::testing {
namespace {

// Each dictionary line is a reading and its candidates, separated by tabs. The learning file is
// rewritten empty on each call, and since it is named here the driver does not replace it with one
// of its own.
ImeSetup table_options() {
  ImeSetup options;
  options.dict_path = temporary_file("codes.txt", "かんじ\t漢字\t感じ\t幹事\n");
  options.learn_path = temporary_file("codes-learning", "");
  return options;
}

TEST(Resident, InstallsOnTheVector) {
  ImeDriver ime(table_options());
  ASSERT_TRUE(ime.installed()) << ime.why();
  Machine& m = ime.machine();
  EXPECT_EQ(m.vector_segment(0x6F), layout::kImeSegment);
  uint16_t offset = m.vector_offset(0x6F);
  char signature[6] = {};
  // Only five of the six zeroed bytes are filled, which leaves the terminator EXPECT_STREQ needs.
  m.read_block(layout::kImeSegment, static_cast<uint16_t>(offset + 0x50), signature, 5);
  EXPECT_STREQ(signature, "ATOK8");
}

TEST(Resident, NotResidentWhenTheDictionaryCannotLoad) {
  ImeSetup options;
  options.dict_path = "/nonexistent/rozu/dict.txt";
  ImeDriver ime(options);
  EXPECT_FALSE(ime.installed());
  EXPECT_NE(ime.why().find("/nonexistent/rozu/dict.txt"), std::string::npos);
  // A failed installation must leave the vector as it was on the new machine.
  EXPECT_EQ(ime.machine().vector_segment(0x6F), 0);
}

TEST(Resident, SettingsReadBackAsGiven) {
  ImeDriver ime(table_options());
  // Pairs of function code and expected value. read_setting() sends 0xFFFF as the value, which
  // asks for the setting instead of changing it.
  const uint16_t defaults[][2] = {{3, 1}, {4, 0}, {6, 1}, {7, 1}};
  for (const auto& d : defaults) {
    SCOPED_TRACE(d[0]);
    EXPECT_EQ(ime.read_setting(d[0]), d[1]);
  }
  // Code 4 comes twice, so a setting already moved from its default is changed once more.
  const uint16_t given[][2] = {{3, 2}, {4, 2}, {6, 0}, {7, 5}, {4, 1}};
  for (const auto& g : given) {
    SCOPED_TRACE(g[0]);
    ime.call(g[0], g[1]);
    EXPECT_EQ(ime.read_setting(g[0]), g[1]);
  }
}

TEST(Resident, CodesTwoAndOneBracketTheGuideLine) {
  ImeDriver ime(table_options());
  ime.call(1);
  EXPECT_EQ(ime.guide(), " ローマ字 連文節 ");
  // From here until the next code 1 the settings change but the guide line does not; after that
  // code 1, a change shows at once, as the last call below does.
  ime.call(2);
  ime.call(3, 2);
  ime.call(4, 1);
  EXPECT_EQ(ime.guide(), " ローマ字 連文節 ");  // held
  ime.call(1);
  EXPECT_EQ(ime.guide(), " カナ 単文節 ");
  EXPECT_EQ(ime.status_flags() & 0x01, 0x01);
  ime.call(4, 2);
  EXPECT_EQ(ime.guide(), " カナ 自動 ");
}

TEST(Resident, ProgramSettingsCodes) {
  ImeDriver ime(table_options());
  ime.call(0x10, 0, 0x23);
  ime.call(0x10, 0, 0x29);
  ime.call(0x480, 3);
  ime.call(0x484, 2);  // two candidates per clause
  ime.type("kanji{SPACE}{SPACE}{SPACE}");
  EXPECT_EQ(ime.composition(), "漢字");
  // The limit drops 幹事, the dictionary's third word: the page count follows directly after the
  // second candidate.
  EXPECT_NE(ime.guide().find("1:漢字 2:感じ (1/1)"), std::string::npos);
  // Clears away the conversion and the composition, so that DEL finds nothing to act on and comes
  // back as unused, status 1.
  ime.type("{ESC}{ESC}");
  ime.call(0x481, 0);  // unused keys no longer passed back in key_extra
  EXPECT_EQ(ime.type("{DEL}"), 1);
  EXPECT_EQ(ime.key_extra(), 0);
  ime.call(0x481, 1);
  EXPECT_EQ(ime.type("{DEL}"), 1);
  EXPECT_EQ(ime.key_extra(), 0x3964);
}

TEST(Resident, AutomaticCommitSequence) {
  // The line feeder's conversion key and RETURN, both with shift byte 0: one commit.
  ImeDriver ime(table_options());
  for (const char* key : {"{SPACE}", "{XFER}"}) {
    SCOPED_TRACE(key);
    // One driver serves both rounds and commits() keeps growing, so the first round's text would
    // otherwise be counted again.
    ime.commits().clear();
    ime.type("kanjiwo");
    ime.type(key);
    EXPECT_EQ(ime.type("{RET}"), 2);
    EXPECT_EQ(ime.commits(), "漢字を");
    // The first 6 is the field's offset, the second its value: 漢字を is three characters of 2 bytes.
    EXPECT_EQ(ime.field(6), 6);  // commit_length in bytes
    EXPECT_EQ(ime.composition(), "");
    EXPECT_EQ(ime.status_flags() & 0x100, 0x100);
  }
}

// Follows a whole session: save the settings, change them, convert and commit, then put them back.
// Codes 3, 4 and 6 are given values other than the saved ones, so the final comparison fails if
// restoring them does nothing.
TEST(Resident, TheProgramsSetUpRunAndRestore) {
  ImeDriver ime(table_options());
  uint16_t entry_input_mode = ime.read_setting(3);
  ime.call(1);
  uint16_t saved[4] = {ime.read_setting(3), ime.read_setting(4), ime.read_setting(6),
                       ime.read_setting(7)};
  ime.call(2);
  ime.call(0x10, 0, 0x23);
  ime.call(0x10, 0, 0x29);
  ime.call(0x480, 3);
  ime.call(0x481, 1);
  ime.call(0x484, 100);
  ime.call(3, 2);
  ime.call(4, 1);
  ime.call(6, 0);
  ime.call(7, 1);
  ime.call(1);
  EXPECT_EQ(ime.guide(), " カナ 単文節 ");
  EXPECT_EQ(ime.guide_attrs(), "04040404040404040404040404");  // 13 bytes, all reverse
  // ｶﾝｼﾞ, the conversion key, RETURN: one commit.
  EXPECT_EQ(ime.type("\xB6\xDD\xBC\xDE{SPACE}"), 0);
  EXPECT_EQ(ime.type("{RET}"), 2);
  EXPECT_EQ(ime.commits(), "漢字");
  // With nothing left to commit, RETURN is not used; it comes back with status 1 and its key in
  // key_extra.
  EXPECT_EQ(ime.type("{RET}"), 1);  // the second RETURN ends the dialogue
  EXPECT_EQ(ime.key_extra(), 0x1C0D);

  ime.call(2);
  ime.call(0x481, 1);
  ime.call(0x480, 0);
  // Value 1 for the same two items that were given 0 during set-up.
  ime.call(0x10, 1, 0x23);
  ime.call(0x10, 1, 0x29);
  const uint16_t codes[4] = {3, 4, 6, 7};
  for (int i = 0; i < 4; ++i) ime.call(codes[i], saved[i]);
  EXPECT_EQ(entry_input_mode, 1);
  // The guide line has been held since code 2, so it can show the restored settings only after
  // this call.
  ime.call(1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ime.read_setting(codes[i]), saved[i]);
  EXPECT_EQ(ime.guide(), " ローマ字 連文節 ");
}

}  // namespace
// Runs of equal units as "unit*count ...", for long texts: UTF-8 characters, or hex pairs.
std::string runs(const std::string& text, size_t unit) {
  // `unit` is a width in bytes, 2 for a hex pair, while 0 takes the width of each UTF-8 character
  // from its lead byte. "ああか" with 0 gives "あ*2 か*1", and "A4A408" with 2 gives "A4*2 08*1".
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t width = unit;
    if (unit == 0) {
      auto b = static_cast<unsigned char>(text[i]);
      width = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    const std::string piece = text.substr(i, width);
    size_t n = 0;
    // The first comparison is of the piece with itself, so n is at least 1 and i always advances.
    while (i < text.size() && text.compare(i, width, piece) == 0) {
      i += width;
      ++n;
    }
    out += (out.empty() ? "" : " ") + piece + "*" + std::to_string(n);
  }
  return out;
}

TEST(Resident, ALongCompositionKeepsWhatFitsItsArea) {
  // The composition area holds 4096 bytes: あ takes 2, so 2048 of them.
  const std::string a2047(2047, 'a');
  const uint16_t changed = 0x100;
  ImeDriver ime(table_options());
  ime.type(a2047);
  EXPECT_EQ(runs(ime.composition(), 0), "あ*2047");
  struct Step {
    const char* keys;
    const char* composition;
    uint16_t flag;
  };
  // The 2047 あ take 4094 bytes, so か fills the area exactly. The い is still held as input though
  // not shown: the first BS removes it and changes nothing visible, and the second removes か.
  const Step composing[] = {
      {"ka", "あ*2047 か*1", changed},
      {"i", "あ*2047 か*1", 0},  // い does not fit
      {"{BS}", "あ*2047 か*1", 0},
      {"{BS}", "あ*2047", changed},
  };
  for (const Step& step : composing) {
    SCOPED_TRACE(step.keys);
    ime.type(step.keys);
    EXPECT_EQ(runs(ime.composition(), 0), step.composition);
    EXPECT_EQ(ime.status_flags() & changed, step.flag);
  }

  // Converted: what does not fit of a clause is left out, and a later clause may still fit
  // (ｳ takes one byte).
  ImeSetup options = table_options();
  options.dict_path = temporary_file("long.txt", "かんじ\t漢字\nう\tｳ\n");
  ImeDriver converted(options);
  // The 2046 あ take 4092 bytes and ｳ one more. Of 漢字 only 漢 fits, reaching 4095; 字 needs two
  // bytes, but the last ｳ takes the one that is left.
  converted.type(std::string(2046, 'a') + "ukanjiu");
  struct Shown {
    const char* keys;
    const char* attrs;
  };
  // A4 marks the current clause and 08 the others, one per byte, so each row adds up to 4096. On
  // 漢字 only the two bytes of 漢 are marked, as 字 is left out.
  const Shown moves[] = {{"{SPACE}", "A4*4092 08*4"},
                         {"{RIGHT}", "08*4092 A4*1 08*3"},
                         {"{RIGHT}", "08*4093 A4*2 08*1"},
                         {"{RIGHT}", "08*4095 A4*1"}};
  for (const Shown& move : moves) {
    SCOPED_TRACE(move.keys);
    converted.type(move.keys);
    EXPECT_EQ(runs(converted.composition(), 0), "あ*2046 ｳ*1 漢*1 ｳ*1");
    EXPECT_EQ(runs(converted.composition_attrs(), 2), move.attrs);
    // The text is the same after each move, so the moved attributes alone must set the flag.
    EXPECT_EQ(converted.status_flags() & changed, changed);
  }
}

}  // namespace rozu::host::testing
