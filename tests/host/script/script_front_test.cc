#include "host/script/script_front.h"

#include <gtest/gtest.h>

#include <string>

#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {
namespace {

class CapturingSink : public ConsoleSink {
 public:
  void write(int fd, const char* bytes, size_t n) override {
    (fd == 2 ? err : out).append(bytes, n);
  }
  std::string out;
  std::string err;
};

class ScriptFrontTest : public ::testing::Test {
 protected:
  void play(const std::string& script) {
    KeyScriptError error;
    auto items = parse_key_script(script, &error);
    ASSERT_TRUE(items.has_value()) << error.describe();
    front_ = std::make_unique<ScriptFront>(std::move(*items));
    machine_.set_front(front_.get());
    machine_.set_console(&sink_);
  }
  uint16_t read_key() {
    Regs r;
    r.ax = 0x0000;
    machine_.interrupt(0x18, r);
    return r.ax;
  }
  uint8_t read_shift() {
    Regs r;
    r.ax = 0x0200;
    machine_.interrupt(0x18, r);
    return r.al();
  }
  // A service call that is neither a key read nor a shift-state read (cursor shown).
  void other_call() {
    Regs r;
    r.ax = 0x1100;
    machine_.interrupt(0x18, r);
  }
  uint8_t shift_byte() const {
    return machine_.peek(layout::kBiosSegment, layout::kBiosShiftState);
  }

  Machine machine_;
  CapturingSink sink_;
  std::unique_ptr<ScriptFront> front_;
};

TEST_F(ScriptFrontTest, ShiftTokensTakeEffectWhenTheReaderReachesThem) {
  play("{SHIFT-DOWN}a{SHIFT-UP}b{SHIFT-DOWN}");
  EXPECT_EQ(read_shift() & 1, 1);  // the script begins with SHIFT held
  EXPECT_EQ(read_key(), 0x1D61);
  EXPECT_EQ(shift_byte() & 1, 1);  // {SHIFT-UP} not reached yet
  other_call();
  EXPECT_EQ(read_shift() & 1, 0);
  EXPECT_EQ(read_key(), 0x2D62);
  EXPECT_EQ(read_shift() & 1, 1);
  EXPECT_EQ(front_->remaining(), 0u);
}

// As the dialogue does: a key read, then at once the shift-state read whose byte goes with the key
// to the input method.
TEST_F(ScriptFrontTest, TheShiftStateReadRightAfterAKeyGivesThatKeysShiftByte) {
  play("{S-LEFT}{LEFT}A{DOWN}{SHIFT-DOWN}{LEFT}{SHIFT-UP}{RIGHT}");
  machine_.poke(layout::kBiosSegment, layout::kBiosShiftState, 0x04);  // kana lock stays
  EXPECT_EQ(read_key(), 0x3B00);
  EXPECT_EQ(shift_byte(), 0x04);
  EXPECT_EQ(read_shift(), 0x05);
  EXPECT_EQ(shift_byte(), 0x05);  // kept while the key is handled
  EXPECT_EQ(read_key(), 0x3B00);  // the next key read ends it
  EXPECT_EQ(shift_byte(), 0x04);
  EXPECT_EQ(read_shift(), 0x04);
  EXPECT_EQ(read_key(), 0x1D41);  // a capital: SHIFT with the stroke
  EXPECT_EQ(read_shift(), 0x05);
  EXPECT_EQ(read_shift(), 0x04);  // a second read no longer belongs to the key
  EXPECT_EQ(read_key(), 0x3D00);
  EXPECT_EQ(read_key(), 0x3B00);  // SHIFT held: the {SHIFT-UP} right behind comes too late
  EXPECT_EQ(read_shift(), 0x05);
  EXPECT_EQ(shift_byte(), 0x05);
  other_call();
  EXPECT_EQ(read_shift(), 0x04);
  EXPECT_EQ(read_key(), 0x3C00);
  EXPECT_EQ(read_shift(), 0x04);
}

// As an automatic-commit run does: its shift-state reads do not follow a key read at once, so a
// shifted key typed before it (O for the existing-file prompt) is no SHIFT held.
TEST_F(ScriptFrontTest, ALaterShiftStateReadGivesTheHeldStateAlone) {
  play("O");
  EXPECT_EQ(read_key(), 0x184F);
  other_call();
  EXPECT_EQ(read_shift(), 0x00);
  EXPECT_EQ(shift_byte(), 0x00);
}

TEST_F(ScriptFrontTest, HeldShiftGivesTheKeysTheirShiftedCodes) {
  play("{SHIFT-DOWN}{HOME}{XFER}{NFER}{F1}{VF2}{LEFT}{C-XFER}{S-XFER}{SHIFT-UP}{HOME}");
  for (const char* name :
       {"S-HOME", "S-XFER", "S-NFER", "S-F1", "S-VF2", "S-LEFT", "S-C-XFER", "S-XFER", "HOME"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(front_->wait_for_key(machine_, KeyWait::kBiosRead));
    EXPECT_EQ(machine_.keyboard().pop(), named_key(name));
  }
}

TEST_F(ScriptFrontTest, AKeyReadAppliesTheShiftTokensBeforeIt) {
  play("a{SHIFT-DOWN}b{SHIFT-UP}{RET}");
  machine_.poke(layout::kBiosSegment, layout::kBiosShiftState, 0x04);  // kana lock stays
  ASSERT_TRUE(front_->wait_for_key(machine_, KeyWait::kBiosRead));
  EXPECT_EQ(machine_.keyboard().pop(), (KeyEvent{0x1D61, 0}));
  EXPECT_EQ(shift_byte(), 0x04);
  ASSERT_TRUE(front_->wait_for_key(machine_, KeyWait::kBiosRead));
  EXPECT_EQ(machine_.keyboard().pop(), (KeyEvent{0x2D62, 1}));  // SHIFT held during the stroke
  EXPECT_EQ(shift_byte(), 0x05);
  ASSERT_TRUE(front_->wait_for_key(machine_, KeyWait::kBiosRead));
  EXPECT_EQ(machine_.keyboard().pop(), (KeyEvent{0x1C0D, 0}));
  EXPECT_EQ(shift_byte(), 0x04);
}

TEST_F(ScriptFrontTest, PollingPushesOneKeyOnlyWhenTheQueueIsEmpty) {
  play("ab");
  EXPECT_TRUE(front_->poll_keys(machine_));
  EXPECT_TRUE(front_->poll_keys(machine_));
  EXPECT_EQ(machine_.keyboard().size(), 1u);
  machine_.keyboard().clear();  // a keyboard reset drops only what was pushed
  EXPECT_TRUE(front_->poll_keys(machine_));
  EXPECT_EQ(machine_.keyboard().pop(), (KeyEvent{0x2D62, 0}));
  EXPECT_FALSE(front_->poll_keys(machine_));
}

TEST_F(ScriptFrontTest, AnEndedScriptEndsTheProgramWithStatusThree) {
  play("{ESC}{SHIFT-DOWN}");
  EXPECT_EQ(read_key(), 0x001B);
  try {
    read_key();
    FAIL() << "the key read returned";
  } catch (const ProgramTerminated& end) {
    EXPECT_EQ(end.status, 3);
  }
  EXPECT_EQ(sink_.err, "rozu: the key script ended while the program waited for a key\n");
  EXPECT_EQ(shift_byte() & 1, 1);
}

TEST(BatchFront, EveryWaitEndsTheRunNamingWhatWasAwaited) {
  BatchFront front;
  Machine machine;
  CapturingSink sink;
  machine.set_front(&front);
  machine.set_console(&sink);
  Regs r;
  r.ax = 0x0000;
  try {
    machine.interrupt(0x18, r);
    FAIL() << "the key read returned";
  } catch (const ProgramTerminated& end) {
    EXPECT_EQ(end.status, 3);
  }
  EXPECT_EQ(sink.err,
            "rozu: --batch gives no keys, but the program waited for a key stroke (BIOS key "
            "read)\n");
  EXPECT_FALSE(front.poll_keys(machine));
  for (KeyWait why : {KeyWait::kConsoleRead, KeyWait::kConsolePoll}) {
    EXPECT_NE(front.keys_exhausted_message(why), front.keys_exhausted_message(KeyWait::kBiosRead));
  }
}

}  // namespace
}  // namespace rozu::host
