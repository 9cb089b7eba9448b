/*
 * Checks two scans of raw terminal bytes: one finds the replies to the keyboard-flags and
 * attributes queries, the other any report that SHIFT is down.
 */
#include "host/terminal/kitty_keys.h"

#include <gtest/gtest.h>

namespace rozu::host {
namespace {

// The flags reply counts by being there, even with the value 0. A reply without its final letter
// does not count yet.
TEST(KittyKeysTest, Answers) {
  struct Case {
    const char* name;
    const char* bytes;
    bool flags, attributes;
  };
  const Case cases[] = {
      {"nothing yet", "", false, false},
      {"kitty", "\033[?0u\033[?62;22c", true, true},
      {"kitty, attributes still on the way", "\033[?1u\033[?6", true, false},
      {"no kitty", "\033[?1;2c", false, true},
      {"typing around the answer", "ab\033[?64;1c", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KittyAnswer a = parse_kitty_answer(c.bytes);
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.attributes, c.attributes);
  }
}

// The number after the semicolon is one more than the modifier bits: 2 means SHIFT, 5 means CTRL.
// A SHIFT key counts even without that number, but not with event type 3, its release.
TEST(KittyKeysTest, ShiftReports) {
  struct Case {
    const char* name;
    const char* bytes;
    bool shift;
  };
  const Case cases[] = {
      {"left SHIFT pressed", "\033[57441;2u", true},
      {"right SHIFT pressed", "\033[57447u", true},
      {"SHIFT released", "\033[57441;1:3u", false},
      {"shifted letter", "\033[97;2u", true},
      {"plain letter", "\033[97u", false},
      {"CTRL", "\033[57442;5u", false},
      {"SHIFT with an arrow", "\033[1;2D", true},
      {"after other keys", "\033[97u\033[13u\033[57441;2u", true},
      {"nothing", "", false},
      {"cut short", "\033[5744", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kitty_reports_shift(c.bytes), c.shift);
  }
}

}  // namespace
}  // namespace rozu::host
