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

// The share of the all-at-once log-likelihood in a candidate's score (see MaskedLmScorer), fitted
// with the system converter's weight by tools/neural/fit_rescore.py.
inline constexpr double kSpanShare = 0.375;

// A candidate's log-likelihood under a masked model: the model reads <s>, the last
// kContextCharacters characters of before and the candidate, and </s>. Its pseudo-log-likelihood
// masks each chosen token of the candidate in turn and sums the log-probabilities of the true
// tokens; the all-at-once form masks the chosen tokens together and sums theirs. The score is
// (1 - span_share) * the first + span_share * the second: the one reads each token in its
// neighbours' light, the other asks how well the context alone foretells the whole. Every masked
// row of a call goes through the model in one batch (the all-at-once rows of a candidate as one
// sequence); equal candidates are scored once.
class MaskedLmScorer final : public CandidateScorer {
 public:
  // model must outlive the scorer; span_share in [0, 1].
  MaskedLmScorer(MaskedLm& model, MaskedTokens which, double span_share = kSpanShare)
      : model_(model), which_(which), span_share_(span_share) {}

  std::vector<double> score(std::string_view before,
                            std::span<const std::string> candidates) override;

  // The masked rows scored so far (the model's work, for benchmarks).
  std::size_t rows_scored() const { return rows_scored_; }

 private:
  MaskedLm& model_;
  MaskedTokens which_;
  double span_share_;
  std::size_t rows_scored_ = 0;
};

}  // namespace rozu::host::neural
