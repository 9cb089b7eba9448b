/*
 * Turns the text of a key script into a list of steps. parse_key_script pulls code points from a
 * Reader, which decodes UTF-8 and counts lines and columns, and treats each as a blank, the start
 * of a brace form or a typed character. Names in braces go through named_key, except the two that
 * hold and release SHIFT. The first error ends the parse with its position and no items.
 */
#include "host/script/key_script.h"

#include <cstdio>

#include "host/script/key_names.h"

namespace rozu::host {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Reads UTF-8 text one code point at a time, keeping the line and column.
class Reader {
 public:
  // Only a view is kept, so the text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  size_t line() const { return line_; }
  size_t column() const { return column_; }

  // The next code point without taking it; nullopt on malformed UTF-8.
  std::optional<char32_t> peek(size_t* length) const {
    // Reads a byte at once, so callers must check at_end() first. The cast matters because plain
    // char may be signed, which would upset the comparisons below.
    auto b = [&](size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
    size_t left = text_.size() - pos_;
    unsigned char lead = b(0);
    size_t n = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
    // n is 0 for a byte that cannot begin a character, such as a stray continuation byte; n > left
    // is a sequence cut off by the end of the text.
    if (n == 0 || n > left) return std::nullopt;
    // The lead byte gives the top bits and each later byte six more: EF BD B1 goes 0xF, 0x3FD,
    // 0xFF71, the half-width kana ｱ.
    char32_t c = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t i = 1; i < n; ++i) {
      if ((b(i) & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (b(i) & 0x3F);
    }
    // Overlong forms ("\xC0\xB9" for '9'), surrogates and code points past U+10FFFF are no UTF-8.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    *length = n;
    return c;
  }

  // Takes the code point and length that peek() gave. Columns count code points, not bytes.
  void advance(char32_t c, size_t length) {
    pos_ += length;
    if (c == U'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }

  size_t offset() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t column_ = 1;
};

bool is_blank(char32_t c) {
  // U+FEFF is included so that a byte order mark at the start of the file is skipped.
  return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\v' || c == U'\f' ||
         c == U'\uFEFF';
}

std::string describe_char(char32_t c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::string KeyScriptError::describe() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::optional<KeyEvent> named_key(std::string_view name) {
  std::string rest = upper(name);
  bool shift = false;
  bool ctrl = false;
  // Prefixes may come in either order. The size test leaves at least one character for the name,
  // so "C-S" is CTRL with the letter S.
  while (rest.size() > 2 && rest[1] == '-' && (rest[0] == 'S' || rest[0] == 'C')) {
    (rest[0] == 'S' ? shift : ctrl) = true;
    rest.erase(0, 2);
  }
  // CTRL with a letter is computed, not looked up: Y gives 25, code 0x19. SHIFT is then added to
  // the shift byte and leaves the code alone.
  if (ctrl && rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
    KeyEvent key = *control_key_event(static_cast<uint8_t>(rest[0] - 'A' + 1));
    if (shift) key.shift = static_cast<uint8_t>(key.shift | kShiftBit);
    return key;
  }
  for (const ScriptKeyName& k : kScriptKeyNames) {
    // A table name can imply SHIFT by itself (k.shifted), with or without the S- prefix.
    if (k.name == rest) return special_key_event(k.key, KeyMods{shift || k.shifted, ctrl});
  }
  return std::nullopt;
}

std::optional<std::vector<ScriptItem>> parse_key_script(std::string_view text,
                                                        KeyScriptError* error) {
  std::vector<ScriptItem> items;
  Reader in(text);
  auto fail = [&](size_t line, size_t column, std::string message) {
    *error = {line, column, std::move(message)};
    return std::nullopt;
  };
  while (!in.at_end()) {
    // Saved before anything is consumed, so an error inside braces is reported at the opening
    // brace.
    size_t line = in.line();
    size_t column = in.column();
    size_t length = 0;
    auto c = in.peek(&length);
    if (!c) return fail(line, column, "the text is not UTF-8");
    in.advance(*c, length);
    if (is_blank(*c)) continue;
    if (*c == U'{') {
      size_t next_length = 0;
      auto next = in.at_end() ? std::nullopt : in.peek(&next_length);
      if (next && *next == U'{') {
        in.advance(*next, next_length);
        items.push_back({ScriptItem::Kind::kKey, *code_point_key_event(U'{')});
        continue;
      }
      size_t start = in.offset();
      // The search also stops at a second { or a line feed, so "{LEFT{RIGHT}" fails at its first
      // brace instead of swallowing what follows.
      size_t end = text.find_first_of("}{\n", start);
      if (end == std::string_view::npos || text[end] != '}') {
        return fail(line, column, "a { without its } (write {{ for a brace)");
      }
      std::string_view name = text.substr(start, end - start);
      // Steps through the name and its } one code point at a time, where a jump to `end` would
      // skip the UTF-8 check and lose the column count.
      while (in.offset() <= end) {
        auto skipped = in.peek(&next_length);
        if (!skipped) return fail(line, column, "the text is not UTF-8");
        in.advance(*skipped, next_length);
      }
      std::string key_name = upper(name);
      if (key_name == "SHIFT-DOWN") {
        items.push_back({ScriptItem::Kind::kShiftDown, {}});
      } else if (key_name == "SHIFT-UP") {
        items.push_back({ScriptItem::Kind::kShiftUp, {}});
      } else if (auto key = named_key(name)) {
        items.push_back({ScriptItem::Kind::kKey, *key});
      } else {
        return fail(line, column, "unknown key {" + std::string(name) + "}");
      }
      continue;
    }
    // A } outside a name arrives here as an ordinary character.
    std::optional<KeyEvent> key = code_point_key_event(*c);
    if (!key) {
      return fail(line, column,
                  "no key types the character " + describe_char(*c) +
                      " (ASCII, half-width kana and {NAME} keys only)");
    }
    items.push_back({ScriptItem::Kind::kKey, *key});
  }
  // An empty or blank script is no error and gives an empty list.
  return items;
}

}  // namespace rozu::host
