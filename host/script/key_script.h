// Key scripts: the key strokes of a --keys file.
//
// UTF-8 text. Every character (ASCII or half-width kana) is one stroke of the key that carries it,
// with SHIFT where the keyboard needs it. {NAME} is a named key, with the prefixes S- (SHIFT) and
// C- (CTRL); {C-A} to {C-Z} are CTRL with a letter (character codes 0x01 to 0x1A); {SHIFT-DOWN} and
// {SHIFT-UP} hold and release SHIFT; {{ is a brace. White space outside braces is ignored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine/keyboard.h"
#include "host/machine/pc98_keyboard.h"

namespace rozu::host {

// One step of a key script.
struct ScriptItem {
  enum class Kind { kKey, kShiftDown, kShiftUp };
  Kind kind = Kind::kKey;
  KeyEvent key;  // kKey only

  friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// Where and why a key script is malformed: 1-based line and column (in characters).
struct KeyScriptError {
  size_t line = 0;
  size_t column = 0;
  std::string message;

  // "line L, column C: message"
  std::string describe() const;
};

// Parses a whole key script. On failure returns nullopt and fills *error.
std::optional<std::vector<ScriptItem>> parse_key_script(std::string_view text,
                                                        KeyScriptError* error);

// The key event of a named key as written between braces (without them), e.g. "S-LEFT", "C-Y",
// "F3"; nullopt for an unknown name. Names are matched without regard to case.
std::optional<KeyEvent> named_key(std::string_view name);

}  // namespace rozu::host
