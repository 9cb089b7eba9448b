/*
 * Drives run_dialogue with a scripted input method and queued keys, and checks its result, the
 * line text it leaves and the cursor kept in engine_state(). A dialogue first acts on the status
 * it is given, then sends keys from the keyboard to the input method and acts on the answers. So a
 * test queues a press and an answer, in the same order, for each key it expects to be used. Cursor
 * positions count from 1 within the conversion area, which is 76 columns wide and starts at screen
 * column 3, row 7.
 */
#include "src/engine/dialogue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "src/atok/atok_interface.h"
#include "src/console/screen_writer.h"
#include "src/console/window.h"
#include "src/driver/options.h"
#include "src/engine/engine_state.h"
#include "src/engine/line_result.h"
#include "tests/engine/engine_fixture.h"

namespace rozu::engine_test {
namespace {

constexpr uint16_t kRet = 0x1C0D;
constexpr uint16_t kBs = 0x0E08;

class DialogueTest : public EngineTest {
 protected:
  // Runs a dialogue that starts with `status`/`passed` and ends with the user's RETURN.
  int16_t run_then_return(uint16_t status, uint16_t passed, char* text) {
    // The input method hands RETURN back unused, and its low byte 0x0D ends the dialogue with
    // LINE_NEXT.
    press(kRet);
    atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
    char commit[LINE_TEXT_SIZE] = {};
    return run_dialogue(status, 0, passed, commit, text);
  }
};

// Stepping back from column 1 lands on the row above with room for the whole character: 76 - 2 + 1
// = 75 for two bytes, 76 for one. At the first cell the cursor stays but the text still gets
// shorter. In the last row メ ends in 0x81, which is also a valid lead byte, so a look at that byte
// alone would remove two bytes instead of the a.
TEST_F(DialogueTest, BackspaceRemovesTheLastCharacterAndMovesTheEngineCursor) {
  struct Case {
    const char* name;
    std::string text;
    int16_t column, row;
    std::string left;
    int16_t new_column, new_row;
  } cases[] = {
      {"empty text", "", 4, 1, "", 4, 1},
      {"two-byte at row start", "x" + sjis("あ"), 1, 2, "x", 75, 1},
      {"one-byte at row start", "xa", 1, 2, "x", 76, 1},
      {"first cell of the area", "ab", 1, 1, "a", 1, 1},
      {"inside a row", "ab", 5, 1, "a", 4, 1},
      {"trail byte in the lead range", sjis("メ") + "a", 5, 1, sjis("メ"), 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_state().conv_column = c.column;
    engine_state().conv_row = c.row;
    char text[LINE_TEXT_SIZE];
    std::strcpy(text, c.text.c_str());
    EXPECT_EQ(run_then_return(ATOK_PASSED, kBs, text), LINE_NEXT);
    EXPECT_EQ(std::string(text), c.left);
    EXPECT_EQ(engine_state().conv_column, c.new_column);
    EXPECT_EQ(engine_state().conv_row, c.new_row);
  }
}

TEST_F(DialogueTest, BackspaceBlanksTheCellsItRemoves) {
  define_window(3, 7, 78, 9);
  machine_.memory().set_word(0xA000, static_cast<uint16_t>(6 * 160 + (74 + 2 - 1) * 2), 'Q');
  // From row 2, column 1, the two-byte character lies in columns 75 and 76 of row 1, which are
  // screen columns 77 and 78.
  engine_state().conv_column = 1;
  engine_state().conv_row = 2;
  char text[LINE_TEXT_SIZE];
  std::strcpy(text, sjis("あ").c_str());
  run_then_return(ATOK_PASSED, kBs, text);
  EXPECT_EQ(cell(77, 7), 0x20);  // column 75 of the area
  EXPECT_EQ(cell(78, 7), 0x20);
}

// The cursor goes back by the commit length, borrowing 76 columns from the row above: 5 - 10 + 76
// = 71. The length is then cleared, and the last row shows that a zero length takes nothing back.
TEST_F(DialogueTest, TakeBackRemovesTheLastCommitAndWrapsTheCursorBack) {
  struct Case {
    int16_t length, column, row;
    int16_t new_column, new_row;
    size_t left;
  } cases[] = {{10, 5, 2, 71, 1, 2}, {10, 10, 2, 76, 1, 2}, {0, 10, 2, 10, 2, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length * 100 + c.column);
    engine_state().conv_column = c.column;
    engine_state().conv_row = c.row;
    engine_state().last_commit_length = c.length;
    char text[LINE_TEXT_SIZE] = "abcdefghijkl";
    EXPECT_EQ(run_then_return(ATOK_TAKE_BACK, 0, text), LINE_NEXT);
    EXPECT_EQ(std::strlen(text), c.left);
    EXPECT_EQ(engine_state().conv_column, c.new_column);
    EXPECT_EQ(engine_state().conv_row, c.new_row);
    EXPECT_EQ(engine_state().last_commit_length, 0);
  }
}

// 0xFF0D ends like 0x1C0D, so the high byte plays no part. No key is queued, because the starting
// status alone must end the dialogue.
TEST_F(DialogueTest, PassedBackKeysEndTheDialogueByTheirLowByte) {
  struct Case {
    uint16_t passed;
    int16_t result;
  } cases[] = {{0x1C0D, LINE_NEXT}, {0x001B, LINE_ABORT},     {0x3863, LINE_INSERT},
               {0x3964, LINE_SKIP}, {0x3E69, LINE_RECONVERT}, {0x3F6A, LINE_EDIT},
               {0xFF0D, LINE_NEXT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passed);
    char commit[LINE_TEXT_SIZE] = {};
    char text[LINE_TEXT_SIZE] = {};
    EXPECT_EQ(run_dialogue(ATOK_PASSED, 0, c.passed, commit, text), c.result);
  }
}

TEST_F(DialogueTest, UnknownPassedKeyAndUnansweredReturnWaitForTheNextKey) {
  // The first RETURN is answered with "nothing to do": it does not end the dialogue.
  press(kRet);
  atok_.answer(ScriptedAnswer{}.with_status(0));
  press(kRet);
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
  char commit[LINE_TEXT_SIZE] = {};
  char text[LINE_TEXT_SIZE] = {};
  EXPECT_EQ(run_dialogue(ATOK_PASSED, 0, 0x3441, commit, text), LINE_NEXT);
  EXPECT_EQ(atok_.sent().size(), 2u);
}

TEST_F(DialogueTest, CommitsAreCollectedAndShownAtTheEngineCursor) {
  press(kRet);
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_COMMITTED).with_commit("CD"));
  press(kRet);
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
  char commit[LINE_TEXT_SIZE] = {};
  char text[LINE_TEXT_SIZE] = "AB";
  // Column 3 of the area is screen column 5, and the two cells of CD move the cursor on to column
  // 5.
  engine_state().conv_column = 3;
  EXPECT_EQ(run_dialogue(0, 0, 0, commit, text), LINE_NEXT);
  EXPECT_STREQ(text, "ABCD");
  EXPECT_EQ(row_text(5, 7, 2), "CD");
  EXPECT_EQ(engine_state().conv_column, 5);
  EXPECT_EQ(engine_state().last_commit_length, 2);
}

TEST_F(DialogueTest, ShorterCompositionWipesTheOldTailUnlessACommitCameWithIt) {
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed);
    clear_screen();
    engine_state() = {};
    // Puts xyz at the start of the area, one word a cell, as the old composition. Without a commit
    // the two cells after the new k are blanked; with one, yz stays.
    machine_.memory().write(0xA000, static_cast<uint16_t>(6 * 160 + 2 * 2), "x\0y\0z\0", 6);
    engine_state().last_composition_length = 3;
    atok_.answer(ScriptedAnswer{}.with_composition("k"));
    send_key(0x2561, 0);  // the composition is now "k"
    press(kRet);
    atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
    char commit[LINE_TEXT_SIZE] = {};
    char text[LINE_TEXT_SIZE] = {};
    run_dialogue(committed ? ATOK_COMMITTED : 0, 0x80, 0, commit, text);
    EXPECT_EQ(row_text(3, 7, 3), committed ? "kyz" : "k  ");
  }
}

TEST_F(DialogueTest, AutomaticCommitEndsWhenEverythingIsCommittedAndShiftStops) {
  run_options().auto_commit = 1;
  for (uint8_t shift : {uint8_t{0x00}, uint8_t{0x01}}) {
    SCOPED_TRACE(shift);
    machine_.memory().set_byte(0, 0x053A, shift);
    atok_.answer(ScriptedAnswer{}
                     .with_status(ATOK_COMMITTED)
                     .with_commit(sjis("私"))
                     .with_status_flags(0x100));
    send_key(0x1C0D, 0);
    char commit[LINE_TEXT_SIZE] = {};
    char text[LINE_TEXT_SIZE] = {};
    engine_state() = {};
    // No key is queued, so the dialogue has to end by itself. The commit reaches the text even
    // when the shift byte turns the result into LINE_ABORT.
    EXPECT_EQ(run_dialogue(ATOK_COMMITTED, display_flags(), 0, commit, text),
              shift ? LINE_ABORT : LINE_NEXT);
    EXPECT_EQ(std::string(text), sjis("私"));
  }
}

TEST_F(DialogueTest, InsertTypingStartsFromAnEmptyResultAtTheAreaStart) {
  press(0x1D61);
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_COMMITTED).with_commit("a"));
  press(kRet);
  atok_.answer(ScriptedAnswer{}.with_status(ATOK_PASSED).with_passed(kRet));
  // The old contents must not survive: only the a committed during the call may be in the result.
  char result[LINE_TEXT_SIZE] = "old";
  EXPECT_EQ(insert_typing(result), LINE_NEXT);
  EXPECT_STREQ(result, "a");
  EXPECT_EQ(atok_.sent()[0], (SentKey{0x1D61, 0}));
}

}  // namespace
}  // namespace rozu::engine_test
