// What the input method learns: for a reading, the candidates committed for it, latest first.
// Kept in a learning file (host/conversion/learning_file.h), read at start and written at exit.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/conversion/converter.h"
#include "host/conversion/learning_file.h"

namespace rozu::host {

class LearningStore {
 public:
  // Reads `path` when it exists. A damaged learning file gives its sound entries, with a warning
  // on standard error; a file that is not a learning file (or cannot be read) gives none, with a
  // warning, and is never written. An empty path keeps the learning in memory only.
  explicit LearningStore(std::string path);

  void learn(const std::string& reading, const std::string& candidate);
  // Moves what was learnt for `reading` to the front of `candidates`.
  void rank(const std::string& reading, std::vector<std::string>& candidates) const;
  // What is learnt for `reading`, latest first (empty: nothing), and its putting back.
  std::vector<std::string> learnt(const std::string& reading) const;
  void restore(const std::string& reading, std::vector<std::string> learnt);

  // Writes the file when this run changed what is learnt: under the file's lock, the file as it
  // is now is read again and this run's changes are laid over its entries, so that runs sharing
  // it keep each other's; then it is replaced at once. A damaged file is first kept beside it,
  // whole, with a message that says where. False, with a warning, when it cannot be written or
  // is not a learning file.
  bool save();

  const std::string& path() const { return path_; }
  // Whether what is learnt differs from what the file held when it was read.
  bool changed() const { return entries_ != loaded_; }

 private:
  // Keeps `bytes`, a damaged file's, beside it under a new name; false when it cannot.
  bool keep_damaged(const std::string& bytes);

  std::string path_;
  LearntEntries entries_;
  LearntEntries loaded_;  // as read from the file, or as last written
  bool refused_ = false;  // not a learning file: never written
};

// The default learning file: $XDG_DATA_HOME/rozu/learning, else ~/.local/share/rozu/learning;
// empty when neither can be found.
std::string default_learning_path();

// A converter that ranks what was learnt first and learns from commits. A commit taken back
// takes back what it taught. In the evidence for a review, a clause that a learnt choice put
// first is judged as the engine's own first candidate would be, so that it casts no doubt on the
// clauses around it, and it says itself when the models prefer another text.
class LearningConverter : public Converter {
 public:
  LearningConverter(Converter& engine, LearningStore& store) : engine_(engine), store_(store) {}

  std::vector<Clause> convert(const std::string& reading, const std::vector<size_t>& fixed_ends,
                              Segmentation segmentation) override;
  void complete(std::vector<Clause>& clauses, size_t index, Segmentation segmentation) override;
  void learn(const std::string& reading, const std::string& candidate) override;
  void commit(const std::vector<Clause>& clauses, const std::vector<size_t>& chosen) override;
  void take_back() override;
  std::vector<ClauseEvidence> evidence(const std::vector<Clause>& clauses,
                                       const std::vector<size_t>& chosen) override;

 private:
  Converter& engine_;
  LearningStore& store_;
  // What was learnt for each reading before the commit being made, and before the last commit.
  std::map<std::string, std::vector<std::string>> taught_;
  std::map<std::string, std::vector<std::string>> last_taught_;
  // The reading and the engine's own first candidate of each clause of the last conversion, and
  // of the conversion last committed (as a take-back reopens it).
  std::vector<std::pair<std::string, std::string>> engine_first_;
  std::vector<std::pair<std::string, std::string>> committed_first_;
};

}  // namespace rozu::host
