#include "host/neural/candidate_scorer.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "host/neural/masked_lm.h"
#include "host/text/utf8.h"

namespace rozu::host::neural {
namespace {

// One candidate as the model reads it: <s> tokens </s>, and which tokens hold candidate text.
struct Sequence {
  std::vector<std::int32_t> ids;
  std::vector<bool> owned;
};

Sequence sequence_of(const MaskedLm& model, std::string_view before, std::string_view candidate) {
  std::string text(before);
  text += candidate;
  auto tokens = model.tokenizer().encode(text);
  // A text longer than the model's positions loses context first, then the candidate's end.
  const std::size_t room = model.shape().max_tokens() - 2;
  while (tokens.size() > room) {
    if (tokens.front().end <= before.size()) {
      tokens.erase(tokens.begin());
    } else {
      tokens.pop_back();
    }
  }
  Sequence s;
  s.ids.reserve(tokens.size() + 2);
  s.ids.push_back(Tokenizer::kBos);
  s.owned.push_back(false);
  for (const auto& token : tokens) {
    s.ids.push_back(token.id);
    // A token holds candidate text when it ends past the context; the word-start mark that
    // sentencepiece puts before a text (no bytes of its own) goes with what follows it.
    s.owned.push_back(token.end > before.size() ||
                      (token.begin == token.end && token.begin >= before.size()));
  }
  s.ids.push_back(Tokenizer::kEos);
  s.owned.push_back(false);
  return s;
}

// The positions [first, end) of each sequence that its tokens may be masked in: all of them, or
// those between the tokens every sequence shares at its beginning and at its end.
std::pair<std::size_t, std::size_t> common_ends(const std::vector<Sequence>& all) {
  std::size_t shortest = all.front().ids.size();
  for (const auto& s : all) shortest = std::min(shortest, s.ids.size());
  const auto& first = all.front().ids;
  std::size_t prefix = 0;
  while (prefix < shortest && std::all_of(all.begin(), all.end(), [&](const Sequence& s) {
           return s.ids[prefix] == first[prefix];
         })) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < shortest - prefix && std::all_of(all.begin(), all.end(), [&](const Sequence& s) {
           return s.ids[s.ids.size() - 1 - suffix] == first[first.size() - 1 - suffix];
         })) {
    ++suffix;
  }
  return {prefix, suffix};
}

}  // namespace

std::vector<double> MaskedLmScorer::score(std::string_view before,
                                          std::span<const std::string> candidates) {
  std::vector<double> scores(candidates.size(), 0.0);
  if (candidates.empty()) return scores;
  before = utf8_tail(before, kContextCharacters);
  // Equal candidates are read once: first[i] is the first candidate equal to candidate i.
  std::vector<std::size_t> first(candidates.size());
  std::vector<std::size_t> distinct;
  std::vector<Sequence> sequences;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::size_t j = 0;
    while (j < i && candidates[j] != candidates[i]) ++j;
    first[i] = j;
    if (j == i) {
      distinct.push_back(i);
      sequences.push_back(sequence_of(model_, before, candidates[i]));
    }
  }
  std::size_t prefix = 0, suffix = 0;
  if (which_ == MaskedTokens::kDiffering) std::tie(prefix, suffix) = common_ends(sequences);

  // The positions each sequence's tokens are masked at.
  std::vector<std::vector<std::size_t>> masked(sequences.size());
  for (std::size_t n = 0; n < sequences.size(); ++n) {
    const auto& s = sequences[n];
    for (std::size_t p = prefix; p + suffix < s.ids.size(); ++p) {
      if (s.owned[p]) masked[n].push_back(p);
    }
  }
  // Every masked row, laid one after another in one buffer of ids.
  std::vector<std::size_t> owner, starts, lengths;  // each row's candidate and where its ids lie
  std::vector<std::int32_t> ids, truths;
  std::vector<std::size_t> targets;
  for (std::size_t n = 0; n < sequences.size(); ++n) {
    const auto& s = sequences[n];
    for (const std::size_t p : masked[n]) {
      owner.push_back(distinct[n]);
      starts.push_back(ids.size());
      lengths.push_back(s.ids.size());
      targets.push_back(p);
      truths.push_back(s.ids[p]);
      ids.insert(ids.end(), s.ids.begin(), s.ids.end());
      ids[starts.back() + p] = model_.tokenizer().mask_id();
    }
  }
  // Each sequence once more with all those tokens masked together, one row a token over the same
  // ids, where there is more than one. The model reads equal rows once (two candidates that differ
  // only in the masked token make the same row).
  const std::size_t token_rows = owner.size();
  if (span_share_ > 0) {
    for (std::size_t n = 0; n < sequences.size(); ++n) {
      const auto& s = sequences[n];
      if (masked[n].size() < 2) continue;
      const std::size_t start = ids.size();
      ids.insert(ids.end(), s.ids.begin(), s.ids.end());
      for (const std::size_t p : masked[n]) ids[start + p] = model_.tokenizer().mask_id();
      for (const std::size_t p : masked[n]) {
        owner.push_back(distinct[n]);
        starts.push_back(start);
        lengths.push_back(s.ids.size());
        targets.push_back(p);
        truths.push_back(s.ids[p]);
      }
    }
  }
  std::vector<MaskedRow> rows;
  rows.reserve(owner.size());
  for (std::size_t r = 0; r < owner.size(); ++r) {
    rows.push_back({std::span<const std::int32_t>(ids).subspan(starts[r], lengths[r]), targets[r]});
  }
  rows_scored_ += rows.size();
  const auto log_probs = model_.log_probs(rows, truths);
  // The tokens one by one, and all together: a candidate with one token has the same score both
  // ways.
  std::vector<double> one_by_one(candidates.size(), 0.0), together(candidates.size(), 0.0);
  std::vector<bool> spanned(candidates.size(), false);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r < token_rows) {
      one_by_one[owner[r]] += log_probs[r];
    } else {
      together[owner[r]] += log_probs[r];
      spanned[owner[r]] = true;
    }
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const double all = spanned[i] ? together[i] : one_by_one[i];
    scores[i] = (1 - span_share_) * one_by_one[i] + span_share_ * all;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) scores[i] = scores[first[i]];
  return scores;
}

}  // namespace rozu::host::neural
