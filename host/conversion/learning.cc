/*
 * Remembers which candidates were committed for each reading, ranks them first in later
 * conversions and merges them into a file that several runs may share. LearningStore holds the
 * entries beside a copy of what the file last held, and the difference between the two drives
 * saving. LearningConverter wraps another converter: convert() notes the engine's own first
 * candidates before ranking, learn() snapshots a reading before changing it, and commit() sets
 * those snapshots aside so that take_back() can undo them. learn() must therefore come before the
 * commit it belongs to.
 */
#include "host/conversion/learning.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/ime/whole_file.h"

namespace rozu::host {
namespace {

// An empty error means the file was read but its content is something else; otherwise the reading
// itself failed.
void say_refused(const std::string& path, const std::string& error) {
  if (error.empty()) {
    std::fprintf(stderr, "rozu: %s is not a learning file; nothing learnt is written to it\n",
                 path.c_str());
  } else {
    std::fprintf(stderr,
                 "rozu: cannot read the learning file %s (%s); nothing learnt is written to it\n",
                 path.c_str(), error.c_str());
  }
}

}  // namespace

std::string default_learning_path() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts, so an empty or relative value falls through to HOME. With
  // neither usable the result is empty, which keeps the learning in memory.
  if (data != nullptr && data[0] == '/') return std::string(data) + "/rozu/learning";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/rozu/learning";
  return {};
}

LearningStore::LearningStore(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  LearningFileRead read = read_learning_file(path_);
  switch (read.text.kind) {
    case LearningFileKind::kLearning:
      break;
    case LearningFileKind::kDamaged:
      std::fprintf(stderr,
                   "rozu: the learning file %s is damaged (%zu %s cannot be read); its other "
                   "entries are kept\n",
                   path_.c_str(), read.text.bad_lines, read.text.bad_lines == 1 ? "line" : "lines");
      break;
    case LearningFileKind::kForeign:
      say_refused(path_, read.error);
      // Learning still works in memory for this run; save() just refuses to write.
      refused_ = true;
      break;
  }
  entries_ = std::move(read.text.entries);
  // The baseline that changed() compares with and that save() uses to find this run's own changes.
  loaded_ = entries_;
}

void LearningStore::learn(const std::string& reading, const std::string& candidate) {
  if (reading.empty() || candidate.empty()) return;
  // Tabs and line ends separate the fields and entries of the file, and its reader rejects
  // carriage returns, so such text could not be read back.
  if (reading.find_first_of("\t\n\r") != std::string::npos) return;
  if (candidate.find_first_of("\t\n\r") != std::string::npos) return;
  std::vector<std::string>& learnt = entries_[reading];
  if (!learnt.empty() && learnt.front() == candidate) return;
  // Removed before it is put in front, so it appears once: learning C over A B C gives C A B. At
  // the limit the oldest choice drops off the end.
  std::erase(learnt, candidate);
  learnt.insert(learnt.begin(), candidate);
  if (learnt.size() > kMaxLearntPerReading) learnt.resize(kMaxLearntPerReading);
}

void LearningStore::rank(const std::string& reading, std::vector<std::string>& candidates) const {
  auto it = entries_.find(reading);
  if (it == entries_.end()) return;
  const std::vector<std::string>& learnt = it->second;
  // Goes from oldest to latest, so the latest ends up in front: learnt A B over candidates X B Y
  // gives B X Y, then A B X Y. A learnt candidate the engine did not offer is added.
  for (auto c = learnt.rbegin(); c != learnt.rend(); ++c) {
    std::erase(candidates, *c);
    candidates.insert(candidates.begin(), *c);
  }
}

std::vector<std::string> LearningStore::learnt(const std::string& reading) const {
  auto it = entries_.find(reading);
  return it == entries_.end() ? std::vector<std::string>{} : it->second;
}

void LearningStore::restore(const std::string& reading, std::vector<std::string> learnt) {
  // An empty list is erased rather than stored, so that undoing the first lesson for a reading
  // makes the entries equal to the baseline again.
  if (learnt.empty()) {
    entries_.erase(reading);
  } else {
    entries_[reading] = std::move(learnt);
  }
}

bool LearningStore::keep_damaged(const std::string& bytes) {
  namespace fs = std::filesystem;
  const std::string base = resolved_path(path_) + ".damaged";
  std::string kept = base;
  std::error_code error;
  // Tries .damaged, then .damaged.2 up to .damaged.99, and gives up if all are taken.
  // symlink_status() does not follow links, so a dangling link also counts as taken.
  for (int n = 2; fs::exists(fs::symlink_status(kept, error)) && n < 100; ++n)
    kept = base + "." + std::to_string(n);
  if (fs::exists(fs::symlink_status(kept, error)) || !write_whole_file(kept, bytes)) {
    std::fprintf(stderr,
                 "rozu: cannot keep the damaged learning file %s beside it; it is not written\n",
                 path_.c_str());
    return false;
  }
  std::fprintf(stderr, "rozu: the damaged learning file %s is kept as %s\n", path_.c_str(),
               kept.c_str());
  return true;
}

bool LearningStore::save() {
  if (path_.empty() || !changed()) return true;
  if (refused_) return false;
  namespace fs = std::filesystem;
  // Held until save() returns, so that the reading, merging and writing below fall under one lock.
  const LearningFileLock lock(path_);
  std::error_code error;
  const fs::file_status status = fs::status(path_, error);
  LearningFileRead now;
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    now.text.entries = loaded_;  // a device or a pipe is not read again
  } else {
    now = read_learning_file(path_);
  }
  if (now.text.kind == LearningFileKind::kForeign) {
    say_refused(path_, now.error);
    refused_ = true;
    return false;
  }
  // Must come before the write, which replaces the damaged bytes; if they cannot be kept, the file
  // is left as it is.
  if (now.text.kind == LearningFileKind::kDamaged && !keep_damaged(now.bytes)) return false;
  // This run's changes over the file's entries as they are now: a reading this run taught keeps
  // this run's order, followed by what the file holds for it besides.
  LearntEntries merged = std::move(now.text.entries);
  // Readings unchanged since the baseline are skipped, so the file's newer entries for them stand.
  // If this run taught B for a new reading and another run has since saved C, the result is B C.
  for (const auto& [reading, mine] : entries_) {
    auto was = loaded_.find(reading);
    if (was != loaded_.end() && was->second == mine) continue;
    std::vector<std::string> joined = mine;
    for (const std::string& c : merged[reading]) add_candidate(joined, c);
    if (joined.size() > kMaxLearntPerReading) joined.resize(kMaxLearntPerReading);
    merged[reading] = std::move(joined);
  }
  if (!write_whole_file(path_, format_learning_file(merged))) {
    std::fprintf(stderr, "rozu: cannot write the learning file %s\n", path_.c_str());
    return false;
  }
  // What other runs saved is taken over here too, and changed() is false until something new is
  // learnt.
  entries_ = loaded_ = std::move(merged);
  return true;
}

std::vector<Clause> LearningConverter::convert(const std::string& reading,
                                               const std::vector<size_t>& fixed_ends,
                                               Segmentation segmentation) {
  std::vector<Clause> clauses = engine_.convert(reading, fixed_ends, segmentation);
  engine_first_.clear();
  for (Clause& clause : clauses) {
    // Noted before rank() reorders the list, since evidence() needs the engine's own choice. Each
    // clause must have at least one candidate.
    engine_first_.emplace_back(clause.reading, clause.candidates.front());
    store_.rank(clause.reading, clause.candidates);
  }
  return clauses;
}

void LearningConverter::complete(std::vector<Clause>& clauses, size_t index,
                                 Segmentation segmentation) {
  engine_.complete(clauses, index, segmentation);
  store_.rank(clauses[index].reading, clauses[index].candidates);
}

void LearningConverter::learn(const std::string& reading, const std::string& candidate) {
  // try_emplace keeps the first snapshot when a reading is taught twice before one commit, so a
  // take-back returns to the state before both.
  taught_.try_emplace(reading, store_.learnt(reading));
  store_.learn(reading, candidate);
}

void LearningConverter::commit(const std::vector<Clause>& clauses,
                               const std::vector<size_t>& chosen) {
  last_taught_ = std::move(taught_);
  // A moved-from map has no specified content, so it is cleared before the next commit collects
  // its snapshots.
  taught_.clear();
  committed_first_ = engine_first_;
  engine_.commit(clauses, chosen);
}

// Reaches back one commit: the snapshots are dropped once used, so a second call in a row restores
// nothing more in the store.
void LearningConverter::take_back() {
  for (auto& [reading, learnt] : last_taught_) store_.restore(reading, std::move(learnt));
  last_taught_.clear();
  engine_first_ = committed_first_;
  engine_.take_back();
}

std::vector<ClauseEvidence> LearningConverter::evidence(const std::vector<Clause>& clauses,
                                                        const std::vector<size_t>& chosen) {
  // The clauses a learnt choice put first, given back their engine's own first candidate.
  std::vector<Clause> engines = clauses;
  std::vector<bool> learnt(clauses.size(), false);
  bool any = false;
  // When the clause count differs from the last conversion, the noted first candidates cannot be
  // matched by index, and no clause is treated as learnt.
  const bool converted = engine_first_.size() == clauses.size();
  for (size_t i = 0; converted && i < clauses.size(); ++i) {
    const std::string& text = clauses[i].candidates.front();
    const auto& [reading, first] = engine_first_[i];
    // Skips clauses where another candidate was chosen, the reading has changed, or the engine's
    // first choice is the same text anyway.
    if ((i < chosen.size() && chosen[i] != 0) || reading != clauses[i].reading || first == text)
      continue;
    const std::vector<std::string> taught = store_.learnt(reading);
    if (taught.empty() || taught.front() != text) continue;
    std::vector<std::string>& candidates = engines[i].candidates;
    std::erase(candidates, first);
    // Index 0 now means the engine's choice: learnt L before X and E becomes E L X. The chosen
    // index is 0 or absent here, so it needs no change.
    candidates.insert(candidates.begin(), first);
    learnt[i] = any = true;
  }
  if (!any) return engine_.evidence(clauses, chosen);
  std::vector<ClauseEvidence> found = engine_.evidence(engines, chosen);
  size_t at = 0;
  for (ClauseEvidence& e : found) {
    // One piece of evidence can span several clauses, so at walks the clause list by e.clauses,
    // and the minimum keeps it within bounds.
    const size_t end = std::min(at + e.clauses, clauses.size());
    bool taught = false;
    std::string text;
    for (size_t k = at; k < end; ++k) {
      taught = taught || learnt[k];
      text += clauses[k].candidates[k < chosen.size() ? chosen[k] : 0];
    }
    at = end;
    if (!taught) continue;
    // What the models say of the engine's text is no doubt of the learnt one; where they agree
    // on it, the learnt choice differs from what both prefer.
    ClauseEvidence mine;
    mine.clauses = e.clauses;
    mine.text = std::move(text);
    if (e.compared && !e.models_agree) {
      mine.compared = true;
      mine.models_agree = false;
    } else {
      mine.learnt_over_models = true;
    }
    // The engine's text goes first so that it leads the alternatives offered against the learnt
    // one. This reads e, so it has to happen before e is overwritten.
    std::vector<std::string> others = {e.text};
    others.insert(others.end(), e.alternatives.begin(), e.alternatives.end());
    for (const std::string& other : others) {
      if (other != mine.text && mine.alternatives.size() < kMaxAlternatives)
        add_candidate(mine.alternatives, other);
    }
    e = std::move(mine);
  }
  return found;
}

}  // namespace rozu::host
