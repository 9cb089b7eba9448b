// A development file converted in process as a run of the program converts it (`rozu -g -r`):
// the program's feeder makes the first blank of a line and the start of each run of two-byte
// text conversion points (later blanks are skipped) and copies the two-byte text; each piece is
// converted after the words committed before it in the file, and its first candidates are
// committed. The benchmarks and the tuning read the engine's lists on the way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/conversion/clause_converter.h"
#include "host/conversion/decoder_converter.h"
#include "tools/bench_score.h"

namespace rozu::tools {

struct DevSet {
  std::string name;                  // the input's file name without its folder and ending
  std::vector<KeyItem> key;          // one per item
  std::vector<std::string> sources;  // the items' source lines, Shift_JIS
};

// The bytes of a file (empty when it cannot be read; *ok, when given, says whether it could).
std::string read_file(const std::string& path, bool* ok = nullptr);
// A path's file name without its folder and ending.
std::string file_stem(const std::string& path);

// KEY.jsonl and INPUT.txt (an item a line, empty lines between documents); nothing, with
// *error set, when either cannot be read or they do not hold the same items.
std::optional<DevSet> load_dev_set(const std::string& key, const std::string& input,
                                   std::string* error);

// A stretch of a source line as the feeder hands it on: romaji to type and convert, or
// two-byte text copied as it stands.
struct Stretch {
  bool copied = false;
  std::string bytes;
};
std::vector<Stretch> stretches_of(const std::string& line);

// The hiragana of typed romaji, as the composer gives them at a conversion.
std::string reading_of(const std::string& romaji);

// What a conversion of a piece of a line is told before it is converted and committed.
struct PieceVisit {
  std::size_t item = 0;
  std::string reading;  // UTF-8 hiragana; empty for copied text
  std::string copied;   // the copied text, UTF-8
};

// Converts every item of `set` in order, calling `visit` before each piece; the outputs, one
// UTF-8 line per item.
std::vector<std::string> convert_dev_set(host::ClauseConverter& converter, const DevSet& set,
                                         const std::function<void(const PieceVisit&)>& visit);

// The joint search's `nbest` best paths for `reading` as the converter's next conversion would
// read the document, with their scores and features (the converter must have the second model).
std::vector<host::search::ScoredPath> scored_paths(host::DecoderConverter& converter,
                                                   const std::string& reading, int nbest);

}  // namespace rozu::tools
