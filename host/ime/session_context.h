// What the session holds between keys, and the settings it converts under: what the guide line
// is drawn from (host/ime/guide.h) as well as what the session steps (host/ime/session.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/conversion/converter.h"
#include "host/ime/composer.h"
#include "host/ime/keymap.h"

namespace rozu::host {

// Settings 3, 4, 6, 7 of the function codes, kept as given.
struct ImeSettings {
  uint16_t input_mode = 1;       // 1 romaji, 2 kana
  uint16_t conversion_mode = 0;  // 0 multi-clause, 1 single-clause, 2 automatic
  uint16_t learning = 1;         // 1 on, 0 off
  uint16_t setting7 = 1;
  uint16_t max_candidates = 0;  // code 0x484; 0: no limit
};

struct SessionContext {
  SessionState state = SessionState::kEmpty;
  Composer composer;            // the composition; in a conversion, its reading
  std::vector<Clause> clauses;  // the conversion
  std::vector<size_t> chosen;   // the chosen candidate of each clause
  size_t focus = 0;
  int presses = 0;              // conversion-key presses on the focused clause
  bool list_shown = false;      // the numbered candidate list is on the guide line
  bool list_seen = false;       // it has been shown in this conversion
  bool stop_converted = false;  // the last key was a stop character that converted the clause

  friend bool operator==(const SessionContext&, const SessionContext&) = default;
};

}  // namespace rozu::host
