// The line feeder over our resident input method: the program set up as the pipeline leaves it
// before its first line, a tap in front of the input method's entry recording every key stroke
// it receives, and the user's keys queued on the keyboard.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ime/resident.h"
#include "host/machine/machine.h"
#include "host/machine/text_cells.h"
#include "host/script/key_script.h"
#include "src/atok/atok_interface.h"
#include "src/atok/atok_modes.h"
#include "src/atok/ems_patch.h"
#include "src/atok/key_code_table.h"
#include "src/console/console_mode.h"
#include "src/console/platform.h"
#include "src/console/screen_writer.h"
#include "src/console/window.h"
#include "src/driver/options.h"
#include "src/engine/engine_state.h"
#include "src/engine/line_feeder.h"
#include "src/engine/line_result.h"
#include "tests/host/ime/ime_driver.h"

namespace rozu::engine_test {
namespace {

// Strokes written as a key script.
std::vector<host::KeyEvent> strokes_of(const std::string& keys) {
  host::KeyScriptError error;
  auto items = host::parse_key_script(keys, &error);
  EXPECT_TRUE(items.has_value()) << error.describe();
  std::vector<host::KeyEvent> out;
  if (items) {
    for (const host::ScriptItem& item : *items) {
      if (item.kind == host::ScriptItem::Kind::kKey) out.push_back(item.key);
    }
  }
  return out;
}

std::vector<uint16_t> codes_of(const std::string& keys) {
  std::vector<uint16_t> codes;
  for (const host::KeyEvent& s : strokes_of(keys)) codes.push_back(s.code);
  return codes;
}

// Takes the input method's place behind vector 0x6F and forwards every call to its entry,
// keeping the key code and shift word of every key call (0x150).
class KeyTap {
 public:
  static constexpr uint16_t kSegment = 0x3000;  // free memory above the program's data

  explicit KeyTap(host::Machine& m)
      : entry_segment_(m.vector_segment(0x6F)),
        entry_offset_(static_cast<uint16_t>(m.vector_offset(0x6F) + 0x20)) {
    m.set_vector(0x6F, kSegment, 0);
    m.write_block(kSegment, 0x50, "ATOK8", 5);
    m.set_far_handler(kSegment, 0x20, [this](host::Machine& machine, host::Regs& r) {
      if (r.ax == ATOK_KEY) {
        codes.push_back(machine.peek_word(r.es, static_cast<uint16_t>(r.bx + 2)));
        shifts.push_back(machine.peek_word(r.es, static_cast<uint16_t>(r.bx + 4)));
      }
      machine.far_call(entry_segment_, entry_offset_, r);
    });
  }

  std::vector<uint16_t> codes;
  std::vector<uint16_t> shifts;

 private:
  uint16_t entry_segment_;
  uint16_t entry_offset_;
};

struct RunSetup {
  int conversion_mode = 0;
  int auto_commit = 0;
};

// A machine with the input method resident and the program set up on it: modules reset, the
// key-code table built, the input method found and set for the run, the console taken over and
// the conversion area selected.
class ImeRig {
 public:
  ImeRig(const host::testing::ImeSetup& options, const RunSetup& setup) {
    std::string warning;
    std::unique_ptr<host::Converter> engine = host::build_engine(options, &why_, &warning);
    if (engine == nullptr) return;
    ime_ = host::install_resident_ime(machine, options, std::move(engine));
    tap = std::make_unique<KeyTap>(machine);
    attach_machine(&machine);
    reset_console();
    reset_atok_interface();
    reset_atok_modes();
    reset_ems_patch();
    reset_options();
    reset_engine_state();
    build_key_code_table();
    run_options().conversion_mode = static_cast<int16_t>(setup.conversion_mode);
    run_options().auto_commit = static_cast<int16_t>(setup.auto_commit);
    run_options().learning = 0;
    EXPECT_EQ(find_atok8(), 0);
    console_init();
    clear_screen();
    setup_atok_modes();
    define_window(3, 7, 78, 9);
  }
  ~ImeRig() { attach_machine(nullptr); }

  bool installed() const { return ime_ != nullptr; }
  const std::string& why() const { return why_; }

  void press(const std::string& keys) {
    for (const host::KeyEvent& s : strokes_of(keys)) machine.keyboard().push({s.code, s.shift});
  }

  // Row `row` of the conversion area (screen columns 3 to 78 of row 6 + row) as UTF-8, without
  // its trailing blanks.
  std::string area_row(int row) const {
    std::string text;
    for (int x = 3; x <= 78; ++x) {
      uint16_t word = machine.memory().word(machine.text_chars_segment(),
                                            static_cast<uint16_t>((5 + row) * 160 + (x - 1) * 2));
      host::CellGlyph g = host::decode_cell(word);
      if (g.kind != host::CellGlyph::Kind::kWideRight) text += g.text;
    }
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }

  host::Machine machine;
  std::unique_ptr<KeyTap> tap;

 private:
  std::unique_ptr<host::ResidentIme> ime_;
  std::string why_;
};

host::testing::ImeSetup table_options() {
  host::testing::ImeSetup options;
  options.dict_path =
      host::testing::temporary_file("feeder-dict.txt", "わたし\t私\nがくせい\t学生\n");
  options.learn_path = host::testing::temporary_file("feeder-learning", "");
  return options;
}

TEST(LineFeederOverTheInputMethod, KeyStrokesResultsAndCodes) {
  struct Case {
    const char* name;
    const char* source;
    RunSetup setup;
    const char* user;      // keys the user presses
    const char* received;  // every key stroke the input method receives, in order
    int16_t code;
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {"empty text", "", {}, "", "", LINE_NEXT, ""},
      {"closed passage", "%%ABC%%", {}, "", "", LINE_NEXT, "ABC"},
      {"open passage", "%%ABC", {}, "", "", LINE_NEXT, "ABC"},
      {"empty passage", "%%%%", {}, "", "", LINE_NEXT, ""},
      {"keys then passage",
       "ab%%CD%%",
       {},
       "{RET}{RET}",
       "ab{SPACE}{RET}{RET}",
       LINE_NEXT,
       "あｂCD"},
      {"passage then a key",
       "ab%%CD%%e",
       {},
       "{RET}{RET}{RET}{RET}",
       "ab{SPACE}{RET}{RET}e{SPACE}{RET}{RET}",
       LINE_NEXT,
       "あｂCDえ"},
      {"multi-clause: the second blank is skipped",
       "watashi ha gakusei",
       {},
       "{RET}{RET}{RET}{RET}",
       "watashi{SPACE}{RET}{RET}hagakusei{SPACE}{RET}{RET}",
       LINE_NEXT,
       "私は学生"},
      {"automatic conversion: blanks typed on",
       "watashi ha gakusei",
       {2, 0},
       "{RET}{RET}",
       "watashi{SPACE}ha{SPACE}gakusei{SPACE}{RET}{RET}",
       LINE_NEXT,
       "私は学生"},
      {"automatic conversion: no conversion key after a stop byte",
       "watashi.",
       {2, 0},
       "{RET}{RET}",
       "watashi.{RET}{RET}",
       LINE_NEXT,
       "私。"},
      {"leading blank",
       " ka",
       {},
       "{RET}{RET}{RET}",
       "{SPACE}{RET}ka{SPACE}{RET}{RET}",
       LINE_NEXT,
       "か"},
      {"tab before the first dialogue",
       "ka\tki",
       {},
       "{RET}{RET}",
       "ka{DEL}ki{SPACE}{RET}{RET}",
       LINE_NEXT,
       "かき"},
      {"escape in the dialogue of the blank",
       "watashi ha",
       {},
       "{RET}{ESC}",
       "watashi{SPACE}{RET}{ESC}",
       7,
       "私"},
      {"escape in the dialogue at the end",
       "ka",
       {},
       "{RET}{ESC}",
       "ka{SPACE}{RET}{ESC}",
       LINE_ABORT,
       "か"},
      {"escape after a leading blank", " ka", {}, "{ESC}", "{SPACE}{ESC}", LINE_ABORT, ""},
      {"automatic commit",
       "watashi ha gakusei",
       {0, 1},
       "",
       "watashi{SPACE}{RET}hagakusei{SPACE}{RET}",
       LINE_NEXT,
       "私は学生"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImeRig rig(table_options(), c.setup);
    ASSERT_TRUE(rig.installed()) << rig.why();
    rig.press(c.user);
    char result[LINE_TEXT_SIZE];
    EXPECT_EQ(feed_line(c.source, result), c.code);
    EXPECT_EQ(host::sjis_to_utf8(result), c.text);
    EXPECT_EQ(rig.tap->codes, codes_of(c.received));
    EXPECT_TRUE(rig.machine.keyboard().empty());
    EXPECT_EQ(rig.area_row(1), c.text);  // every commit and passage shown where it went
    EXPECT_EQ(rig.area_row(2), "");
  }
}

TEST(LineFeederOverTheInputMethod, SimulatedStrokesGoWithoutShift) {
  ImeRig rig(table_options(), {});
  ASSERT_TRUE(rig.installed()) << rig.why();
  rig.press("{RET}{RET}");
  char result[LINE_TEXT_SIZE];
  EXPECT_EQ(feed_line("Watashi", result), LINE_NEXT);
  EXPECT_EQ(host::sjis_to_utf8(result), "私");
  EXPECT_EQ(rig.tap->shifts, std::vector<uint16_t>(rig.tap->codes.size(), 0));
}

// The system converter: the line comes out as the input method's own first candidates give it
// for the same strokes, and the conversion area shows what was committed.
TEST(LineFeederOverTheInputMethod, SystemConverterThroughTheFeeder) {
  host::testing::ImeSetup options;
  options.learn_path = host::testing::temporary_file("feeder-kkc-learning", "");
  std::string expected;
  {
    host::testing::ImeDriver oracle(options);
    ASSERT_TRUE(oracle.installed()) << oracle.why();
    oracle.call(6, 0);
    oracle.type("watashi{SPACE}{RET}hagakusei{SPACE}{RET}");
    expected = oracle.commits();
  }
  ImeRig rig(options, {});
  ASSERT_TRUE(rig.installed()) << rig.why();
  rig.press("{RET}{RET}{RET}{RET}");
  char result[LINE_TEXT_SIZE];
  EXPECT_EQ(feed_line("watashi ha gakusei", result), LINE_NEXT);
  EXPECT_EQ(host::sjis_to_utf8(result), expected);
  EXPECT_EQ(rig.area_row(1), host::sjis_to_utf8(result));
  EXPECT_EQ(rig.tap->codes, codes_of("watashi{SPACE}{RET}{RET}hagakusei{SPACE}{RET}{RET}"));
}

}  // namespace
}  // namespace rozu::engine_test
