// The second model beside the trigram: Mozc's dictionary and connection costs (host/mozc). A
// conversion takes the trigram's best path or the second model's, whichever scores better on
// both: score = -weight * (trigram log10 probability) + (second-model cost) / 1000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "host/ime/clause_converter.h"
#include "host/mozc/lattice_decoder.h"
#include "host/mozc/mozc_model.h"

namespace rozu::host {

struct CombinationWeights {
  // The trigram's log10 probabilities against the second model's costs per 1000.
  double trigram = 0.8;
  // Added to the second model's best cost for a path it cannot spell.
  std::int64_t unspellable = 5000;
};

class ModelCombination {
 public:
  // Both models must outlive it.
  ModelCombination(const decoder::LanguageModel& trigram, const mozc::MozcModel& second,
                   CombinationWeights weights = {});

  // The better of the trigram's best path for `reading` (`trigram_best`, scored
  // `trigram_score`) and the second model's, both after `context` (`before`: its words as the
  // trigram knows them).
  decoder::Path choose(const std::string& reading, decoder::Path trigram_best, double trigram_score,
                       const DocumentContext& context, const decoder::DecodeContext& before);
  // The second model's words for exactly `reading`, cheapest first, each surface once.
  std::vector<std::string> words(const std::string& reading) const;
  // For the evidence on a commit. The second model's best path for `reading` after `context`, as
  // choose() sets it beside the trigram's, with up to `limit` other words of each word's reading,
  // best first in its place.
  struct SecondOpinion {
    decoder::Path path;
    std::vector<std::vector<std::string>> others;  // by word of `path`
  };
  SecondOpinion second_opinion(const std::string& reading, const DocumentContext& context,
                               std::size_t limit);
  // The score choose() weighs a path of `reading` by (lower is better): its words' trigram score
  // (`before`: the context's words as the trigram knows them) and the second model's cost of
  // spelling it.
  double cost(const std::string& reading, const decoder::Path& path, const DocumentContext& context,
              const decoder::DecodeContext& before);

 private:
  // The right id of the last word of the context in the second model (the sentence boundary
  // at a sentence start, or where it lacks the word's reading).
  std::uint16_t start_id(const DocumentContext& context) const;

  // Remembers the right id in which the second model ends `path` (its words as chosen).
  void remember_ending(const decoder::Path& path, std::uint16_t rid);

  const decoder::LanguageModel& trigram_;
  const mozc::MozcModel& second_;
  CombinationWeights weights_;
  mozc::LatticeDecoder lattice_;
  // The last words of the paths chosen lately, with the right id the second model ends them in:
  // what a commit of them leaves as the next conversion's start.
  struct Ending {
    decoder::Segment word;
    std::uint16_t rid;
  };
  std::vector<Ending> endings_;
};

}  // namespace rozu::host
