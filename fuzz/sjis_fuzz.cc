// The Shift_JIS <-> UTF-8 transcoders (host/machine/file_encoding.h, text_cells.h) and the input
// method's encoder (host/text/sjis_encoder.h), on the input read both as UTF-8 and as Shift_JIS.
//
// Checks: the two UTF-8 checks of the project agree; a UTF-8 text that has a Shift_JIS form
// comes back from it unchanged but for the forms of the ambiguous codes (sjis_variants.h), and
// unchanged in the forms it uses when it uses one of each; the input method's encoder gives the
// same bytes; a refusal names the first fault and its place; Shift_JIS bytes always give UTF-8,
// in the forms of the ambiguous codes they are read with (chosen by the input's first byte), and
// that UTF-8, when no byte was unknown, has a Shift_JIS form that gives it back; a whole prefix
// cuts no character; a screen cell always shows as UTF-8.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/machine/file_encoding.h"
#include "host/machine/text_cells.h"
#include "host/text/sjis_encoder.h"
#include "host/text/utf8.h"

namespace {

using rozu::host::EncodingFault;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

rozu::host::SjisEncoder& encoder() {
  static rozu::host::SjisEncoder e;
  return e;
}

void utf8_side(std::string_view u) {
  const bool strict = rozu::host::is_utf8(u);
  FUZZ_CHECK(strict == rozu::host::valid_utf8(u),
             "is_utf8 says %d, the input method's valid_utf8 says %d", strict,
             rozu::host::valid_utf8(u));
  EncodingFault fault;
  auto sjis = rozu::host::utf8_to_sjis(u, &fault);
  if (!sjis) {
    FUZZ_CHECK(fault.offset < u.size(), "the fault at %zu is past the text (%zu)", fault.offset,
               u.size());
    if (fault.kind == EncodingFault::Kind::kInvalidUtf8) {
      FUZZ_CHECK(!strict, "well-formed UTF-8 refused as invalid at %zu", fault.offset);
      FUZZ_CHECK(rozu::host::is_utf8(u.substr(0, fault.offset)),
                 "the text before the first fault (%zu) is not UTF-8", fault.offset);
      FUZZ_CHECK(static_cast<unsigned char>(u[fault.offset]) == fault.byte, "the fault's byte");
    } else {
      FUZZ_CHECK(strict, "malformed UTF-8 refused for a missing character");
      FUZZ_CHECK(rozu::host::utf8_to_sjis(u.substr(0, fault.offset), &fault).has_value(),
                 "the text before the missing character has no Shift_JIS form");
    }
    rozu::host::describe_fault("f", 1, u, fault);
    return;
  }
  FUZZ_CHECK(strict, "malformed UTF-8 turned into Shift_JIS");
  FUZZ_CHECK(rozu::host::is_sjis(*sjis), "utf8_to_sjis gave bytes that are no Shift_JIS");
  const std::string back = rozu::host::sjis_file_text_to_utf8(*sjis);
  FUZZ_CHECK(back == rozu::host::with_cp932_forms(u),
             "UTF-8 -> Shift_JIS -> UTF-8 changes more than the forms of the ambiguous codes "
             "(%zu -> %zu bytes)",
             u.size(), back.size());
  rozu::host::SjisVariants forms;
  if (!rozu::host::note_variants(u, &forms)) {
    const std::string in_its_forms = rozu::host::sjis_file_text_to_utf8(*sjis, forms);
    FUZZ_CHECK(in_its_forms == u,
               "UTF-8 with one form of each ambiguous code -> Shift_JIS -> UTF-8 in those forms "
               "changes the text (%zu -> %zu bytes)",
               u.size(), in_its_forms.size());
  }
  FUZZ_CHECK(encoder().encode(rozu::host::utf8_to_u32(u)) == *sjis,
             "the input method's encoder disagrees with utf8_to_sjis");
}

// The forms of the ambiguous codes the bits of `bits` choose: two bits a code (none, CP932, JIS).
rozu::host::SjisVariants variants_of(uint32_t bits) {
  rozu::host::SjisVariants variants;
  for (auto& form : variants.forms) {
    if ((bits & 3) == 1) form = rozu::host::SjisForm::kCp932;
    if ((bits & 3) >= 2) form = rozu::host::SjisForm::kJis;
    bits >>= 2;
  }
  return variants;
}

void sjis_side(std::string_view s, size_t limit, const rozu::host::SjisVariants& variants) {
  const std::string u = rozu::host::sjis_file_text_to_utf8(s, variants);
  FUZZ_CHECK(rozu::host::is_utf8(u), "Shift_JIS bytes gave malformed UTF-8");
  FUZZ_CHECK(rozu::host::with_cp932_forms(u) == rozu::host::sjis_to_utf8(std::string(s)),
             "the two Shift_JIS decoders differ in more than the forms of the ambiguous codes");
  rozu::host::SjisVariants used;
  FUZZ_CHECK(!rozu::host::note_variants(u, &used), "decoded Shift_JIS uses two forms of a code");
  for (size_t i = 0; i < used.forms.size(); ++i) {
    FUZZ_CHECK(!used.forms[i] ||
                   *used.forms[i] == variants.forms[i].value_or(rozu::host::SjisForm::kCp932),
               "code %04X decoded in the other form", rozu::host::kAmbiguousCodes[i].code);
  }
  if (u.find(kReplacement) == std::string::npos) {
    EncodingFault fault;
    auto again = rozu::host::utf8_to_sjis(u, &fault);
    FUZZ_CHECK(again.has_value(), "decoded Shift_JIS has no Shift_JIS form (fault at %zu)",
               fault.offset);
    FUZZ_CHECK(rozu::host::sjis_file_text_to_utf8(*again, variants) == u,
               "Shift_JIS -> UTF-8 -> Shift_JIS -> UTF-8 changes the text");
  }
  const size_t p = rozu::host::sjis_whole_prefix(s, limit);
  const size_t most = limit < s.size() ? limit : s.size();
  FUZZ_CHECK(p <= most, "the whole prefix (%zu) is longer than %zu", p, most);
  FUZZ_CHECK(p == most ||
                 (p + 1 == most && rozu::host::is_sjis_lead_byte(static_cast<unsigned char>(s[p]))),
             "the whole prefix %zu of %zu stops short without a cut character", p, most);
  FUZZ_CHECK(rozu::host::sjis_whole_prefix(s.substr(0, p), limit) == p,
             "the whole prefix of a whole prefix is shorter");
  if (rozu::host::is_sjis(s)) {
    FUZZ_CHECK(rozu::host::is_sjis(s.substr(0, p)), "a whole prefix of Shift_JIS is not");
  }
  for (size_t i = 0; i + 1 < s.size() && i < 64; i += 2) {
    const auto word = static_cast<uint16_t>(static_cast<unsigned char>(s[i]) << 8 |
                                            static_cast<unsigned char>(s[i + 1]));
    FUZZ_CHECK(rozu::host::is_utf8(rozu::host::decode_cell(word).text),
               "the cell %04X shows as malformed UTF-8", word);
    FUZZ_CHECK(rozu::host::is_utf8(rozu::host::jis_to_utf8(word)), "JIS %04X", word);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  utf8_side(bytes);
  const uint32_t bits = size > 1 ? static_cast<uint32_t>(data[0] | data[1] << 8) : 0;
  sjis_side(bytes, size > 0 ? data[0] : 0, variants_of(bits));
  return 0;
}
