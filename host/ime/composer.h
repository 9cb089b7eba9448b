// The composer: turns character keys into the kana of a composition, by the romaji rules (input
// mode 1) or from half-width kana (input mode 2). A plain value: the session copies it freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rozu::host {

enum class InputMode { kRomaji, kKana };

class Composer {
 public:
  // Takes the character byte of a character key (ASCII or half-width kana).
  void insert(uint8_t byte, InputMode mode);
  // Deletes the last character (a pending key first). False when there was nothing to delete.
  bool backspace();
  void clear();
  bool empty() const { return kana_.empty() && pending_.empty(); }

  // What is shown: the kana so far, then the pending keys as typed.
  std::u32string preedit() const;
  // The same into `out`, whose storage is reused.
  void preedit(std::u32string& out) const;
  // The kana with the pending keys resolved (a trailing n gives ん), as conversion sees them.
  std::u32string reading() const;
  // The keys typed, for the alphanumeric forms.
  std::u32string keys() const;
  // Resolves the pending keys into kana (the composition converts or commits).
  void finish();

  friend bool operator==(const Composer&, const Composer&) = default;

 private:
  void insert_romaji(char key);
  void emit(std::u32string_view kana, std::u32string_view keys);
  void flush_pending();

  // The kana so far, one character a unit, and the keys of each unit (a rule's keys go with
  // its first character; a joined voicing mark goes with its kana).
  std::u32string kana_;
  std::vector<std::u32string> unit_keys_;
  std::string pending_;
};

}  // namespace rozu::host
