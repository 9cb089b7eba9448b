/*
 * Checks how the guide line, committed text and composition reach the screen. Each drawing test
 * scripts what the input method gives, sends a key so that those results become current, then
 * calls the display function and reads the cells back.
 */
#include "src/engine/composition_display.h"

#include <gtest/gtest.h>

#include "src/atok/atok_interface.h"
#include "src/engine/line_result.h"
#include "tests/engine/engine_fixture.h"

namespace rozu::engine_test {
namespace {

// The high nibble selects the colour, bit 0x08 adds 0x40 and bit 0x04 adds 0x20: 0x4C gives 0x02 +
// 0x40 + 0x20 = 0x62.
TEST(AttributeColour, MapsUnderlineReverseAndColourNibble) {
  struct Case {
    uint8_t attribute;
    uint16_t colour;
  } cases[] = {
      {0x4C, 0x62}, {0x20, 0x01}, {0x60, 0x07}, {0x00, 0x07}, {0x08, 0x47}, {0xA4, 0x25},
      {0xC0, 0x06}, {0x50, 0x03}, {0x80, 0x04}, {0x03, 0x07}, {0xF0, 0x07}, {0xEC, 0x67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    EXPECT_EQ(attribute_colour(c.attribute), c.colour);
  }
}

using CompositionDisplayTest = EngineTest;

TEST_F(CompositionDisplayTest, GuideLineIsDrawnInItsColoursOnTheBottomRow) {
  atok_.set_guide("AB", std::string("\x04\xA0", 2));
  send_key(0x1D61, 0);  // any call refreshes the guide fields
  show_guide_line(1, 25);
  EXPECT_EQ(row_text(1, 25, 2), "AB");
  EXPECT_EQ(attribute(1, 25), 0xE5);  // white reverse
  EXPECT_EQ(attribute(2, 25), 0xA1);  // cyan
  clear_guide_line(1, 25);
  EXPECT_EQ(row_text(1, 25, 2), "  ");
}

TEST_F(CompositionDisplayTest, EmptyCommitDrawsNothingAndLeavesAnEmptyString) {
  atok_.answer(ScriptedAnswer{}.with_status(2));
  send_key(0x1C0D, 0);
  // Starts non-empty, so the check of the first byte proves that the string is ended even without
  // a commit.
  char buffer[LINE_TEXT_SIZE] = "junk";
  EXPECT_EQ(take_commit_text(1, 1, 7, buffer), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(row_text(3, 7, 4), "    ");
}

TEST_F(CompositionDisplayTest, CompositionIsDrawnAtTheEnginePositionWithItsAttributes) {
  atok_.answer(
      ScriptedAnswer{}.with_composition("ka").with_composition_attrs(std::string("\x08\x04", 2)));
  send_key(0x1D61, 0);
  // Area column 2 is screen column 4, since the area starts at column 3.
  EXPECT_EQ(show_composition(2, 1), 2);
  EXPECT_EQ(row_text(4, 7, 2), "ka");
  EXPECT_EQ(attribute(4, 7), 0xE9);  // underlined white
  EXPECT_EQ(attribute(5, 7), 0xE5);  // reverse white
}

}  // namespace
}  // namespace rozu::engine_test
