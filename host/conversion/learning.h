// What the input method learns: for a reading, the candidates committed for it, latest first.
// Kept in a learning file, read at start and written atomically at exit.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/conversion/converter.h"

namespace rozu::host {

class LearningStore {
 public:
  // Reads `path` when it exists; a damaged file is ignored with a warning on standard error.
  // An empty path keeps the learning in memory only.
  explicit LearningStore(std::string path);

  void learn(const std::string& reading, const std::string& candidate);
  // Moves what was learnt for `reading` to the front of `candidates`.
  void rank(const std::string& reading, std::vector<std::string>& candidates) const;
  // Writes the file (atomically: a temporary file renamed over it) when something was learnt.
  // False, with a warning, when it cannot be written.
  bool save() const;

  const std::string& path() const { return path_; }
  bool changed() const { return changed_; }

 private:
  bool load();

  std::string path_;
  std::map<std::string, std::vector<std::string>> entries_;
  bool changed_ = false;
};

// The default learning file: $XDG_DATA_HOME/rozu/learning, else ~/.local/share/rozu/learning;
// empty when neither can be found.
std::string default_learning_path();

// A converter that ranks what was learnt first and learns from commits.
class LearningConverter : public Converter {
 public:
  LearningConverter(Converter& engine, LearningStore& store) : engine_(engine), store_(store) {}

  std::vector<Clause> convert(const std::string& reading, const std::vector<size_t>& fixed_ends,
                              Segmentation segmentation) override;
  void complete(std::vector<Clause>& clauses, size_t index, Segmentation segmentation) override;
  void learn(const std::string& reading, const std::string& candidate) override;
  void commit(const std::vector<Clause>& clauses, const std::vector<size_t>& chosen) override {
    engine_.commit(clauses, chosen);
  }
  void take_back() override { engine_.take_back(); }
  std::vector<ClauseEvidence> evidence(const std::vector<Clause>& clauses,
                                       const std::vector<size_t>& chosen) override {
    return engine_.evidence(clauses, chosen);
  }

 private:
  Converter& engine_;
  LearningStore& store_;
};

}  // namespace rozu::host
