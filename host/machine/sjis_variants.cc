/*
 * Finds which of two Unicode forms a text uses for each ambiguous Shift_JIS code, and rewrites
 * text into a chosen form. note_variants collects the forms through ambiguous_code_of, a binary
 * search over keys sorted at compile time. with_variants applies such a record to text in CP932
 * forms, while with_cp932_forms turns the JIS forms back. Both rewriters share UTF-8 strings built
 * once, at first use.
 */
#include "host/machine/sjis_variants.h"

#include <algorithm>

#include "host/machine/file_encoding.h"
#include "host/machine/text_cells.h"

namespace rozu::host {

namespace {

// Each form's code point, with its entry and form, sorted for a look-up by character.
struct FormKey {
  char32_t c;
  size_t index;
  SjisForm form;
};
// Entry i fills slots 2i and 2i + 1 before the sort moves them, so each key carries its index and
// form along.
constexpr std::array<FormKey, 2 * kAmbiguousCodes.size()> kFormKeys = [] {
  std::array<FormKey, 2 * kAmbiguousCodes.size()> keys{};
  for (size_t i = 0; i < kAmbiguousCodes.size(); ++i) {
    keys[2 * i] = {kAmbiguousCodes[i].cp932, i, SjisForm::kCp932};
    keys[2 * i + 1] = {kAmbiguousCodes[i].jis, i, SjisForm::kJis};
  }
  std::sort(keys.begin(), keys.end(), [](const FormKey& a, const FormKey& b) { return a.c < b.c; });
  return keys;
}();

// The UTF-8 of both forms of each entry, made once.
struct FormTexts {
  std::string cp932;
  std::string jis;
};
const std::array<FormTexts, kAmbiguousCodes.size()>& form_texts() {
  static const auto texts = [] {
    std::array<FormTexts, kAmbiguousCodes.size()> t;
    for (size_t i = 0; i < t.size(); ++i) {
      t[i] = {utf8_of(kAmbiguousCodes[i].cp932), utf8_of(kAmbiguousCodes[i].jis)};
    }
    return t;
  }();
  return texts;
}

// Replaces every `from` in the well-formed UTF-8 `text` by `to` (both whole characters, so a
// match is always a character of the text).
void replace_char(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, whose length may differ from the old: U+FFE0 takes
  // three bytes, U+00A2 two.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

SjisVariants SjisVariants::over(const SjisVariants& other) const {
  SjisVariants both = *this;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!both.forms[i]) both.forms[i] = other.forms[i];
  }
  return both;
}

std::optional<size_t> ambiguous_code_of(char32_t c, SjisForm* form) {
  const auto key = std::lower_bound(kFormKeys.begin(), kFormKeys.end(), c,
                                    [](const FormKey& k, char32_t v) { return k.c < v; });
  // lower_bound gives the first key not below c, which may be another character or the end. *form
  // is left untouched on a miss.
  if (key == kFormKeys.end() || key->c != c) return std::nullopt;
  *form = key->form;
  return key->index;
}

std::optional<VariantClash> note_variants(std::string_view utf8, SjisVariants* variants) {
  for (size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const size_t n = decode_utf8(utf8, at, &c);
    if (n == 0) {
      ++at;
      continue;
    }
    SjisForm form{};
    if (std::optional<size_t> i = ambiguous_code_of(c, &form)) {
      std::optional<SjisForm>& noted = variants->forms[*i];
      // *variants may hold forms from earlier texts, so a clash can be with one of those. In a
      // fresh record, U+301C followed by U+FF5E returns index 0, offset 3, and the form noted
      // first stays.
      if (noted && *noted != form) return VariantClash{*i, at};
      noted = form;
    }
    at += n;
  }
  return std::nullopt;
}

std::string with_variants(std::string cp932_text, const SjisVariants& variants) {
  for (size_t i = 0; i < kAmbiguousCodes.size(); ++i) {
    // Undecided codes and kCp932 need no work, since the text already has the CP932 form.
    if (variants.forms[i] == SjisForm::kJis) {
      replace_char(cp932_text, form_texts()[i].cp932, form_texts()[i].jis);
    }
  }
  return cp932_text;
}

std::string with_cp932_forms(std::string_view utf8) {
  std::string text(utf8);
  for (const FormTexts& forms : form_texts()) replace_char(text, forms.jis, forms.cp932);
  return text;
}

}  // namespace rozu::host
