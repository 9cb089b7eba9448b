/*
 * Drives feed_line against a scripted input method and checks the keys sent, the text copied into
 * the result buffer and the return code. Answers are queued in the fake and the user's keys
 * pressed before the call, because feed_line runs through the whole line in one go. A table covers
 * the order of strokes under different options; the later tests look at the screen, a two-byte
 * run, a commit and a long line.
 */
#include "src/engine/line_feeder.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/atok/atok_interface.h"
#include "src/driver/options.h"
#include "src/engine/line_result.h"
#include "tests/engine/engine_fixture.h"

namespace rozu::engine_test {
namespace {

constexpr uint16_t kRet = 0x1C0D;
constexpr uint16_t kEsc = 0x001B;
constexpr uint16_t kSpace = 0x3420;
constexpr uint16_t kXfer = 0x3500;

// One key call as the fake saw it: a simulated stroke of the feeder (answered "nothing to do") or
// a key of the user's (passed back, so RETURN and ESC end their dialogue).
struct Stroke {
  uint16_t code;
  bool user;
};
Stroke K(uint16_t code) { return {code, false}; }
Stroke U(uint16_t code) { return {code, true}; }

struct FeedCase {
  const char* name;
  const char* source;
  int conversion_mode;
  int auto_commit;
  // Serves twice: as the script of answers and as the exact sequence of codes the fake must
  // receive.
  std::vector<Stroke> strokes;
  // Either a LINE_ code or a byte offset into source: ESC at the blank of "abcde fg" gives 5, the
  // index of that blank, while ESC at a leading blank gives LINE_ABORT.
  int16_t result;
  // The scripted answers in this table commit nothing, so only %% passages show up here:
  // "ab%%CD%%e" leaves "CD".
  const char* text;
};

class LineFeederTest : public EngineTest {};

TEST_F(LineFeederTest, KeyStrokesConversionPointsAndResults) {
  // The low byte is the character, so 0x1D61 carries 0x61, the 'a' of the source.
  const Stroke a = K(0x1D61), b = K(0x2D62), c = K(0x2B63), sp = K(kSpace);
  // clang-format off
  const FeedCase cases[] = {
      {"empty text", "", 0, 0, {}, LINE_NEXT, ""},
      {"closed passage", "%%ABC%%", 0, 0, {}, LINE_NEXT, "ABC"},
      {"open passage", "%%ABC", 0, 0, {}, LINE_NEXT, "ABC"},
      {"empty passage", "%%%%", 0, 0, {}, LINE_NEXT, ""},
      {"keys then passage", "ab%%CD%%", 0, 0, {a, b, sp, U(kRet)}, LINE_NEXT, "CD"},
      {"passage then key", "ab%%CD%%e", 0, 0, {a, b, sp, U(kRet), K(0x1265), sp, U(kRet)},
       LINE_NEXT, "CD"},
      {"blank skipped after the first dialogue", "a b c", 0, 0,
       {a, sp, U(kRet), b, c, sp, U(kRet)}, LINE_NEXT, ""},
      {"leading blank", " a", 0, 0, {sp, U(kRet), a, sp, U(kRet)}, LINE_NEXT, ""},
      {"tab before the first dialogue", "a\tb", 0, 0, {a, K(0x3900), b, sp, U(kRet)}, LINE_NEXT,
       ""},
      {"escape at the blank", "abcde fg", 0, 0,
       {a, b, c, K(0x1F64), K(0x1265), sp, U(kEsc)}, 5, ""},
      {"escape at the end", "ab", 0, 0, {a, b, sp, U(kEsc)}, LINE_ABORT, ""},
      {"escape at a leading blank", " ab", 0, 0, {sp, U(kEsc)}, LINE_ABORT, ""},
      {"automatic conversion: no key after a stop byte", "ab.", 2, 0,
       {a, b, K(0x312E), U(kRet)}, LINE_NEXT, ""},
      {"automatic conversion: blank without dialogue", "a b", 2, 0, {a, sp, b, sp, U(kRet)},
       LINE_NEXT, ""},
      {"automatic commit", "a b", 0, 1, {a, sp, K(kRet), U(kRet), b, sp, K(kRet), U(kRet)},
       LINE_NEXT, ""},
  };
  // clang-format on
  for (const FeedCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    // Keeps the modes set for one case from leaking into the next.
    reset_options();
    run_options().conversion_mode = static_cast<uint16_t>(fc.conversion_mode);
    run_options().auto_commit = static_cast<uint16_t>(fc.auto_commit);
    ScriptedAtok atok(machine_);  // a fresh record of calls
    std::vector<uint16_t> expected;
    for (const Stroke& k : fc.strokes) {
      expected.push_back(k.code);
      // A user's key needs both halves: a press for the dialogue to read, and an answer that
      // passes the same code back.
      if (k.user) {
        press(k.code);
        atok.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(k.code));
      } else {
        // The empty answer holds this stroke's place in the queue; without it an earlier call
        // would take the answer meant for a later user key.
        atok.answer(ScriptedAnswer{});
      }
    }
    char result[LINE_TEXT_SIZE];
    EXPECT_EQ(feed_line(fc.source, result), fc.result);
    std::vector<uint16_t> sent;
    for (const SentKey& k : atok.sent()) sent.push_back(k.code);
    // Comparing whole sequences also catches surplus calls, which the fake would answer quietly
    // with status 0.
    EXPECT_EQ(sent, expected);
    EXPECT_STREQ(result, fc.text);
    // Drops presses a failed case left unread.
    machine_.keyboard().clear();
  }
}

TEST_F(LineFeederTest, PassageIsShownInYellowAtTheEngineCursor) {
  char result[LINE_TEXT_SIZE];
  EXPECT_EQ(feed_line("%%ABC%%", result), LINE_NEXT);
  EXPECT_EQ(row_text(3, 7, 3), "ABC");
  EXPECT_EQ(attribute(3, 7), 0xC1);
  // A passage reaches the screen and the result without any key call.
  EXPECT_TRUE(atok_.sent().empty());
}

TEST_F(LineFeederTest, TwoByteRunIsCopiedAfterAConversionPointWithXfer) {
  // With this value the conversion stroke is XFER instead of the blank key seen in the table.
  run_options().conversion_key = 0x00;
  press(kRet);
  atok_.answer(ScriptedAnswer{});
  atok_.answer(ScriptedAnswer{});
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
  std::string source = "a" + sjis("漢字");
  char result[LINE_TEXT_SIZE];
  EXPECT_EQ(feed_line(source.c_str(), result), LINE_NEXT);
  EXPECT_EQ(std::string(result), sjis("漢字"));
  // Must be an ASSERT, as the next line indexes the list.
  ASSERT_EQ(atok_.sent().size(), 3u);
  EXPECT_EQ(atok_.sent()[1].code, kXfer);
}

TEST_F(LineFeederTest, CommitAfterAnOrdinaryKeyIsCollectedByTheKeyStep) {
  run_options().conversion_mode = 2;
  // Answers go out in call order, so this commit belongs to the stroke of 'a', ahead of 'b'.
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_COMMITTED).with_commit("X"));
  atok_.answer(ScriptedAnswer{});
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
  press(kRet);
  char result[LINE_TEXT_SIZE];
  EXPECT_EQ(feed_line("ab", result), LINE_NEXT);
  EXPECT_STREQ(result, "X");
}

TEST_F(LineFeederTest, LongLineKeepsEveryCopiedByte) {
  // 255 two-byte characters and more: nothing is cut at the original 255-byte limit.
  std::string kanji;
  // Makes 510 bytes, which must fit in LINE_TEXT_SIZE with the terminating zero.
  for (int i = 0; i < 255; ++i) kanji += sjis("字");
  char result[LINE_TEXT_SIZE];
  EXPECT_EQ(feed_line(kanji.c_str(), result), LINE_NEXT);
  EXPECT_EQ(std::string(result), kanji);
}

}  // namespace
}  // namespace rozu::engine_test
