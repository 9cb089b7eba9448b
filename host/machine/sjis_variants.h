// The Shift_JIS codes that the two usual mappings to Unicode read as two different characters,
// and which of the two forms a run's UTF-8 files are written in.
//
// Code page 932 (Windows, iconv's CP932, through which every Shift_JIS text here is read) and
// JIS X 0213's mapping (iconv's SHIFT_JISX0213; what Unix and macOS input methods type) give each
// of these codes a character of its own, and CP932 takes both characters in. A UTF-8 file may use
// either form: the run writes every such character in the form its input used, and an input that
// uses both forms of one code cannot be written back as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rozu::host {

// One code and its two readings.
struct AmbiguousCode {
  uint16_t code;   // the Shift_JIS code, lead byte high
  char32_t cp932;  // as CP932 reads it: what a file gets when nothing decides otherwise
  char32_t jis;    // as JIS X 0213's mapping reads it
};

inline constexpr std::array<AmbiguousCode, 7> kAmbiguousCodes = {{
    {0x8160, U'\uFF5E', U'\u301C'},  // ～ FULLWIDTH TILDE, 〜 WAVE DASH
    {0x815C, U'\u2015', U'\u2014'},  // ― HORIZONTAL BAR, — EM DASH
    {0x817C, U'\uFF0D', U'\u2212'},  // － FULLWIDTH HYPHEN-MINUS, − MINUS SIGN
    {0x8161, U'\u2225', U'\u2016'},  // ∥ PARALLEL TO, ‖ DOUBLE VERTICAL LINE
    {0x8191, U'\uFFE0', U'\u00A2'},  // ￠ FULLWIDTH CENT SIGN, ¢ CENT SIGN
    {0x8192, U'\uFFE1', U'\u00A3'},  // ￡ FULLWIDTH POUND SIGN, £ POUND SIGN
    {0x81CA, U'\uFFE2', U'\u00AC'},  // ￢ FULLWIDTH NOT SIGN, ¬ NOT SIGN
}};

enum class SjisForm : uint8_t { kCp932, kJis };

// The form of each code of kAmbiguousCodes (by index) that a text uses or a file is written in;
// nullopt where nothing has decided, which writes the CP932 form.
struct SjisVariants {
  std::array<std::optional<SjisForm>, kAmbiguousCodes.size()> forms{};

  // These forms where they decide, `other`'s elsewhere.
  SjisVariants over(const SjisVariants& other) const;
  bool operator==(const SjisVariants&) const = default;
};

// The entry of kAmbiguousCodes that `c` is a form of (and which form in *form), or nullopt.
std::optional<size_t> ambiguous_code_of(char32_t c, SjisForm* form);

// A character whose code the text has already used in its other form.
struct VariantClash {
  size_t index = 0;   // into kAmbiguousCodes
  size_t offset = 0;  // byte offset of the character into the text given to note_variants
};

// Notes in *variants the form of each code of kAmbiguousCodes that the UTF-8 text `utf8` uses,
// where none is noted yet; the first character of a code noted in its other form (before or
// earlier in `utf8`) stops it and is returned. Bytes that are no UTF-8 character are passed over.
std::optional<VariantClash> note_variants(std::string_view utf8, SjisVariants* variants);

// The UTF-8 text that CP932 gives (`cp932_text`) with the characters of kAmbiguousCodes in the
// forms `variants` name. The replacement is by character, so ￢ of 0xEEF9 and 0xFA54 (CP932's
// duplicates of 0x81CA) follow 0x81CA's form.
std::string with_variants(std::string cp932_text, const SjisVariants& variants);

// `utf8` with every JIS form of kAmbiguousCodes replaced by the CP932 one: what CP932 gives back
// for the Shift_JIS of `utf8`.
std::string with_cp932_forms(std::string_view utf8);

}  // namespace rozu::host
