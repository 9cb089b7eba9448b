// The table dictionary of --dict (host/conversion/table_dictionary.h) read from a file of the
// input's bytes, and the table engine (host/conversion/table_converter.h) over what was read.
//
// Checks: the reader either refuses the file with a reason or gives entries whose readings are
// non-empty, whose longest reading is the one it reports, and whose candidates are non-empty and
// distinct; the engine splits a reading made of the dictionary's readings into clauses that give
// the reading back, each with candidates, a table reading's own first.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/conversion/table_converter.h"
#include "host/conversion/table_dictionary.h"
#include "host/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = rozu::fuzz::scratch("dict.txt");
  rozu::fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string why;
  auto dict = rozu::host::load_table_dictionary(path, &why);
  if (!dict) {
    FUZZ_CHECK(!why.empty(), "a dictionary refused without a reason");
    return 0;
  }
  size_t longest = 0;
  std::string reading;  // the readings one after the other
  std::vector<size_t> ends;
  for (const auto& [key, candidates] : dict->entries) {
    FUZZ_CHECK(!key.empty(), "an empty reading");
    longest = std::max(longest, key.size());
    std::set<std::string> distinct(candidates.begin(), candidates.end());
    FUZZ_CHECK(distinct.size() == candidates.size(), "a reading with a candidate twice");
    for (const std::string& c : candidates) FUZZ_CHECK(!c.empty(), "an empty candidate");
    if (ends.size() < 8) {
      reading += rozu::host::u32_to_utf8(key);
      ends.push_back(rozu::host::utf8_to_u32(reading).size());
    }
  }
  FUZZ_CHECK(longest == dict->longest_reading, "longest reading %zu, reported %zu", longest,
             dict->longest_reading);

  rozu::host::TableDictionary copy = *dict;
  rozu::host::TableConverter engine(std::move(copy));
  for (auto segmentation :
       {rozu::host::Segmentation::kMultiClause, rozu::host::Segmentation::kSingleClause}) {
    for (const std::vector<size_t>& fixed : {std::vector<size_t>{}, ends}) {
      std::vector<rozu::host::Clause> clauses = engine.convert(reading, fixed, segmentation);
      std::string joined;
      for (const rozu::host::Clause& clause : clauses) {
        FUZZ_CHECK(!clause.reading.empty() && !clause.candidates.empty(),
                   "a clause without reading or candidates");
        joined += clause.reading;
        auto it = dict->entries.find(rozu::host::utf8_to_u32(clause.reading));
        if (it != dict->entries.end() && !it->second.empty()) {
          FUZZ_CHECK(clause.candidates.front() == it->second.front(),
                     "a table reading's first candidate is not first");
        }
      }
      FUZZ_CHECK(joined == reading, "the clauses do not give the reading back");
    }
  }
  return 0;
}
