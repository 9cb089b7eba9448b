// The session's transition table: every state against every kind of key.
#include "host/ime/session.h"

#include <gtest/gtest.h>

#include "host/conversion/table_converter.h"
#include "host/machine/pc98_keyboard.h"
#include "host/script/key_script.h"

namespace rozu::host {
namespace {

using S = SessionState;

// The status belongs to the tested key alone; results of the keys that lead to the starting state
// are not looked at.
struct Transition {
  S from;
  const char* key;  // a named key or one character
  uint16_t status;
  S to;
};

// How each state is reached.
const char* setup_keys(S state) {
  switch (state) {
    case S::kEmpty:
      return "";
    case S::kComposing:
      return "kaka";
    case S::kConverting:
      return "kaka ";
  }
  return "";
}

// A one-character string is taken as a typed byte, anything longer as a key name. That is why the
// space in setup_keys and the name "SPACE" in the table both work.
KeyEvent stroke_of(const std::string& key) {
  if (key.size() == 1) return byte_key_event(static_cast<uint8_t>(key[0])).value();
  return named_key(key).value();
}

TEST(Session, TransitionTable) {
  // clang-format off
  const Transition table[] = {
      {S::kEmpty, "a", 0, S::kComposing},         {S::kEmpty, "SPACE", 1, S::kEmpty},
      {S::kEmpty, "XFER", 1, S::kEmpty},          {S::kEmpty, "S-XFER", 1, S::kEmpty},
      {S::kEmpty, "RET", 1, S::kEmpty},           {S::kEmpty, "ESC", 1, S::kEmpty},
      {S::kEmpty, "BS", 1, S::kEmpty},            {S::kEmpty, "DOWN", 1, S::kEmpty},
      {S::kEmpty, "S-LEFT", 1, S::kEmpty},        {S::kEmpty, "F7", 1, S::kEmpty},
      {S::kEmpty, "HELP", 1, S::kEmpty},

      {S::kComposing, "a", 0, S::kComposing},     {S::kComposing, "SPACE", 0, S::kConverting},
      {S::kComposing, "XFER", 0, S::kConverting}, {S::kComposing, "S-XFER", 0, S::kComposing},
      {S::kComposing, "RET", 2, S::kEmpty},       {S::kComposing, "ESC", 0, S::kEmpty},
      {S::kComposing, "BS", 0, S::kComposing},    {S::kComposing, "DOWN", 0, S::kComposing},
      {S::kComposing, "S-LEFT", 0, S::kComposing},{S::kComposing, "F7", 0, S::kConverting},
      {S::kComposing, "HELP", 0, S::kComposing},

      {S::kConverting, "a", 2, S::kComposing},    {S::kConverting, "SPACE", 0, S::kConverting},
      {S::kConverting, "XFER", 0, S::kConverting},{S::kConverting, "S-XFER", 0, S::kConverting},
      {S::kConverting, "RET", 2, S::kEmpty},      {S::kConverting, "ESC", 0, S::kComposing},
      {S::kConverting, "BS", 0, S::kComposing},   {S::kConverting, "DOWN", 0, S::kConverting},
      {S::kConverting, "S-LEFT", 0, S::kConverting}, {S::kConverting, "F7", 0, S::kConverting},
      {S::kConverting, "HELP", 0, S::kConverting},
  };
  // clang-format on
  TableDictionary dictionary;
  // The map is filled directly here, so longest_reading has to be set by hand to match: か is one
  // UTF-32 character.
  dictionary.entries[U"か"] = {"蚊", "課"};
  dictionary.longest_reading = 1;
  TableConverter converter(dictionary);
  ImeSettings settings;
  for (const Transition& t : table) {
    SCOPED_TRACE(std::string(setup_keys(t.from)) + " + " + t.key);
    // Each row gets a new session, so S-XFER in the empty state has no earlier commit to take back
    // and is passed back with 1. The converter and the settings are shared by the rows.
    Session session(converter, settings);
    for (char c : std::string(setup_keys(t.from))) {
      KeyEvent k = stroke_of(std::string(1, c));
      session.handle_key(k.code, k.shift);
    }
    // Stops here if the setup keys did not reach the starting state, since the row would then test
    // another transition.
    ASSERT_EQ(session.context().state, t.from);
    KeyEvent k = stroke_of(t.key);
    KeyResult result = session.handle_key(k.code, k.shift);
    EXPECT_EQ(result.status, t.status);
    EXPECT_EQ(session.context().state, t.to);
  }
}

// The second SPACE moves to 課 and shows the list, so the context to restore differs from that of a
// fresh conversion.
TEST(Session, TakeBackRestoresTheSavedContext) {
  TableDictionary dictionary;
  dictionary.entries[U"か"] = {"蚊", "課"};
  dictionary.longest_reading = 1;
  TableConverter converter(dictionary);
  ImeSettings settings;
  Session session(converter, settings);
  for (const char* key : {"k", "a", "SPACE", "SPACE"}) {
    KeyEvent k = stroke_of(key);
    session.handle_key(k.code, k.shift);
  }
  SessionContext before = session.context();
  // RET, given by its key code; the take-back below is XFER with the shift byte set.
  EXPECT_EQ(session.handle_key(0x1C0D, 0).status, kStatusCommitted);
  KeyResult back = session.handle_key(0x3500, 0x01);
  EXPECT_EQ(back.status, kStatusTakenBack);
  SessionContext after = session.context();
  // Whether the list is shown is left out of the comparison: a take-back reopens the conversion
  // without its list. The rest of the context must be equal.
  after.list_shown = before.list_shown;
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace rozu::host
