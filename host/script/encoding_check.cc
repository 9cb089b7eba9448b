/*
 * Reads the program's input, chooses the encoding of the run's files and checks that the text can
 * go through Shift_JIS. A UTF-8 text is walked line by line, and the walk stops at the first
 * character that has no Shift_JIS code or that brings the second form of a shared code. The forms
 * met on the way gather in EncodingCheck::variants, which goes back to the caller with the
 * verdict.
 */
#include "host/script/encoding_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace rozu::host {

namespace {

// Why the character of `clash` in line `line_number` is refused: its code came in its other form
// (`noted`) first, on line `first_line` (this one when 0).
std::string describe_clash(const std::string& file, long line_number, std::string_view line,
                           const VariantClash& clash, const SjisVariants& noted, long first_line) {
  const AmbiguousCode& code = kAmbiguousCodes[clash.index];
  // The noted form is the one that came first, so the refused character is the other form of the
  // same code.
  const bool first_is_jis = noted.forms[clash.index] == SjisForm::kJis;
  const char32_t first = first_is_jis ? code.jis : code.cp932;
  const char32_t second = first_is_jis ? code.cp932 : code.jis;
  char shared[64];
  std::snprintf(shared, sizeof shared, " has the Shift_JIS code 0x%04X of ",
                static_cast<unsigned>(code.code));
  return describe_at(file, line_number, line, clash.offset,
                     char_name(second) + shared + char_name(first) + " on line " +
                         std::to_string(first_line == 0 ? line_number : first_line) +
                         ", and the output can write only one of the two");
}

}  // namespace

std::optional<std::string> read_input_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  // Without a 0x1A byte find() gives npos, the largest size_t, and the minimum keeps the whole
  // text.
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
  std::array<long, kAmbiguousCodes.size()> first_line{};  // where each noted form came first
  for (long line_number = 1; !rest.empty(); ++line_number) {
    size_t end = rest.find('\n');
    // The line keeps its line feed, so each round removes at least one byte and the loop ends,
    // also when the last line has no line feed.
    end = end == std::string_view::npos ? rest.size() : end + 1;
    std::string_view line = rest.substr(0, end);
    EncodingFault fault;
    const bool encodes = utf8_to_sjis(line, &fault).has_value();
    // The forms are noted even when the line does not encode, because the two failures must be
    // compared to name the earlier one.
    std::optional<VariantClash> clash = note_variants(line, &check.variants);
    // With a fault at byte 5 and a clash at byte 9 the fault is reported; with the offsets the
    // other way round, the clash below is.
    if (!encodes && (!clash || fault.offset < clash->offset)) {
      check.verdict = EncodingCheck::Verdict::kRefused;
      check.message = describe_fault(name, line_number, line, fault);
      return check;
    }
    if (clash) {
      check.verdict = EncodingCheck::Verdict::kRefused;
      // first_line is filled in only after a line has passed, so a form that first came on this
      // same line still has 0 here, which describe_clash turns into the current line number.
      check.message =
          describe_clash(name, line_number, line, *clash, check.variants, first_line[clash->index]);
      return check;
    }
    // Lines count from 1, so 0 marks a form not met yet, and a later line never replaces the first
    // one.
    for (size_t i = 0; i < first_line.size(); ++i) {
      if (first_line[i] == 0 && check.variants.forms[i]) first_line[i] = line_number;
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
    // The null test stands first, so is_option is never handed a null pointer.
    if (a == nullptr || is_option(a)) continue;
    name = a;
    ++count;
  }
  // With several such arguments `name` holds the last of them, so the count decides and not
  // whether a name was found.
  if (count != 1) return std::nullopt;
  return name;
}

}  // namespace rozu::host
