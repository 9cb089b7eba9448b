#include "host/search/number_words.h"

#include <algorithm>
#include <string_view>

namespace rozu::host::search {
namespace {

enum class Kind { kDigit, kLinked, kUnit, kLarge };

// A numeral as it is read. kLinked: a digit whose last mora has turned into っ before a unit
// (いっ, ろっ, はっ). `after`: the digit a unit's sound-changed form follows (さん: びゃく, ぜん),
// 0: any digit or none; -1: only after a linked digit (ぴゃく).
struct Numeral {
  std::u32string_view reading;
  std::string_view kanji;
  Kind kind;
  int value;
  int after = 0;
};

constexpr Numeral kNumerals[] = {
    {U"いち", "一", Kind::kDigit, 1},       {U"に", "二", Kind::kDigit, 2},
    {U"さん", "三", Kind::kDigit, 3},       {U"よん", "四", Kind::kDigit, 4},
    {U"ご", "五", Kind::kDigit, 5},         {U"ろく", "六", Kind::kDigit, 6},
    {U"なな", "七", Kind::kDigit, 7},       {U"はち", "八", Kind::kDigit, 8},
    {U"きゅう", "九", Kind::kDigit, 9},     {U"いっ", "一", Kind::kLinked, 1},
    {U"ろっ", "六", Kind::kLinked, 6},      {U"はっ", "八", Kind::kLinked, 8},
    {U"じゅう", "十", Kind::kUnit, 10},     {U"ひゃく", "百", Kind::kUnit, 100},
    {U"びゃく", "百", Kind::kUnit, 100, 3}, {U"ぴゃく", "百", Kind::kUnit, 100, -1},
    {U"せん", "千", Kind::kUnit, 1000},     {U"ぜん", "千", Kind::kUnit, 1000, 3},
    {U"まん", "万", Kind::kLarge, 1},       {U"おく", "億", Kind::kLarge, 2},
    {U"ちょう", "兆", Kind::kLarge, 3},
};

constexpr std::size_t kMaxChars = 16;

struct State {
  std::size_t at = 0;
  int numerals = 0;
  const Numeral* digit = nullptr;  // read, its unit not yet
  int place = 1000;                // the largest place the group can still take
  bool group = false;              // the group has a numeral
  int large = 4;                   // the next large unit must be below this
  std::string surface;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint32_t> reading) : reading_(reading) {}

  std::vector<NumberWord> read() {
    step(State{});
    std::sort(found_.begin(), found_.end(), [](const NumberWord& a, const NumberWord& b) {
      return a.length != b.length ? a.length < b.length : a.surface < b.surface;
    });
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const NumberWord& a, const NumberWord& b) {
                               return a.length == b.length && a.surface == b.surface;
                             }),
                 found_.end());
    return std::move(found_);
  }

 private:
  bool matches(std::size_t at, std::u32string_view text) const {
    if (at + text.size() > reading_.size() || at + text.size() > kMaxChars) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (reading_[at + i] != text[i]) return false;
    }
    return true;
  }

  void emit(const State& s) {
    if (s.numerals >= 2) found_.push_back({s.at, s.surface});
  }

  void step(const State& s) {
    // A number may end here: a digit read stands for the ones.
    if (s.digit == nullptr) {
      if (s.group || s.large < 4) emit(s);
    } else if (s.digit->kind == Kind::kDigit && s.place >= 1) {
      State ones = s;
      ones.surface += s.digit->kanji;
      emit(ones);
    }
    for (const Numeral& n : kNumerals) {
      if (!matches(s.at, n.reading)) continue;
      State next = s;
      next.at += n.reading.size();
      ++next.numerals;
      switch (n.kind) {
        case Kind::kDigit:
        case Kind::kLinked:
          if (s.digit != nullptr || s.place < 1) continue;
          if (n.kind == Kind::kLinked && s.place < 100) continue;
          next.digit = &n;
          break;
        case Kind::kUnit: {
          if (n.value > s.place) continue;
          const Numeral* d = s.digit;
          if (d == nullptr) {
            if (n.after != 0) continue;
          } else if (d->kind == Kind::kLinked) {
            // いっせん, はっせん, ろっぴゃく, はっぴゃく (いっぴゃく is not said).
            const bool ok = n.value == 1000 ? n.after == 0 && d->value != 6
                                            : n.value == 100 && n.after == -1 && d->value != 1;
            if (!ok) continue;
          } else {
            if (d->value == 1) continue;  // 十, 百, 千 alone
            if (n.after == -1 || (n.after == 3) != (d->value == 3 && n.value != 10)) continue;
          }
          if (d != nullptr) next.surface += d->kanji;
          next.surface += n.kanji;
          next.digit = nullptr;
          next.place = n.value / 10;
          next.group = true;
          break;
        }
        case Kind::kLarge: {
          if (n.value >= s.large || (s.digit != nullptr && s.digit->kind == Kind::kLinked))
            continue;
          if (s.digit != nullptr) {
            if (s.place < 1) continue;
            next.surface += s.digit->kanji;
          } else if (!s.group) {
            continue;
          }
          next.surface += n.kanji;
          next.digit = nullptr;
          next.place = 1000;
          next.group = false;
          next.large = n.value;
          break;
        }
      }
      step(next);
    }
  }

  std::span<const std::uint32_t> reading_;
  std::vector<NumberWord> found_;
};

}  // namespace

std::vector<NumberWord> number_words(std::span<const std::uint32_t> reading) {
  return Reader(reading).read();
}

}  // namespace rozu::host::search
