// The system converter: our own decoder (host/decoder) over libkkc-data's word trigram model
// and our own reader of SKK-JISYO.L, behind the candidate logic the system converters share,
// and, when its data set is there, the second model of Mozc's dictionary and connection costs
// (host/mozc): then one search over both (host/search) converts. With the trigram alone its
// first candidates are libkkc's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "host/decoder/skk_dictionary.h"
#include "host/conversion/clause_converter.h"
#include "host/conversion/engine_kind.h"
#include "host/conversion/model_rescorer.h"
#include "host/mozc/lattice_decoder.h"
#include "host/mozc/mozc_model.h"
#include "host/search/joint_search.h"

namespace rozu::host {

struct EngineOptions {
  decoder::ModelOptions model;
  EngineKind kind = EngineKind::kCombined;
  mozc::MozcOptions second;  // its data file and cache folder
  // When set, told of both models' index builds (in place of model.notice and second.notice),
  // and finished() once create() is done, whatever its outcome.
  decoder::IndexNotice* notice = nullptr;
  // The joint search's weights (the tuning of the weights tries others).
  search::Features weights = search::kWeights;
  // When set (with the second model), a language model's second opinion orders the search's
  // best paths where the search is unsure (model_rescorer.h).
  std::shared_ptr<neural::CandidateScorer> scorer;
  RescoreOptions rescore;
};

class DecoderConverter : public ClauseConverter {
 public:
  // Opens the model (its derived index from the cache folder, built there when missing or
  // stale) and the dictionary; null with the reason in *why when either cannot load. For the
  // combined engine it opens the second model too: when that cannot be read the converter goes
  // on with the trigram alone, and *warning says why (nothing when the data set is simply not
  // installed at its default place).
  static std::unique_ptr<DecoderConverter> create(const EngineOptions& options, std::string* why,
                                                  std::string* warning = nullptr);
  // The trigram alone over the model of `options`.
  static std::unique_ptr<DecoderConverter> create(const decoder::ModelOptions& options,
                                                  std::string* why);
  // The default engine.
  static std::unique_ptr<DecoderConverter> create(std::string* why) {
    return create(EngineOptions{}, why);
  }

  const decoder::LanguageModel& model() const { return *model_; }
  // Whether the second model takes part.
  bool combined() const { return joint_ != nullptr; }

  // The joint search, or null without the second model (the tuning of its weights reads its
  // paths; it gives the weights through EngineOptions).
  search::JointSearch* joint() { return joint_.get(); }

 protected:
  std::vector<decoder::Path> decode(const std::string& reading, int nbest,
                                    const std::vector<int>& constraint,
                                    const DocumentContext& context) override;
  // The second model's words for `reading` (with the combined engine), then SKK-JISYO.L's.
  std::vector<std::string> dictionary_words(const std::string& reading) override;
  void committed(const decoder::Path& words) override;
  // The evidence on a commit (path_evidence.h): the trigram's own best path and the second
  // model's own best path for its reading set beside it (without the second model, the
  // trigram's n-best), each other text scored as the commit with it by the joint search.
  std::vector<ClauseEvidence> gather_evidence(const CommittedText& commit) override;

 private:
  DecoderConverter(std::unique_ptr<decoder::LanguageModel> model,
                   std::unique_ptr<decoder::SkkDictionary> dictionary,
                   std::unique_ptr<mozc::MozcModel> second, const search::Features& weights);
  // The trigram's context for a conversion after `context`.
  decoder::DecodeContext decode_context(const DocumentContext& context) const;

  std::unique_ptr<decoder::LanguageModel> model_;
  std::unique_ptr<decoder::SkkDictionary> dictionary_;
  std::unique_ptr<mozc::MozcModel> second_;
  decoder::Decoder decoder_;
  std::unique_ptr<search::JointSearch> joint_;
  std::shared_ptr<neural::CandidateScorer> scorer_;
  std::unique_ptr<ModelRescorer> rescorer_;  // with a scorer and the second model
  // The second model alone, for the evidence of a review (made when first asked).
  std::unique_ptr<mozc::LatticeDecoder> second_decoder_;
  // The score of a text the joint search cannot spell.
  static constexpr double kUnscored = 1e9;
};

}  // namespace rozu::host
