/*
 * Loads a development set and runs it through a converter piece by piece. load_dev_set pairs key
 * items with source lines by position, stretches_of cuts a line into typed romaji and copied text,
 * and convert_dev_set converts the romaji's reading and commits the first candidates. Each commit
 * can affect later conversions, so items and pieces must go through in file order.
 */
#include "tools/dev_run.h"

#include <fstream>
#include <sstream>

#include "host/ime/composer.h"
#include "host/machine/text_cells.h"
#include "host/text/utf8.h"

namespace rozu::tools {
namespace {

// Shift_JIS lead bytes. The one-byte katakana, 0xA1 to 0xDF, fall between the two ranges and so go
// with the typed bytes.
bool is_lead_byte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

std::string read_file(const std::string& path, bool* ok) {
  std::ifstream file(path, std::ios::binary);
  if (ok != nullptr) *ok = static_cast<bool>(file);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string file_stem(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name; without a dot, the npos
  // length keeps it all. "a/b.c.txt" gives "b.c".
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.find_last_of('.'));
}

std::optional<DevSet> load_dev_set(const std::string& key, const std::string& input,
                                   std::string* error) {
  DevSet set;
  auto items = load_key(key);
  bool ok = false;
  const std::string text = read_file(input, &ok);
  if (!items || !ok) {
    *error = "cannot read " + (!items ? key : input);
    return std::nullopt;
  }
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) set.sources.push_back(line);
  }
  // Equal counts let key[i] and sources[i] stand for the same item; blank lines were already left
  // out above.
  if (items->size() != set.sources.size()) {
    *error = key + " and " + input + " do not hold the same items";
    return std::nullopt;
  }
  set.key = std::move(*items);
  set.name = file_stem(input);
  return set;
}

std::vector<Stretch> stretches_of(const std::string& line) {
  std::vector<Stretch> out;
  std::string typed;
  bool first = true;  // before the line's first conversion point
  auto point = [&] {
    if (!typed.empty()) out.push_back({false, typed});
    typed.clear();
    first = false;
  };
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<std::uint8_t>(line[i]);
    // "a b c" gives "a" and "bc": the first blank ends a piece, the second is dropped because
    // `first` is already false. A tab before the first point is kept as a typed byte.
    if ((c == ' ' || c == '\t') && !first) {
      ++i;
    } else if (is_lead_byte(c)) {
      point();
      std::string run;
      while (i < line.size() && is_lead_byte(static_cast<std::uint8_t>(line[i]))) {
        // Takes both bytes at once, since a trail byte can lie in the ASCII range, such as 0x5C,
        // and must not be tested on its own.
        run += line.substr(i, 2);
        i += 2;
      }
      out.push_back({true, run});
    } else if (c == ' ') {
      point();
      ++i;
    } else {
      typed += static_cast<char>(c);
      ++i;
    }
  }
  point();
  return out;
}

std::string reading_of(const std::string& romaji) {
  host::Composer composer;
  for (char c : romaji) composer.insert(static_cast<std::uint8_t>(c), host::InputMode::kRomaji);
  composer.finish();
  return host::u32_to_utf8(composer.reading());
}

std::vector<std::string> convert_dev_set(host::ClauseConverter& converter, const DevSet& set,
                                         const std::function<void(const PieceVisit&)>& visit) {
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < set.sources.size(); ++i) {
    std::string output;
    for (const Stretch& stretch : stretches_of(set.sources[i])) {
      PieceVisit piece;
      piece.item = i;
      if (stretch.copied) {
        piece.copied = host::sjis_to_utf8(stretch.bytes);
        output += piece.copied;
        visit(piece);
        continue;
      }
      piece.reading = reading_of(stretch.bytes);
      // Comes before convert() and commit(), so the visitor finds the converter as this piece's
      // conversion will.
      visit(piece);
      std::vector<host::Clause> clauses =
          converter.convert(piece.reading, {}, host::Segmentation::kMultiClause);
      for (const host::Clause& c : clauses) output += c.candidates.front();
      // Index 0 for every clause commits the same candidates that went into the output.
      converter.commit(clauses, std::vector<std::size_t>(clauses.size(), 0));
    }
    outputs.push_back(std::move(output));
  }
  return outputs;
}

std::vector<host::search::ScoredPath> scored_paths(host::DecoderConverter& converter,
                                                   const std::string& reading, int nbest) {
  // The context's words and sentence-end flag set the state the search starts from; nothing is
  // committed here.
  const host::DocumentContext context = converter.document_context(reading);
  host::search::JointSearch& joint = *converter.joint();
  return joint.search(reading, nbest, {},
                      joint.context_after(context.words, context.ends_sentence));
}

}  // namespace rozu::tools
