/*
 * Weighs the trigram's best path for a reading against the second model's, on one scale where
 * lower is better. choose(), second_opinion() and cost() first ask start_id() which connection id
 * the second model should start from, so all three judge a reading in the same context. Only
 * choose() records endings, through remember_ending(), and start_id() reads them back once the
 * chosen words have become context. cost() must keep the same formula as choose(), or its scores
 * could not be set beside that choice.
 */
#include "host/ime/model_combination.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/decoder/word_score.h"

namespace rozu::host {

ModelCombination::ModelCombination(const decoder::LanguageModel& trigram,
                                   const mozc::MozcModel& second, CombinationWeights weights)
    : trigram_(trigram), second_(second), weights_(weights), lattice_(second) {}

std::uint16_t ModelCombination::start_id(const DocumentContext& context) const {
  if (context.words.empty()) return mozc::kSentenceBoundaryId;
  const decoder::Segment& last = context.words.back();
  // Newest first, so when a word was remembered with several ids, the latest one counts. This
  // comes before the dictionary because one surface can have entries with different right ids.
  for (auto it = endings_.rbegin(); it != endings_.rend(); ++it) {
    if (it->word == last) return it->rid;
  }
  const mozc::MozcModel::Entries entries = second_.lookup(last.input);
  for (const mozc::Entry& e : entries.all) {
    if (second_.usable(e) && second_.surface(e) == last.output) return e.rid;
  }
  // The reading is there but not with this surface: the first usable entry stands in, whatever its
  // surface.
  for (const mozc::Entry& e : entries.all) {
    if (second_.usable(e)) return e.rid;
  }
  return mozc::kSentenceBoundaryId;
}

std::vector<std::string> ModelCombination::words(const std::string& reading) const {
  std::vector<const mozc::Entry*> entries;
  for (const mozc::Entry& e : second_.lookup(reading).all) {
    if (second_.usable(e)) entries.push_back(&e);
  }
  // Sorting before the duplicates are dropped means a surface keeps the place of its cheapest
  // entry; stable, so equal costs stay in lookup order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const mozc::Entry* a, const mozc::Entry* b) { return a->cost < b->cost; });
  std::vector<std::string> out;
  for (const mozc::Entry* e : entries) {
    std::string surface(second_.surface(*e));
    if (!surface.empty() && std::find(out.begin(), out.end(), surface) == out.end())
      out.push_back(std::move(surface));
  }
  return out;
}

void ModelCombination::remember_ending(const decoder::Path& path, std::uint16_t rid) {
  if (path.empty()) return;
  constexpr std::size_t kKept = 16;
  // The oldest goes first. The same word may be held more than once, which start_id() settles by
  // searching from the back.
  if (endings_.size() == kKept) endings_.erase(endings_.begin());
  endings_.push_back({path.back(), rid});
}

decoder::Path ModelCombination::choose(const std::string& reading, decoder::Path trigram_best,
                                       double trigram_score, const DocumentContext& context,
                                       const decoder::DecodeContext& before) {
  const std::uint16_t start = start_id(context);
  const bool to_eos = context.ends_sentence;
  const mozc::MozcPath second_best = lattice_.best_path(reading, start, to_eos);
  std::string trigram_surface;
  for (const decoder::Segment& s : trigram_best) trigram_surface += s.output;
  const std::uint16_t second_end =
      second_best.segments.empty() ? start : second_best.segments.back().rid;
  // Same text, so there is nothing to score. The trigram's division into words is returned, but
  // the ending id is the second model's own.
  if (second_best.surface() == trigram_surface) {
    remember_ending(trigram_best, second_end);
    return trigram_best;
  }
  const std::optional<mozc::MozcPath> spelling =
      lattice_.best_path_spelling(reading, trigram_surface, start, to_eos);
  // A text the second model cannot spell is charged its best cost plus the penalty: with a best
  // cost of 4000 and the default 5000 that is 9000, or 9.0 in the score.
  const std::int64_t spelled = spelling ? spelling->cost : second_best.cost + weights_.unspellable;
  const double trigram_side =
      -weights_.trigram * trigram_score + static_cast<double>(spelled) / 1000.0;
  // The second model's path as the trigram scores its words (a word it lacks is its unknown
  // word).
  std::vector<std::uint32_t> words;
  decoder::Path second_path;
  for (const mozc::MozcSegment& s : second_best.segments) {
    words.push_back(trigram_.find_word(s.reading, s.surface).value_or(decoder::kUnknownWord));
    second_path.push_back({s.reading, s.surface});
  }
  const double second_side = -weights_.trigram * decoder::score_words(trigram_, words, before) +
                             static_cast<double>(second_best.cost) / 1000.0;
  // With the default weight, a trigram score of -10 and a spelling cost of 6000 give 8 + 6 = 14; a
  // second path at -12 and 4000 gives 9.6 + 4 = 13.6 and wins. A tie keeps the trigram's path.
  if (second_side < trigram_side) {
    remember_ending(second_path, second_end);
    return second_path;
  }
  // Without a spelling there is no right id to remember, and start_id() will have to look the last
  // word up.
  if (spelling && !spelling->segments.empty())
    remember_ending(trigram_best, spelling->segments.back().rid);
  return trigram_best;
}

ModelCombination::SecondOpinion ModelCombination::second_opinion(const std::string& reading,
                                                                const DocumentContext& context,
                                                                std::size_t limit) {
  const std::uint16_t start = start_id(context);
  const mozc::MozcPath best = lattice_.best_path(reading, start, context.ends_sentence);
  SecondOpinion opinion;
  for (std::size_t i = 0; i < best.segments.size(); ++i) {
    opinion.path.push_back({best.segments[i].reading, best.segments[i].surface});
    // A list is added for each word even if it stays empty, so others[i] always belongs to
    // path[i].
    std::vector<std::string>& others = opinion.others.emplace_back();
    for (const mozc::MozcSegment& s :
         lattice_.alternatives(best, i, limit, start, context.ends_sentence)) {
      others.push_back(s.surface);
    }
  }
  return opinion;
}

double ModelCombination::cost(const std::string& reading, const decoder::Path& path,
                              const DocumentContext& context, const decoder::DecodeContext& before) {
  std::vector<std::uint32_t> words;
  std::string surface;
  for (const decoder::Segment& s : path) {
    words.push_back(trigram_.find_word(s.input, s.output).value_or(decoder::kUnknownWord));
    surface += s.output;
  }
  const std::uint16_t start = start_id(context);
  // Only the joined surface is priced here, so the second model may divide it into other words
  // than `path` does. The full best path is searched only when the surface cannot be spelled.
  const std::optional<std::int64_t> spelled =
      lattice_.best_cost_of(reading, surface, start, context.ends_sentence);
  const std::int64_t second =
      spelled ? *spelled
              : lattice_.best_path(reading, start, context.ends_sentence).cost + weights_.unspellable;
  return -weights_.trigram * decoder::score_words(trigram_, words, before) +
         static_cast<double>(second) / 1000.0;
}

}  // namespace rozu::host
