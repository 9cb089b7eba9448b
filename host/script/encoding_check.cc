#include "host/script/encoding_check.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/machine/file_encoding.h"

namespace rozu::host {

namespace {

// Valid UTF-8 with non-ASCII bytes that Shift_JIS cannot have written: either it is no valid
// Shift_JIS, or it holds characters of three or four UTF-8 bytes (all of Japanese in UTF-8). Real
// Shift_JIS text is valid UTF-8 only by accident: its kana and punctuation (lead bytes 0x81 to
// 0x83) stand where UTF-8 has continuation bytes, while the UTF-8 of kana and kanji (lead bytes
// 0xE3 to 0xE9 and two continuation bytes) often happens to pair up as Shift_JIS.
bool looks_like_utf8(std::string_view text) {
  bool long_sequence = false;
  bool non_ascii = false;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    non_ascii = non_ascii || b >= 0x80;
    long_sequence = long_sequence || b >= 0xE0;
  }
  return non_ascii && is_utf8(text) && (long_sequence || !is_sjis(text));
}

}  // namespace

EncodingCheck check_input_encoding(const std::string& path, bool utf8_files) {
  EncodingCheck check;
  std::ifstream file(path, std::ios::binary);
  if (!file) return check;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  text.resize(std::min(text.size(), text.find('\x1A')));  // the text stream ends there

  if (!utf8_files) {
    if (looks_like_utf8(text)) {
      check.verdict = EncodingCheck::Verdict::kLooksUtf8;
      check.message = path +
                      " looks like UTF-8 text, but it is read as Shift_JIS; give "
                      "--encoding=utf-8 to read and write UTF-8 files";
    }
    return check;
  }

  std::string_view rest = text;
  if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) rest.remove_prefix(kUtf8Bom.size());
  for (long line_number = 1; !rest.empty(); ++line_number) {
    size_t end = rest.find('\n');
    end = end == std::string_view::npos ? rest.size() : end + 1;
    std::string_view line = rest.substr(0, end);
    EncodingFault fault;
    if (!utf8_to_sjis(line, &fault)) {
      check.verdict = EncodingCheck::Verdict::kRefused;
      check.message = describe_fault(path, line_number, line, fault);
      return check;
    }
    rest.remove_prefix(end);
  }
  return check;
}

std::optional<std::string> program_input_name(const std::vector<char*>& program_args,
                                              bool (*is_option)(const char*)) {
  std::optional<std::string> name;
  int count = 0;
  for (size_t i = 1; i < program_args.size(); ++i) {
    const char* a = program_args[i];
    if (a == nullptr || is_option(a)) continue;
    name = a;
    ++count;
  }
  if (count != 1) return std::nullopt;
  return name;
}

}  // namespace rozu::host
