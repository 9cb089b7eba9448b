// The SKK dictionary reader (host/decoder/skk_dictionary.h): the input's first line is a reading
// (UTF-8) to look up, the rest the okuri-nasi section of an EUC-JP dictionary file.
//
// Checks: a look-up in any file stays inside it and gives non-empty UTF-8 candidates; in a
// section whose keys are sorted, every line's key is found, with candidates whenever one of its
// fields is text that converts; a candidate field's text never grows out of the field.
#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/decoder/skk_dictionary.h"
#include "host/machine/file_encoding.h"

namespace {

using rozu::host::decoder::SkkDictionary;

constexpr std::string_view kHeader = ";; okuri-nasi entries.\n";

std::optional<std::string> iconv_all(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

void check_candidates(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    FUZZ_CHECK(!c.empty() && rozu::host::is_utf8(c), "a candidate that is empty or not UTF-8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  const std::string reading(in.until('\n'));
  const std::string body(in.rest());
  const std::string path = rozu::fuzz::scratch("SKK-JISYO");
  rozu::fuzz::write_file(path, std::string(kHeader) + body);
  std::string error;
  auto dict = SkkDictionary::open(path, error);
  FUZZ_CHECK(dict != nullptr, "a dictionary with its section refused: %s", error.c_str());
  check_candidates(dict->candidates(reading));
  for (const char* fixed : {"あ", "かんじ", "に", ""}) check_candidates(dict->candidates(fixed));

  // The section's lines as the look-up sees them: the text after the first header.
  const std::string all = std::string(kHeader) + body;
  std::string_view section = std::string_view(all).substr(all.find(kHeader) + kHeader.size());
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < section.size() && lines.size() < 64;) {
    size_t end = section.find('\n', at);
    if (end == std::string_view::npos) end = section.size();
    lines.push_back(section.substr(at, end - at));
    at = end + 1;
  }
  bool sorted = true;
  for (size_t i = 1; i < lines.size() && sorted; ++i) {
    sorted =
        lines[i - 1].substr(0, lines[i - 1].find(' ')) < lines[i].substr(0, lines[i].find(' '));
  }
  if (sorted && lines.size() < 64) {
    for (std::string_view line : lines) {
      const std::string_view key = line.substr(0, line.find(' '));
      auto utf8 = iconv_all("UTF-8", "EUC-JP", key);
      if (key.empty() || !utf8 || iconv_all("EUC-JP", "UTF-8", *utf8) != std::string(key)) continue;
      if (utf8->find('\n') != std::string::npos) continue;
      bool has_text = false;
      std::string_view rest = line.substr(std::min(line.size(), line.find('/')));
      while (rest.size() > 1) {
        rest.remove_prefix(1);
        const std::string_view field = rest.substr(0, rest.find('/'));
        rest.remove_prefix(field.size());
        const std::string text = rozu::host::decoder::skk_candidate_text(field);
        has_text = has_text || (!field.empty() && !text.empty() &&
                                iconv_all("UTF-8", "EUC-JP", text).has_value());
      }
      auto found = dict->candidates(*utf8);
      check_candidates(found);
      FUZZ_CHECK(!has_text || !found.empty(), "the sorted line of \"%s\" is not found",
                 utf8->c_str());
    }
  }

  // A candidate field's text is never longer than the field.
  const std::string_view field = std::string_view(body).substr(0, body.find('/'));
  FUZZ_CHECK(rozu::host::decoder::skk_candidate_text(field).size() <= field.size(),
             "a candidate's text is longer than its field");
  return 0;
}
