/*
 * Looks readings up in the mapped dictionary without building a table of its own. open() finds the
 * okuri-nasi section and sets up both converters; candidates() turns the reading into EUC-JP, has
 * find_line() search for that key, splits the line at its slashes and turns each candidate back
 * into UTF-8. section_ points into the mapping that file_ holds, so it is valid only as long as
 * the object. Splitting can go byte by byte because in EUC-JP a character of several bytes
 * contains no ASCII byte.
 */
#include "host/decoder/skk_dictionary.h"

#include <cstring>

namespace rozu::host::decoder {
namespace {

constexpr std::string_view kOkuriNasi = ";; okuri-nasi entries.\n";

// `in` converted through `cd`, or nothing when a byte does not convert.
std::optional<std::string> convert(iconv_t cd, std::string_view in) {
  // Room enough in both directions: a kana of two bytes in EUC-JP takes three in UTF-8, and no
  // character more than doubles.
  std::string out(in.size() * 2 + 8, '\0');
  // Puts the shared converter back into its initial state, whatever an earlier, failed conversion
  // left in it.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

// The string literals of (concat "..." "...") joined, escapes resolved.
std::string eval_concat(std::string_view expr) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = std::strlen("(concat"); i < expr.size(); ++i) {
    const char c = expr[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      continue;
    }
    if (c == '"') {
      in_string = false;
    } else if (c == '\\' && i + 1 < expr.size()) {
      const char e = expr[++i];
      // Up to three octal digits make one byte: \057 gives 5 * 8 + 7 = 47, the slash, which cannot
      // stand in a field as itself because it separates the candidates.
      if (e >= '0' && e <= '7') {
        int v = 0;
        for (int k = 0; k < 3 && i < expr.size() && expr[i] >= '0' && expr[i] <= '7'; ++k, ++i) {
          v = v * 8 + (expr[i] - '0');
        }
        // The digit loop stops one past the last digit and the outer loop advances again; without
        // this step the next character would be lost.
        --i;
        out += static_cast<char>(v);
      } else {
        out += e;
      }
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string skk_candidate_text(std::string_view field) {
  if (field.rfind("(concat ", 0) == 0) {
    // The annotation of an expression follows its closing parenthesis.
    const auto close = field.rfind(')');
    return eval_concat(field.substr(0, close == std::string_view::npos ? field.size() : close));
  }
  if (!field.empty() && field.front() == '(') return {};
  return std::string(field.substr(0, field.find(';')));
}

std::unique_ptr<SkkDictionary> SkkDictionary::open(const std::string& path, std::string& error) {
  auto file = store::MappedFile::open(path, error);
  if (!file) return nullptr;
  std::unique_ptr<SkkDictionary> d(new SkkDictionary());
  d->file_ = std::move(*file);
  const std::string_view all(reinterpret_cast<const char*>(d->file_.data()), d->file_.size());
  const auto at = all.find(kOkuriNasi);
  if (at == std::string_view::npos) {
    error = path + ": no okuri-nasi section";
    return nullptr;
  }
  d->section_ = all.substr(at + kOkuriNasi.size());
  d->to_euc_ = iconv_open("EUC-JP", "UTF-8");
  d->from_euc_ = iconv_open("UTF-8", "EUC-JP");
  // On failure the destructor closes whichever converter did open, since the other still holds the
  // -1 it tests for.
  if (d->to_euc_ == reinterpret_cast<iconv_t>(-1) ||
      d->from_euc_ == reinterpret_cast<iconv_t>(-1)) {
    error = "no EUC-JP converter";
    return nullptr;
  }
  return d;
}

SkkDictionary::~SkkDictionary() {
  if (to_euc_ != reinterpret_cast<iconv_t>(-1)) iconv_close(to_euc_);
  if (from_euc_ != reinterpret_cast<iconv_t>(-1)) iconv_close(from_euc_);
}

std::string_view SkkDictionary::find_line(std::string_view key) const {
  // Binary search over lines "key /cand/.../", sorted by the bytes of the key.
  std::size_t low = 0;
  std::size_t high = section_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    // Widens the probe to the line around mid. When mid is itself a newline, start becomes the
    // line after it.
    std::size_t start = section_.rfind('\n', mid);
    start = (start == std::string_view::npos || start < low) ? low : start + 1;
    // That following line may lie outside the range; the first line of the range is tested
    // instead, so each round still shrinks it.
    if (start >= high) start = low;
    std::size_t end = section_.find('\n', start);
    if (end == std::string_view::npos) end = section_.size();
    const std::string_view line = section_.substr(start, end - start);
    const std::string_view line_key = line.substr(0, line.find(' '));
    if (line_key == key) return line;
    // string_view compares chars as unsigned bytes, which the order of the EUC-JP keys relies on.
    if (line_key < key) {
      low = end + 1;
    } else {
      high = start;
    }
  }
  return {};
}

std::vector<std::string> SkkDictionary::candidates(std::string_view reading) const {
  std::vector<std::string> out;
  const auto key = convert(to_euc_, reading);
  if (!key || key->empty()) return out;
  const std::string_view line = find_line(*key);
  const auto slash = line.find('/');
  // Also the way out for a reading that was not found, as find_line() then gives an empty line.
  if (slash == std::string_view::npos) return out;
  std::string_view rest = line.substr(slash + 1);
  while (!rest.empty()) {
    const auto next = rest.find('/');
    const std::string_view field = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    if (field.empty()) continue;
    const std::string text = skk_candidate_text(field);
    if (text.empty()) continue;
    if (auto utf8 = convert(from_euc_, text)) out.push_back(std::move(*utf8));
  }
  return out;
}

}  // namespace rozu::host::decoder
