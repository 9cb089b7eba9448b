// The key-status line and the function-key labels, driven by the BIOS shift byte.
#include "src/console/status_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "src/console/bios.h"
#include "src/console/text_screen.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

class StatusLinesTest : public ConsoleTest {
 protected:
  StatusLinesTest() { reset_status_lines(); }

  void set_shift(uint8_t shift) { m().poke(kBiosWorkSegment, kBiosShiftByte, shift); }

  uint16_t attribute_of(int colour) {
    set_colour(colour);
    return current_attribute();
  }

  // The text of row 24 at the columns of function keys 1 and 6, and their attribute words.
  std::string labels() const { return text(24, 5, 10) + "|" + text(24, 43, 48); }
};

TEST_F(StatusLinesTest, LabelLinesComeFromTheKeySettings) {
  const uint8_t long_label[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'x', 0};
  write_key_setting_bytes(1, long_label, 16);
  load_key_labels();
  const std::string plain = key_label_line(1);
  ASSERT_EQ(plain.size(), 80u);
  EXPECT_EQ(plain.substr(0, 16), "ABCDEFGH CU     ");  // a short label keeps blanks after it
  EXPECT_EQ(plain.substr(72), " ^Z     ");
  EXPECT_EQ(std::string(key_label_line(2)).substr(0, 8), "dir     ");
  EXPECT_EQ(std::string(key_label_line(3)).substr(72), " ^F10   ");

  show_key_labels(24, 5, 1, key_label_line(1));
  EXPECT_EQ(text(24, 5, 11), "ABCDEF ");  // at most six bytes a field
  EXPECT_EQ(text(24, 12, 17), " CU   ");
  EXPECT_EQ(text(24, 71, 76), " ^Z   ");
  EXPECT_EQ(at(5, 24), attribute_of(0x25));
  // A shorter line shows only its whole fields, from `first` on.
  show_key_labels(23, 4, 3, "F3......F4......F5");
  EXPECT_EQ(text(23, 19, 24), "F3....");
  EXPECT_EQ(text(23, 26, 31), "F4....");
  EXPECT_EQ(text(23, 33, 34), "  ");
}

TEST_F(StatusLinesTest, ShiftCtrlAndCapsChanges) {
  set_colour(7);
  clear_rect(1, 1, 80, 25);
  set_shift(0x02);  // CAPS already on
  status_lines_begin(STATUS_KEY_LINE | STATUS_LABEL_LINE);
  EXPECT_EQ(labels(), " C1   |VOID  ");
  EXPECT_EQ(at(5, 24), attribute_of(0x25));

  struct Step {
    uint8_t shift;
    int result;
    const char* status;  // row 25 from column 44 to 79
    const char* labels;
    int label_colour;
  };
  const Step steps[] = {
      {0x02, 1, "      CAPS                          ", " C1   |VOID  ", 0x25},
      {0x02, 0, "      CAPS                          ", " C1   |VOID  ", 0x25},
      {0x03, 1, "SHIFT CAPS                          ", "dir   |chkdsk", 0x26},
      {0x12, 1, "      CAPS              CTRL        ", " ^F1  | ^F6  ", 0x24},
      {0x10, 1, "                        CTRL        ", " C1   |VOID  ", 0x25},
      {0x00, 1, "                                    ", " C1   |VOID  ", 0x25},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shift);
    set_shift(s.shift);
    EXPECT_EQ(update_status_line(STATUS_KEY_LINE | STATUS_LABEL_LINE), s.result);
    EXPECT_EQ(text(25, 44, 79), s.status);
    EXPECT_EQ(labels(), s.labels);
    EXPECT_EQ(at(5, 24), attribute_of(s.label_colour));
  }
  set_shift(0x01);
  update_status_line(STATUS_KEY_LINE | STATUS_LABEL_LINE);
  EXPECT_EQ(at(44, 25), attribute_of(0x25));

  // Without the label line the labels stay as they are; without the key line row 25 does.
  set_shift(0x10);
  update_status_line(STATUS_KEY_LINE);
  EXPECT_EQ(labels(), "dir   |chkdsk");
  EXPECT_EQ(text(25, 68, 71), "CTRL");
  set_shift(0x00);
  update_status_line(STATUS_LABEL_LINE);
  EXPECT_EQ(labels(), " C1   |VOID  ");
  EXPECT_EQ(text(25, 68, 71), "CTRL");
}

TEST_F(StatusLinesTest, InsertIndicatorAndRowSaves) {
  fill_rows_with_letters();
  const std::string row = text(25);
  const uint16_t attr = at(1, 25);
  save_screen_row(25);
  show_insert_mode(1);
  EXPECT_EQ(text(25, 74, 79), "INSERT");
  EXPECT_EQ(at(74, 25), attribute_of(0x27));
  show_insert_mode(0);
  EXPECT_EQ(text(25, 74, 79), "      ");
  EXPECT_EQ(at(74, 25), attribute_of(0x07));
  restore_screen_row(25);
  EXPECT_EQ(text(25), row);
  EXPECT_EQ(at(1, 25), attr);
  EXPECT_EQ(at(74, 25), attr);
}

}  // namespace
}  // namespace rozu
