/*
 * Builds a candidate scorer from a model's name or folder by finding the files, setting the math
 * threads, opening the model and wrapping both model and scorer in one object. The first step that
 * fails ends the work with null, its reason already in `why`.
 */
#include "host/neural/model_scorer.h"

#include <filesystem>
#include <utility>

#include "host/neural/masked_lm.h"
#include "host/neural/math_threads.h"
#include "host/neural/model_files.h"

namespace rozu::host::neural {
namespace {

// The masked model and its scorer in one.
class OwnedMaskedLmScorer final : public CandidateScorer {
 public:
  // `model` must not be null, as it is dereferenced here.
  explicit OwnedMaskedLmScorer(std::unique_ptr<MaskedLm> model)
      : model_(std::move(model)), scorer_(*model_, MaskedTokens::kDiffering) {}
  std::vector<double> score(std::string_view before,
                            std::span<const std::string> candidates) override {
    return scorer_.score(before, candidates);
  }

 private:
  // Declared before scorer_ because members are built in this order and destroyed in reverse:
  // scorer_ is made from *model_, and the model outlives it.
  std::unique_ptr<MaskedLm> model_;
  MaskedLmScorer scorer_;
};

}  // namespace

std::unique_ptr<CandidateScorer> open_model_scorer(const std::string& model, int threads,
                                                   std::string* why) {
  std::optional<ModelFiles> files = find_model_files(model, why);
  if (!files) return nullptr;
  set_math_threads(threads);
  std::unique_ptr<MaskedLm> lm = MaskedLm::open(*files, why);
  if (lm == nullptr) return nullptr;
  return std::make_unique<OwnedMaskedLmScorer>(std::move(lm));
}

}  // namespace rozu::host::neural
