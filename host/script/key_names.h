// The named keys of key scripts ({RET}, {S-F1} ...) and the PC-9801 keys they stand for.
#pragma once

#include <array>
#include <string_view>

#include "host/machine/pc98_keyboard.h"

namespace rozu::host {

// named_key turns the typed name into capitals before it compares, so a name stored here with a
// small letter could not be matched. A name must not begin with S- or C- either, because those
// prefixes are cut off before the search.
struct ScriptKeyName {
  std::string_view name;
  SpecialKey key;
  // Joined by OR with an S- prefix, so {CLR}, {S-CLR} and {S-HOME} give the same key event.
  bool shifted;  // the name stands for the key with SHIFT (CLR)
};

// Searched from the top, and the first equal name wins, so several names may share a key. The size
// must match the number of rows: with too few rows the rest would have empty names, and {} would
// match one of them.
inline constexpr std::array<ScriptKeyName, 39> kScriptKeyNames = {{
    {"RET", SpecialKey::kReturn, false},
    {"RETURN", SpecialKey::kReturn, false},
    {"ESC", SpecialKey::kEsc, false},
    {"BS", SpecialKey::kBackspace, false},
    {"TAB", SpecialKey::kTab, false},
    {"SPACE", SpecialKey::kSpace, false},
    {"INS", SpecialKey::kInsert, false},
    {"DEL", SpecialKey::kDelete, false},
    {"HOME", SpecialKey::kHomeClr, false},
    {"CLR", SpecialKey::kHomeClr, true},
    {"HELP", SpecialKey::kHelp, false},
    {"ROLLUP", SpecialKey::kRollUp, false},
    {"ROLLDOWN", SpecialKey::kRollDown, false},
    {"UP", SpecialKey::kUp, false},
    {"DOWN", SpecialKey::kDown, false},
    {"LEFT", SpecialKey::kLeft, false},
    {"RIGHT", SpecialKey::kRight, false},
    {"XFER", SpecialKey::kXfer, false},
    {"NFER", SpecialKey::kNfer, false},
    {"F1", SpecialKey::kF1, false},
    {"F2", SpecialKey::kF2, false},
    {"F3", SpecialKey::kF3, false},
    {"F4", SpecialKey::kF4, false},
    {"F5", SpecialKey::kF5, false},
    {"F6", SpecialKey::kF6, false},
    {"F7", SpecialKey::kF7, false},
    {"F8", SpecialKey::kF8, false},
    {"F9", SpecialKey::kF9, false},
    {"F10", SpecialKey::kF10, false},
    {"VF1", SpecialKey::kVf1, false},
    {"VF2", SpecialKey::kVf2, false},
    {"VF3", SpecialKey::kVf3, false},
    {"VF4", SpecialKey::kVf4, false},
    {"VF5", SpecialKey::kVf5, false},
    // Spellings of the keys' labels.
    {"ROLL-UP", SpecialKey::kRollUp, false},
    {"ROLL-DOWN", SpecialKey::kRollDown, false},
    {"HOME/CLR", SpecialKey::kHomeClr, false},
    {"ENTER", SpecialKey::kReturn, false},
    {"BACKSPACE", SpecialKey::kBackspace, false},
}};

}  // namespace rozu::host
