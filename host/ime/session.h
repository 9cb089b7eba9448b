// The input method's session: a state machine with one entry, handle_key, over a copyable
// context. Each command is one member function; the take-back of a commit is a saved context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/conversion/converter.h"
#include "host/ime/composer.h"
#include "host/ime/keymap.h"
#include "host/ime/session_context.h"

namespace rozu::host {

// Statuses of a key call.
inline constexpr uint16_t kStatusNothing = 0;
inline constexpr uint16_t kStatusPassed = 1;
inline constexpr uint16_t kStatusCommitted = 2;
inline constexpr uint16_t kStatusTakenBack = 3;

struct KeyResult {
  uint16_t status = kStatusNothing;
  uint16_t passed_key = 0;     // status 1: the key's code for key_extra
  std::u32string commit;       // status 2: the committed text
  bool list_appeared = false;  // the candidate list was shown for the first time in this conversion
  // status 2 in a reviewed run: the engine's evidence on the committed clauses
  std::vector<ClauseEvidence> evidence;
};

class Session {
 public:
  Session(Converter& converter, const ImeSettings& settings)
      : converter_(converter), settings_(settings) {}

  KeyResult handle_key(uint16_t key, uint8_t shift);

  const SessionContext& context() const { return context_; }
  // Whether each commit brings the engine's evidence on it (off by default).
  void set_reviewing(bool on) { reviewing_ = on; }
  // Drops the composition and conversion (the take-back stays).
  void reset() { context_ = {}; }

  // The composition as shown: runs of text with their attribute bytes, into `spans` (whose
  // storage is reused from call to call).
  struct Span {
    std::u32string text;
    uint8_t attr;
  };
  void composition(std::vector<Span>& spans) const;

 private:
  InputMode input_mode() const;
  Segmentation segmentation() const;
  std::u32string chosen_text() const;
  void start_conversion();
  void limit(Clause& clause) const;
  void fix_candidates(size_t index);
  void resize(size_t new_length);

  // Commands.
  void insert(uint8_t byte, KeyResult& result);
  void take_back(uint16_t key, KeyResult& result);
  void convert();
  void commit_kana(KeyResult& result);
  void backspace();
  void cancel();
  void transliterate(KeyClass key);
  void next_candidate();
  void previous_candidate();
  void move_focus(int delta);
  void shrink();
  void grow();
  void commit_all(KeyResult& result);
  void back_to_composing();
  void commit_and_insert(uint8_t byte, KeyResult& result);

  Converter& converter_;
  const ImeSettings& settings_;
  SessionContext context_;
  std::optional<SessionContext> take_back_;
  bool reviewing_ = false;
};

}  // namespace rozu::host
