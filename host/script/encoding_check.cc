#include "host/script/encoding_check.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rozu::host {

std::optional<std::string> read_input_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  text.resize(std::min(text.size(), text.find('\x1A')));  // the text stream ends there
  return text;
}

FileEncoding choose_file_encoding(std::optional<FileEncoding> option,
                                  std::optional<std::string_view> input_text,
                                  std::string_view locale_charset) {
  if (option) return *option;
  TextKind kind = input_text ? classify_text(*input_text) : TextKind::kAscii;
  return encoding_for(kind, locale_charset);
}

EncodingCheck check_input_text(const std::string& name, std::string_view text,
                               FileEncoding encoding) {
  EncodingCheck check;
  if (encoding == FileEncoding::kShiftJis) {
    if (classify_text(text) == TextKind::kUtf8) {
      check.verdict = EncodingCheck::Verdict::kLooksUtf8;
      check.message = name +
                      " looks like UTF-8 text, but --encoding=shift_jis reads it as Shift_JIS; "
                      "without that option it is read and written as UTF-8";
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
      check.message = describe_fault(name, line_number, line, fault);
      return check;
    }
    rest.remove_prefix(end);
  }
  return check;
}

EncodingCheck check_input_encoding(const std::string& path, bool utf8_files) {
  std::optional<std::string> text = read_input_text(path);
  if (!text) return {};
  return check_input_text(path, *text, utf8_files ? FileEncoding::kUtf8 : FileEncoding::kShiftJis);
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
