// The learning file (host/conversion/learning.h, host/conversion/learning_file.h) read from a file
// of the input's bytes.
//
// Checks: a file that is not a learning file is never written; a learning file, damaged or not,
// loses no entry when it is read and written again with a choice learnt on top (a damaged one is
// kept whole beside it first); what is written reads back without a warning and, learnt and
// written again, gives the same bytes (the format is a fixed point of reading and writing);
// ranking puts the latest choice first and loses no candidate.
#include <algorithm>
#include <filesystem>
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
    const std::vector<std::string> offered = {"ぬ", "ヌ", kChoice};
    std::vector<std::string> candidates = offered;
    store.rank(kReading, candidates);
    FUZZ_CHECK(candidates.front() == kChoice, "the latest choice is not ranked first");
    for (const std::string& c : offered) {
      FUZZ_CHECK(std::find(candidates.begin(), candidates.end(), c) != candidates.end(),
                 "ranking loses a candidate");
    }
    store.save();
  }
  caught.release();
  *warnings = caught.err();
  return rozu::fuzz::read_file(path);
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rozu::host::LearningFileKind;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = rozu::fuzz::scratch("learning");
  const std::string kept = path + ".damaged";
  std::error_code ignored;
  std::filesystem::remove(kept, ignored);
  rozu::fuzz::write_file(path, bytes);
  const rozu::host::LearningFileText given = rozu::host::parse_learning_file(bytes);
  std::string warnings;
  const std::string first = learn_and_save(path, &warnings);
  if (given.kind == LearningFileKind::kForeign) {
    FUZZ_CHECK(first == bytes, "a file that is not a learning file was written over");
    FUZZ_CHECK(has(warnings, "not a learning file"), "no warning: %s", warnings.c_str());
    FUZZ_CHECK(!std::filesystem::exists(kept, ignored), "a foreign file was kept as damaged");
    return 0;
  }
  if (given.kind == LearningFileKind::kDamaged) {
    FUZZ_CHECK(has(warnings, "damaged") && has(warnings, "is kept as"), "no warning: %s",
               warnings.c_str());
    FUZZ_CHECK(rozu::fuzz::read_file(kept) == bytes, "the damaged file was not kept whole");
  } else {
    FUZZ_CHECK(warnings.empty(), "an unexpected warning: %s", warnings.c_str());
  }
  // No entry lost: every candidate read is still there, after the one learnt (which may push the
  // oldest of its own reading out).
  const rozu::host::LearningFileText written = rozu::host::parse_learning_file(first);
  FUZZ_CHECK(written.kind == LearningFileKind::kLearning, "what was written is not sound");
  for (const auto& [reading, learnt] : given.entries) {
    auto it = written.entries.find(reading);
    FUZZ_CHECK(it != written.entries.end(), "the entry of a reading was lost");
    for (size_t i = 0; i < learnt.size(); ++i) {
      if (reading == kReading && i + 1 >= rozu::host::kMaxLearntPerReading) break;
      FUZZ_CHECK(std::find(it->second.begin(), it->second.end(), learnt[i]) != it->second.end(),
                 "a learnt candidate was lost");
    }
  }
  FUZZ_CHECK(written.entries.at(kReading).front() == kChoice, "the choice was not written first");
  const std::string second = learn_and_save(path, &warnings);
  FUZZ_CHECK(warnings.empty(), "the file just written reads with a warning: %s", warnings.c_str());
  FUZZ_CHECK(first == second, "reading and writing again changes the file (%zu -> %zu bytes)",
             first.size(), second.size());
  FUZZ_CHECK(rozu::host::format_learning_file(written.entries) == first,
             "the text written is not the text of its entries");

  // Every reading and candidate of the input's first line, learnt, ranks its last choice first.
  rozu::host::LearningStore memory("");
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  std::vector<std::string> fields;
  for (size_t at = 0; at <= line.size();) {
    size_t end = std::min(line.find('\t', at), line.size());
    fields.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 1; i < fields.size(); ++i) memory.learn(fields[0], fields[i]);
  if (fields.size() > 1 && !fields[0].empty() && !fields.back().empty() &&
      fields.back().find_first_of("\r") == std::string::npos &&
      fields[0].find_first_of("\r") == std::string::npos) {
    std::vector<std::string> candidates(fields.begin() + 1, fields.end());
    std::sort(candidates.begin(), candidates.end());
    const size_t distinct =
        static_cast<size_t>(std::unique(candidates.begin(), candidates.end()) - candidates.begin());
    candidates.resize(distinct);
    memory.rank(fields[0], candidates);
    FUZZ_CHECK(candidates.size() == distinct && candidates.front() == fields.back(),
               "ranking loses a candidate or does not put the last choice first");
  }
  return 0;
}
