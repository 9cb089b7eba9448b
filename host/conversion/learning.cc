#include "host/conversion/learning.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/ime/whole_file.h"
#include "host/text/utf8.h"

namespace rozu::host {
namespace {

constexpr std::string_view kHeader = "# rozu learning 1";
constexpr size_t kMaxPerReading = 16;

}  // namespace

std::string default_learning_path() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/rozu/learning";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/rozu/learning";
  return {};
}

LearningStore::LearningStore(std::string path) : path_(std::move(path)) {
  if (!path_.empty() && !load()) {
    entries_.clear();
    std::fprintf(stderr, "rozu: the learning file %s is damaged; it is ignored\n", path_.c_str());
  }
}

bool LearningStore::load() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return true;  // nothing learnt yet
  std::string line;
  if (!std::getline(in, line)) return !in.bad();  // an empty file: nothing learnt
  if (line != kHeader) return false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (!valid_utf8(line)) return false;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() < 2) return false;
    for (const std::string& field : fields) {
      if (field.empty()) return false;
    }
    std::vector<std::string>& learnt = entries_[fields[0]];
    for (size_t i = 1; i < fields.size(); ++i) add_candidate(learnt, fields[i]);
  }
  return !in.bad();
}

void LearningStore::learn(const std::string& reading, const std::string& candidate) {
  if (reading.empty() || candidate.empty()) return;
  if (reading.find_first_of("\t\n") != std::string::npos) return;
  if (candidate.find_first_of("\t\n") != std::string::npos) return;
  std::vector<std::string>& learnt = entries_[reading];
  if (!learnt.empty() && learnt.front() == candidate) return;
  std::erase(learnt, candidate);
  learnt.insert(learnt.begin(), candidate);
  if (learnt.size() > kMaxPerReading) learnt.resize(kMaxPerReading);
  changed_ = true;
}

void LearningStore::rank(const std::string& reading, std::vector<std::string>& candidates) const {
  auto it = entries_.find(reading);
  if (it == entries_.end()) return;
  const std::vector<std::string>& learnt = it->second;
  for (auto c = learnt.rbegin(); c != learnt.rend(); ++c) {
    std::erase(candidates, *c);
    candidates.insert(candidates.begin(), *c);
  }
}

bool LearningStore::save() const {
  if (!changed_ || path_.empty()) return true;
  std::string text(kHeader);
  text += '\n';
  for (const auto& [reading, learnt] : entries_) {
    text += reading;
    for (const std::string& c : learnt) text += '\t' + c;
    text += '\n';
  }
  bool ok = write_whole_file(path_, text);
  if (!ok) std::fprintf(stderr, "rozu: cannot write the learning file %s\n", path_.c_str());
  return ok;
}

std::vector<Clause> LearningConverter::convert(const std::string& reading,
                                               const std::vector<size_t>& fixed_ends,
                                               Segmentation segmentation) {
  std::vector<Clause> clauses = engine_.convert(reading, fixed_ends, segmentation);
  for (Clause& clause : clauses) store_.rank(clause.reading, clause.candidates);
  return clauses;
}

void LearningConverter::complete(std::vector<Clause>& clauses, size_t index,
                                 Segmentation segmentation) {
  engine_.complete(clauses, index, segmentation);
  store_.rank(clauses[index].reading, clauses[index].candidates);
}

void LearningConverter::learn(const std::string& reading, const std::string& candidate) {
  store_.learn(reading, candidate);
}

}  // namespace rozu::host
