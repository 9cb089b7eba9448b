// The key-script parser of --keys (host/script/key_script.h) on any bytes.
//
// The input is two scripts, split at the first zero byte. Besides the sanitizers, it checks what
// the format promises: a script that parses is UTF-8; blanks and line breaks between keys change
// nothing; two scripts that parse, one after the other, give the keys of both; an error names a
// line and a column inside the text; a name named_key knows is the key of {NAME}.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/machine/file_encoding.h"
#include "host/script/key_script.h"

namespace {

using rozu::host::KeyScriptError;
using rozu::host::ScriptItem;

std::optional<std::vector<ScriptItem>> parse(std::string_view text, KeyScriptError* error) {
  return rozu::host::parse_key_script(text, error);
}

void check_one(std::string_view text) {
  KeyScriptError error;
  auto items = parse(text, &error);
  KeyScriptError again_error;
  auto again = parse(text, &again_error);
  FUZZ_CHECK(items == again, "the same script parsed twice gives other keys");
  if (!items) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(error.line >= 1 && error.line <= lines && error.column >= 1,
               "error at line %zu, column %zu of %zu lines", error.line, error.column, lines);
    FUZZ_CHECK(!error.message.empty() && error.message.find('\n') == std::string::npos,
               "the error message is no one-line text");
    FUZZ_CHECK(error.describe().rfind("line ", 0) == 0, "describe() does not begin with the line");
    return;
  }
  FUZZ_CHECK(rozu::host::is_utf8(text), "a script that is not UTF-8 parsed (%zu keys)",
             items->size());
  std::string padded = " \n\t" + std::string(text) + "\r\n ";
  KeyScriptError padded_error;
  auto padded_items = parse(padded, &padded_error);
  FUZZ_CHECK(padded_items == items, "blanks around the script change its keys");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  std::string_view first = in.until('\0');
  std::string_view second = in.rest();
  check_one(first);
  check_one(second);

  KeyScriptError error;
  auto a = parse(first, &error);
  auto b = parse(second, &error);
  if (a && b) {
    auto both = parse(std::string(first) + "\n" + std::string(second), &error);
    std::vector<ScriptItem> expected = *a;
    expected.insert(expected.end(), b->begin(), b->end());
    FUZZ_CHECK(both && *both == expected, "two scripts one after the other lose or gain keys");
  }

  // The first part as a key name.
  if (first.size() < 32 && first.find_first_of("{}\n") == std::string_view::npos) {
    if (auto key = rozu::host::named_key(first)) {
      std::string upper(first);
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (upper != "SHIFT-DOWN" && upper != "SHIFT-UP") {
        auto braced = parse("{" + std::string(first) + "}", &error);
        FUZZ_CHECK(braced && braced->size() == 1 &&
                       (*braced)[0] == (ScriptItem{ScriptItem::Kind::kKey, *key}),
                   "{%.*s} is not the key named_key gives", static_cast<int>(first.size()),
                   first.data());
      }
    }
  }
  return 0;
}
