/*
 * Picks the encoding of a run's files and checks that the input text can reach the program whole.
 * read_input_text() supplies the bytes, choose_file_encoding() weighs the option, the text and the
 * locale, and check_input_text() goes through the text line by line. Shift_JIS text is searched
 * for bytes that form no character; UTF-8 text is converted on trial while the form of each
 * ambiguous code is noted in the result's variants. The first fault ends the check.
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
  // The refused character is the form that was not noted: when kJis came first, first is code.jis
  // and second, the one at clash.offset, is code.cp932.
  const AmbiguousCode& code = kAmbiguousCodes[clash.index];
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
  // For an empty file this sets the failbit of bytes, but str() still gives an empty text, so the
  // file counts as read.
  bytes << file.rdbuf();
  std::string text = bytes.str();
  // Without a 0x1A find() gives npos, the largest size_t, and min() keeps the whole length.
  text.resize(std::min(text.size(), text.find('\x1A')));  // the text stream ends there
  return text;
}

FileEncoding choose_file_encoding(std::optional<FileEncoding> option,
                                  std::optional<std::string_view> input_text,
                                  std::string_view locale_charset) {
  // The option wins even over a byte order mark; check_shift_jis_text() then warns about the
  // contradiction.
  if (option) return *option;
  // A UTF-8 byte order mark says the file is UTF-8, whatever follows it.
  if (input_text && input_text->starts_with(kUtf8Bom)) return FileEncoding::kUtf8;
  TextKind kind = input_text ? classify_text(*input_text) : TextKind::kAscii;
  return encoding_for(kind, locale_charset);
}

namespace {

// check_input_text for a run with Shift_JIS files.
EncodingCheck check_shift_jis_text(const std::string& name, std::string_view text) {
  EncodingCheck check;
  // Only --encoding=shift_jis reads a text that looks like UTF-8 as Shift_JIS.
  const bool looks_utf8 = classify_text(text) == TextKind::kUtf8;
  std::string_view rest = text;
  for (long line_number = 1; !rest.empty(); ++line_number) {
    // The byte 0x0A is never a trail byte in Shift_JIS, so cutting here splits no character. The
    // line keeps its line feed, and a last line without one runs to the end of the text.
    size_t end = rest.find('\n');
    end = end == std::string_view::npos ? rest.size() : end + 1;
    const std::string_view line = rest.substr(0, end);
    if (std::optional<EncodingFault> fault = sjis_fault(line)) {
      check.verdict = EncodingCheck::Verdict::kRefused;
      check.message = describe_fault(name, line_number, line, *fault, FileEncoding::kShiftJis);
      if (looks_utf8) {
        check.message += "; it looks like UTF-8 text, read as UTF-8 without --encoding=shift_jis";
      }
      return check;
    }
    rest.remove_prefix(end);
  }
  // Reached only when no line had a fault, hence a warning and no refusal. UTF-8 can pass as
  // Shift_JIS: the bytes C3 A9 are "é" in the one and two half-width katakana in the other.
  if (looks_utf8 || text.starts_with(kUtf8Bom)) {
    check.verdict = EncodingCheck::Verdict::kLooksUtf8;
    check.message = name +
                    (text.starts_with(kUtf8Bom) ? " begins with a UTF-8 byte order mark"
                                                : " looks like UTF-8 text") +
                    ", but --encoding=shift_jis reads it as Shift_JIS; without that option it is "
                    "read and written as UTF-8";
  }
  return check;
}

}  // namespace

EncodingCheck check_input_text(const std::string& name, std::string_view text,
                               FileEncoding encoding) {
  EncodingCheck check;
  // Comes before the choice of encoding, as either check would otherwise blame some single byte or
  // character of such a file. The message takes the first six characters of the mark's description
  // as the encoding's name, so that description must start with "UTF-16" or "UTF-32".
  if (std::optional<std::string> mark = foreign_byte_order_mark(text)) {
    check.verdict = EncodingCheck::Verdict::kRefused;
    check.message = describe_at(name, 1, text, 0,
                                *mark + ": the file is " + mark->substr(0, 6) +
                                    " text, and only UTF-8 and Shift_JIS text is read");
    return check;
  }
  if (encoding == FileEncoding::kShiftJis) return check_shift_jis_text(name, text);

  std::string_view rest = text;
  if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) rest.remove_prefix(kUtf8Bom.size());
  // 0 stands for a form not seen yet, which works because lines count from 1.
  std::array<long, kAmbiguousCodes.size()> first_line{};  // where each noted form came first
  for (long line_number = 1; !rest.empty(); ++line_number) {
    size_t end = rest.find('\n');
    end = end == std::string_view::npos ? rest.size() : end + 1;
    std::string_view line = rest.substr(0, end);
    // A NUL byte would end the line the program reads: the first fault when all before it fits.
    const size_t nul = line.find('\0');
    EncodingFault fault;
    // Only the part before the NUL is converted, so a bad character there is reported ahead of it.
    // Without a NUL, nul is npos and substr() gives the whole line.
    bool encodes = utf8_to_sjis(line.substr(0, nul), &fault).has_value();
    if (encodes && nul != std::string_view::npos) {
      fault = EncodingFault{EncodingFault::Kind::kNul, nul, 0, 0};
      encodes = false;
    }
    std::optional<VariantClash> clash = note_variants(line, &check.variants);
    // Of two faults in a line the earlier is reported: a bad character at offset 5 wins over a
    // clash at 9, but with the clash at 3 control falls through to the clash below.
    if (!encodes && (!clash || fault.offset < clash->offset)) {
      check.verdict = EncodingCheck::Verdict::kRefused;
      check.message = describe_fault(name, line_number, line, fault);
      return check;
    }
    if (clash) {
      check.verdict = EncodingCheck::Verdict::kRefused;
      check.message =
          describe_clash(name, line_number, line, *clash, check.variants, first_line[clash->index]);
      return check;
    }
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
    // The null test must come first, as is_option would otherwise be handed the null pointer that
    // ends an argv array.
    if (a == nullptr || is_option(a)) continue;
    name = a;
    ++count;
  }
  // The loop counts on after the first name, so that two names give nullopt and not the last of
  // them.
  if (count != 1) return std::nullopt;
  return name;
}

}  // namespace rozu::host
