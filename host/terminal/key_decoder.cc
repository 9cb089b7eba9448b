/*
 * Turns what ncurses hands over into key strokes. A plain character goes through decode_character;
 * a key code goes through KeyDecoder::decode_code, which asks the fixed table first and then the
 * map bound_. bind_terminal_keys fills that map, so until it has run only codes with a fixed
 * meaning are found. It reads the extended key names of the terminal description first and then
 * teaches ncurses the usual sequences that are still unbound; the first key bound to a code stays.
 */
#include "host/terminal/key_decoder.h"

// Has to stand before the include, where ncurses looks at it to decide whether to declare its
// wide-character functions.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace rozu::host {

namespace {

constexpr KeyMods kPlain{};
// The members are SHIFT, then CTRL, the order mods_of_parameter fills them in too.
constexpr KeyMods kShift{true, false};

struct FixedKey {
  int code;
  ModifiedKey key;
};

// The keypad corners A1, A3, C1 and C3 count as Home, PgUp, End and PgDn. KEY_SR and KEY_SF, the
// codes for scrolling back and forward, are taken as SHIFT with the up and down arrows.
constexpr FixedKey kFixedKeys[] = {
    {KEY_ENTER, {TermKey::kEnter, kPlain}},    {KEY_BACKSPACE, {TermKey::kBackspace, kPlain}},
    {KEY_BTAB, {TermKey::kTab, kShift}},       {KEY_IC, {TermKey::kInsert, kPlain}},
    {KEY_SIC, {TermKey::kInsert, kShift}},     {KEY_DC, {TermKey::kDelete, kPlain}},
    {KEY_SDC, {TermKey::kDelete, kShift}},     {KEY_HOME, {TermKey::kHome, kPlain}},
    {KEY_SHOME, {TermKey::kHome, kShift}},     {KEY_A1, {TermKey::kHome, kPlain}},
    {KEY_END, {TermKey::kEnd, kPlain}},        {KEY_SEND, {TermKey::kEnd, kShift}},
    {KEY_C1, {TermKey::kEnd, kPlain}},         {KEY_NPAGE, {TermKey::kPageDown, kPlain}},
    {KEY_SNEXT, {TermKey::kPageDown, kShift}}, {KEY_C3, {TermKey::kPageDown, kPlain}},
    {KEY_PPAGE, {TermKey::kPageUp, kPlain}},   {KEY_SPREVIOUS, {TermKey::kPageUp, kShift}},
    {KEY_A3, {TermKey::kPageUp, kPlain}},      {KEY_UP, {TermKey::kUp, kPlain}},
    {KEY_SR, {TermKey::kUp, kShift}},          {KEY_DOWN, {TermKey::kDown, kPlain}},
    {KEY_SF, {TermKey::kDown, kShift}},        {KEY_LEFT, {TermKey::kLeft, kPlain}},
    {KEY_SLEFT, {TermKey::kLeft, kShift}},     {KEY_RIGHT, {TermKey::kRight, kPlain}},
    {KEY_SRIGHT, {TermKey::kRight, kShift}},
};

// Extended key names: the base of the name and its key.
struct NamedKey {
  const char* base;
  TermKey key;
};

// No base is the beginning of another, so extended_key_name finds the same entry whatever the
// order of the table.
constexpr NamedKey kNamedKeys[] = {
    {"kDC", TermKey::kDelete},    {"kDN", TermKey::kDown},    {"kEND", TermKey::kEnd},
    {"kHOM", TermKey::kHome},     {"kIC", TermKey::kInsert},  {"kLFT", TermKey::kLeft},
    {"kNXT", TermKey::kPageDown}, {"kPRV", TermKey::kPageUp}, {"kRIT", TermKey::kRight},
    {"kUP", TermKey::kUp},
};

// Sequences taught to ncurses where the description has no key for them (xterm's forms):
// "CSI 1 ; m <final>" and "CSI <n> ; m ~" with m = 1 + modifiers, and the plain Home and End.
struct FallbackFinal {
  char final;
  TermKey key;
};
constexpr FallbackFinal kFallbackFinals[] = {
    {'A', TermKey::kUp},   {'B', TermKey::kDown}, {'C', TermKey::kRight},
    {'D', TermKey::kLeft}, {'H', TermKey::kHome}, {'F', TermKey::kEnd},
};
struct FallbackTilde {
  int number;
  TermKey key;
};
constexpr FallbackTilde kFallbackTildes[] = {
    {2, TermKey::kInsert},
    {3, TermKey::kDelete},
    {5, TermKey::kPageUp},
    {6, TermKey::kPageDown},
};
struct FallbackPlain {
  const char* sequence;
  TermKey key;
};
constexpr FallbackPlain kFallbackPlain[] = {
    {"\033[H", TermKey::kHome},  {"\033OH", TermKey::kHome}, {"\033[1~", TermKey::kHome},
    {"\033[7~", TermKey::kHome}, {"\033[F", TermKey::kEnd},  {"\033OF", TermKey::kEnd},
    {"\033[4~", TermKey::kEnd},  {"\033[8~", TermKey::kEnd},
};

// Key codes of our own for the sequences taught (far above those ncurses hands out).
constexpr int kOwnCodeBase = 0x4000;

// Takes the modifier digit apart: 6 gives bits 5, which is SHIFT and CTRL; 3 gives bits 2, ALT
// alone, which comes out as no modifier at all.
KeyMods mods_of_parameter(int m) {
  int bits = m - 1;
  return KeyMods{(bits & 1) != 0, (bits & 4) != 0};
}

// Takes n from 1 to 12 and needs kF1 to kF12 to stay consecutive in TermKey.
TermKey function_key(int n) { return static_cast<TermKey>(static_cast<int>(TermKey::kF1) + n - 1); }

}  // namespace

std::optional<ModifiedKey> fixed_curses_key(int code) {
  for (const FixedKey& k : kFixedKeys) {
    if (k.code == code) return k.key;
  }
  if (code >= KEY_F(1) && code <= KEY_F(48)) {
    // KEY_F(13) gives n 12 and group 1, so SHIFT with F1; KEY_F(30) gives n 29 and group 2, so
    // CTRL with F6; KEY_F(48) gives n 47 and group 3, so both with F12.
    int n = code - KEY_F(0) - 1;  // 0 to 47
    int group = n / 12;
    return ModifiedKey{function_key(n % 12 + 1), KeyMods{(group & 1) != 0, group >= 2}};
  }
  return std::nullopt;
}

std::optional<ModifiedKey> extended_key_name(const char* name) {
  for (const NamedKey& k : kNamedKeys) {
    size_t n = std::strlen(k.base);
    if (std::strncmp(name, k.base, n) != 0) continue;
    const char* rest = name + n;
    if (*rest == '\0') return ModifiedKey{k.key, kShift};
    // Only a single digit may follow the base: "kLFT5" leaves "5", which is CTRL, while "kLFT1"
    // and "kLFT55" end as no key. rest[1] may be read because rest[0] is known not to be the
    // terminator.
    if (rest[0] >= '2' && rest[0] <= '8' && rest[1] == '\0') {
      return ModifiedKey{k.key, mods_of_parameter(rest[0] - '0')};
    }
  }
  return std::nullopt;
}

std::optional<KeyEvent> decode_character(uint32_t ch) {
  // These characters have to be picked out before character_key_event, which takes everything
  // below 0x20 for a control character: CR (0x0D) would otherwise be typed as CTRL with M instead
  // of RETURN.
  switch (ch) {
    case '\r':
    case '\n':
      return special_key_event(TermKey::kEnter, kPlain);
    case 0x1B:
      return special_key_event(TermKey::kEscape, kPlain);
    case 0x08:
    case 0x7F:
      return special_key_event(TermKey::kBackspace, kPlain);
    case '\t':
      return special_key_event(TermKey::kTab, kPlain);
    case ' ':
      return special_key_event(TermKey::kSpace, kPlain);
    default:
      return character_key_event(ch);
  }
}

void KeyDecoder::bind(int code, ModifiedKey key) {
  // key_defined returns 0 for an unbound sequence and -1 for one that conflicts with a longer one,
  // so neither is stored. Codes with a fixed meaning are refused, and emplace leaves an earlier
  // binding as it is, which lets the description's names win over the fallbacks.
  if (code > 0 && !fixed_curses_key(code)) bound_.emplace(code, key);
}

void KeyDecoder::bind_terminal_keys() {
  // The extended names of the description, each with the key code ncurses gave its sequence.
  for (const NamedKey& k : kNamedKeys) {
    for (const char* suffix : {"", "2", "3", "4", "5", "6", "7", "8"}) {
      std::string name = std::string(k.base) + suffix;
      char* sequence = tigetstr(name.c_str());
      // tigetstr gives null for a capability that is absent and -1 for a name that is no string
      // capability; neither may reach key_defined as a sequence.
      if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
      if (auto key = extended_key_name(name.c_str())) bind(key_defined(sequence), *key);
    }
  }
  // Fallbacks for sequences nobody claimed.
  int own = kOwnCodeBase;
  // A sequence ncurses already knows keeps its code, and only the meaning of that code is
  // recorded, if it has none yet. An unknown one is defined under the next code of our own. With
  // -1 nothing is done, as the sequence conflicts with a longer one.
  auto teach = [&](const std::string& sequence, ModifiedKey key) {
    int existing = key_defined(sequence.c_str());
    if (existing > 0) {
      bind(existing, key);
    } else if (existing == 0 && define_key(sequence.c_str(), own) == OK) {
      // The number moves on only once define_key has accepted the sequence, so each code stands
      // for one sequence. At most 78 are used: 8 plain ones and 10 for each of the 7 modifier
      // digits.
      bind(own++, key);
    }
  };
  for (const FallbackPlain& p : kFallbackPlain) teach(p.sequence, ModifiedKey{p.key, kPlain});
  // Starts at 2 because 1 would mean no modifier. With m = 5 the left arrow is taught as "ESC [ 1
  // ; 5 D" and Delete as "ESC [ 3 ; 5 ~", both with CTRL.
  for (int m = 2; m <= 8; ++m) {
    KeyMods mods = mods_of_parameter(m);
    for (const FallbackFinal& f : kFallbackFinals) {
      teach("\033[1;" + std::to_string(m) + f.final, ModifiedKey{f.key, mods});
    }
    for (const FallbackTilde& t : kFallbackTildes) {
      teach("\033[" + std::to_string(t.number) + ";" + std::to_string(m) + "~",
            ModifiedKey{t.key, mods});
    }
  }
}

std::optional<KeyEvent> KeyDecoder::decode_code(int code) const {
  // The two sources cannot disagree, since bind stores no code that has a fixed meaning.
  std::optional<ModifiedKey> key = fixed_curses_key(code);
  if (!key) {
    auto it = bound_.find(code);
    if (it == bound_.end()) return std::nullopt;
    key = it->second;
  }
  return special_key_event(key->key, key->mods);
}

}  // namespace rozu::host
