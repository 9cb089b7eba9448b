#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host::neural {

class MaskedLm;

// A language model's judgement of the candidates of one conversion point: each candidate's
// log-likelihood given the committed text before it. A masked model gives a pseudo-log-likelihood;
// a causal one would give the log-probability of the candidate's tokens.
class CandidateScorer {
 public:
  virtual ~CandidateScorer() = default;

  // One score per candidate (higher is likelier); before and the candidates are UTF-8.
  virtual std::vector<double> score(std::string_view before,
                                    std::span<const std::string> candidates) = 0;
};

// Which tokens of a candidate a masked model predicts.
enum class MaskedTokens {
  kAll,        // every token that holds a character of the candidate
  kDiffering,  // only those between the candidates' common first and last tokens
};

// The characters of committed text a masked model sees before a candidate.
inline constexpr std::size_t kContextCharacters = 40;

// The pseudo-log-likelihood of each candidate under a masked model: the model reads <s>, the last
// kContextCharacters characters of before and the candidate, and </s>; each chosen token of the
// candidate is masked in turn and the log-probabilities of the true tokens are summed. Every
// masked row of a call goes through the model in one batch; equal candidates are scored once.
class MaskedLmScorer final : public CandidateScorer {
 public:
  // model must outlive the scorer.
  MaskedLmScorer(MaskedLm& model, MaskedTokens which) : model_(model), which_(which) {}

  std::vector<double> score(std::string_view before,
                            std::span<const std::string> candidates) override;

  // The masked rows scored so far (the model's work, for benchmarks).
  std::size_t rows_scored() const { return rows_scored_; }

 private:
  MaskedLm& model_;
  MaskedTokens which_;
  std::size_t rows_scored_ = 0;
};

}  // namespace rozu::host::neural
