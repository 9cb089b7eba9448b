// The conversion engine as the session sees it: a reading in, clauses with ranked candidates out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/conversion/confidence.h"

namespace rozu::host {

// One clause of a conversion: its reading (UTF-8 hiragana) and its candidates, best first.
struct Clause {
  std::string reading;
  std::vector<std::string> candidates;  // never empty
  bool complete = false;                // false: only the leading candidates are known yet

  friend bool operator==(const Clause&, const Clause&) = default;
};

enum class Segmentation {
  kMultiClause,   // the engine splits the reading into clauses
  kSingleClause,  // what is not fixed by the caller is one clause
};

class Converter {
 public:
  virtual ~Converter() = default;

  // Converts `reading` (UTF-8 hiragana). The leading clauses end at `fixed_ends` (offsets in
  // characters, rising); the rest is split as `segmentation` says.
  virtual std::vector<Clause> convert(const std::string& reading,
                                      const std::vector<size_t>& fixed_ends,
                                      Segmentation segmentation) = 0;
  // Completes the candidates of clauses[index] (its first candidate stays first), for clauses
  // that `convert` gave with `segmentation`.
  virtual void complete(std::vector<Clause>& clauses, size_t index, Segmentation segmentation) = 0;
  // A committed choice, to learn from. Engines without learning ignore it.
  virtual void learn(const std::string& reading, const std::string& candidate) {
    (void)reading;
    (void)candidate;
  }
  // The text committed to the document: clauses[i] as its candidate chosen[i]. Engines that
  // read the document convert what follows in its light.
  virtual void commit(const std::vector<Clause>& clauses, const std::vector<size_t>& chosen) {
    (void)clauses;
    (void)chosen;
  }
  // Takes the last commit back out of the document.
  virtual void take_back() {}
  // The evidence on clauses about to be committed (clauses[i] as its candidate chosen[i]), in
  // their order: asked only for a review of the run, just before commit(). Engines that gather
  // none give none.
  virtual std::vector<ClauseEvidence> evidence(const std::vector<Clause>& clauses,
                                               const std::vector<size_t>& chosen) {
    (void)clauses;
    (void)chosen;
    return {};
  }
};

// Appends the hiragana and katakana forms of `reading` to `candidates` where missing.
void add_kana_forms(const std::string& reading, std::vector<std::string>& candidates);
// Appends `candidate` unless it is there already.
void add_candidate(std::vector<std::string>& candidates, const std::string& candidate);

}  // namespace rozu::host
