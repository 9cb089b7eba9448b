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
  bool empty() const { return units_.empty() && pending_.empty(); }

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
  struct Unit {
    char32_t kana;
    std::u32string keys;
    friend bool operator==(const Unit&, const Unit&) = default;
  };

  void insert_romaji(char key);
  void emit(std::u32string_view kana, std::u32string_view keys);
  void flush_pending();

  std::vector<Unit> units_;
  std::string pending_;
};

}  // namespace rozu::host
