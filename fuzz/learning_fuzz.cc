// The learning file (host/conversion/learning.h) read from a file of the input's bytes.
//
// Checks: a file is either read or ignored as damaged, with a warning; what is learnt on top of
// it is written as a file that reads back without a warning and, learnt and written again, gives
// the same bytes (the format is a fixed point of reading and writing); ranking puts the latest
// choice first and loses no candidate.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/conversion/learning.h"

namespace {

const std::string kReading = "ぬ";
const std::string kChoice = "奴";

std::string learn_and_save(const std::string& path, std::string* warnings) {
  rozu::fuzz::CaughtStreams caught;
  {
    rozu::host::LearningStore store(path);
    store.learn(kReading, kChoice);
    std::vector<std::string> candidates = {"ぬ", "ヌ", kChoice};
    store.rank(kReading, candidates);
    FUZZ_CHECK(candidates.size() == 3 && candidates.front() == kChoice,
               "the latest choice is not ranked first");
    FUZZ_CHECK(store.save(), "the learning file cannot be written");
  }
  caught.release();
  *warnings = caught.err();
  return rozu::fuzz::read_file(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = rozu::fuzz::scratch("learning");
  rozu::fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string warnings;
  const std::string first = learn_and_save(path, &warnings);
  FUZZ_CHECK(warnings.empty() || warnings.find("damaged") != std::string::npos,
             "an unexpected warning: %s", warnings.c_str());
  const std::string second = learn_and_save(path, &warnings);
  FUZZ_CHECK(warnings.empty(), "the file just written reads as damaged: %s", warnings.c_str());
  FUZZ_CHECK(first == second, "reading and writing again changes the file (%zu -> %zu bytes)",
             first.size(), second.size());

  // Every reading and candidate of the input's first line, learnt, ranks its last choice first.
  rozu::host::LearningStore memory("");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  std::vector<std::string> fields;
  for (size_t at = 0; at <= line.size();) {
    size_t end = std::min(line.find('\t', at), line.size());
    fields.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 1; i < fields.size(); ++i) memory.learn(fields[0], fields[i]);
  if (fields.size() > 1 && !fields[0].empty() && !fields.back().empty()) {
    std::vector<std::string> candidates(fields.begin() + 1, fields.end());
    std::sort(candidates.begin(), candidates.end());
    const size_t distinct = static_cast<size_t>(
        std::unique(candidates.begin(), candidates.end()) - candidates.begin());
    candidates.resize(distinct);
    memory.rank(fields[0], candidates);
    FUZZ_CHECK(candidates.size() == distinct && candidates.front() == fields.back(),
               "ranking loses a candidate or does not put the last choice first");
  }
  return 0;
}
