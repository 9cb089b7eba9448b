/*
 * Finds the cheapest ways to write a hiragana reading as words, where a lower weighted sum of both
 * models' costs is better. A search builds the lattice, marks its recently committed words, drops
 * nodes by a forward and backward pass on estimates, then extends hypotheses from left to right
 * with the real trigram context and traces the best ones back into paths with features. Hypotheses
 * name lattice nodes by index, so they can be read only until the lattice is built again, which
 * both a new search and working out a context do. Committed words and the endings of best paths
 * outlive a search and feed later ones.
 */
#include "host/search/joint_search.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "host/text/utf8.h"

namespace rozu::host::search {
namespace {

// The cost of a node that no way reaches; adding a finite cost leaves it infinite, so it needs no
// flag of its own.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A search adds at most two endings, so one stays through at least seven later searches.
constexpr std::size_t kKeptEndings = 16;
// Words of the document kept for kRecent.
constexpr std::size_t kRecentWords = 256;

// A word hash's bit in JointSearch::recent_bits_[hash >> 58].
std::uint64_t recent_bit(std::uint64_t hash) { return std::uint64_t{1} << (hash >> 52 & 63); }


}  // namespace

// The lattice holds references to both models, so they must outlive this object.
JointSearch::JointSearch(const decoder::LanguageModel& trigram, const mozc::MozcModel& second,
                         const Features& weights, SearchOptions options)
    : trigram_(trigram),
      second_(second),
      weights_(weights),
      options_(options),
      lattice_(trigram, second) {}

// Keeps the hashes twice: recent_words_ in order of commit, to know the oldest, and recent_sorted_
// for binary search. Both must hold the same hashes, each once.
void JointSearch::note_commit(std::span<const decoder::Segment> words) {
  // Takes the hash by value: a reference to recent_words_.front() would change while the erase
  // moves the elements.
  auto forget = [this](std::uint64_t h) {
    std::erase(recent_words_, h);
    const auto at = std::lower_bound(recent_sorted_.begin(), recent_sorted_.end(), h);
    if (at != recent_sorted_.end() && *at == h) recent_sorted_.erase(at);
  };
  bool noted = false;
  for (const decoder::Segment& w : words) {
    // Skipped here as mark_recent skips hiragana nodes, so such words would only push out useful
    // ones.
    if (all_hiragana(w.output)) continue;
    const std::uint64_t h = word_hash(text_hash(w.input), text_hash(w.output));
    // Forgetting the word first moves a repeat to the newest place, and keeps it from pushing out
    // the oldest word when the list is full.
    forget(h);
    if (recent_words_.size() == kRecentWords) forget(recent_words_.front());
    recent_words_.push_back(h);
    recent_sorted_.insert(std::lower_bound(recent_sorted_.begin(), recent_sorted_.end(), h), h);
    noted = true;
  }
  if (!noted) return;
  // Several hashes can share a bit, so a forgotten word's bit can't just be cleared; the table is
  // made anew from the words left. A hash of 0x0830000000000000 sets bit 3 of element 2: its top
  // six bits are 2 and the next six are 3.
  recent_bits_.fill(0);
  for (std::uint64_t h : recent_words_) recent_bits_[h >> 58] |= recent_bit(h);
}

// Fills recent_ with 1 for each node whose word was committed lately and 0 for the rest, by node
// index. It must run after the lattice is built and before the nodes' own scores are summed.
void JointSearch::mark_recent() {
  const auto& nodes = lattice_.nodes();
  recent_.assign(nodes.size(), 0);
  if (recent_sorted_.empty()) return;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const LatticeNode& n = nodes[k];
    // The bit table turns most other words away cheaply; a set bit may come from another hash, so
    // the sorted list decides.
    if (n.hiragana || (recent_bits_[n.word_hash >> 58] & recent_bit(n.word_hash)) == 0) continue;
    recent_[k] = std::binary_search(recent_sorted_.begin(), recent_sorted_.end(), n.word_hash);
  }
}

// Returns the log probability of `word` after the given state and moves the state on to that word.
// Callers subtract the result to get a cost. `context` is the bigram of before_last and last, or
// kNoBigram; `unseen` tells whether the model lacks the bigram of last and `word`, even where a
// longer match gave the score.
double JointSearch::trigram_step(std::uint32_t& before_last, std::uint32_t& last,
                                 decoder::BigramId& context, std::uint32_t word,
                                 bool* unseen) const {
  // The same step is taken for many hypotheses of a search: kept by its state and word.
  const std::size_t slot = (std::size_t{context} * 0x9E3779B1u ^ std::size_t{last} * 0x85EBCA77u ^
                            std::size_t{word} * 0xC2B2AE3Du) % kStepMemoSize;
  // Different steps can fall into one slot, so the whole key is compared, and a step that differs
  // overwrites the old one.
  StepMemo& memo = step_memo_[slot];
  if (!(memo.context == context && memo.last == last && memo.word == word)) {
    memo = {context, last, word, trigram_.find_bigram(last, word), 0.0};
    double cost = 0.0;
    // The longest known sequence wins. Without the trigram, the context's backoff is added to the
    // bigram's score, or to the last word's backoff and the unigram: a backoff of -0.3 and a
    // bigram of -1.2 give -1.5.
    if (context != decoder::kNoBigram && trigram_.find_trigram(context, word, cost)) {
      memo.score = cost;
    } else {
      if (context != decoder::kNoBigram) memo.score += trigram_.bigram_backoff(context);
      memo.score += memo.next != decoder::kNoBigram
                        ? trigram_.bigram_cost(memo.next)
                        : trigram_.unigram_backoff(last) + trigram_.unigram_cost(word);
    }
  }
  const double score = memo.score;
  const decoder::BigramId next = memo.next;
  *unseen = next == decoder::kNoBigram;
  // before_last has to take the old last word before that is replaced.
  before_last = last;
  last = word;
  context = next;
  return score;
}

// Marks in kept_ the nodes worth expanding. The trigram cost is estimated by unigrams, so that a
// node's cost doesn't depend on the words before it and one pass each way finds the cheapest whole
// path through every node.
void JointSearch::prune(const SearchContext& context, double margin) {
  const auto& nodes = lattice_.nodes();
  const int length = lattice_.length();
  const double second_weight = weights_[kSecondLinks] / 1000.0;
  const std::size_t count = nodes.size();
  Scratch& w = scratch_;
  std::vector<double>& estimate = w.estimate;
  estimate.resize(count);
  for (std::size_t k = 0; k < count; ++k)
    estimate[k] = own_score_[k] + weights_[kTrigramCost] * nodes[k].unigram;
  // Nodes by the character they end at.
  std::vector<std::vector<int>>& ending = w.ending;
  // Only grows, so the inner lists keep their memory between searches; places past this reading's
  // length may hold old nodes and aren't read.
  if (ending.size() < static_cast<std::size_t>(length) + 1) ending.resize(static_cast<std::size_t>(length) + 1);
  for (int i = 0; i <= length; ++i) ending[static_cast<std::size_t>(i)].clear();
  for (std::size_t k = 0; k < count; ++k)
    ending[static_cast<std::size_t>(nodes[k].end)].push_back(static_cast<int>(k));
  std::vector<double>& forward = w.forward;
  std::vector<double>& backward = w.backward;
  // forward[k] is the cheapest way from the start up to and including node k; backward[k] is the
  // cheapest way on from its end, without k itself. Their sum therefore counts k once.
  forward.assign(count, kInfinity);
  backward.assign(count, kInfinity);
  // The connection costs are never negative: with a weight that is not either, a way in (or
  // out) costs at least what it brings, so that the ways tried cheapest first can stop at the
  // first that brings no less than the best found.
  const bool rising = second_weight >= 0.0;
  auto cheapest_first = [rising](std::vector<std::pair<std::uint16_t, double>>& ways) {
    if (rising)
      std::sort(ways.begin(), ways.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; });
  };
  std::vector<int>& slot = w.slot;  // by id: its place in arrivals or departures, or -1
  // A way is keyed by its id; a way from a number with kNumberCounter, as into a counter, by
  // its id + id_count.
  const std::uint32_t ids = second_.id_count();
  // Otherwise the table is taken as all -1, which holds because each user clears the entries it
  // set through forget_ways.
  if (slot.size() != 2 * ids) slot.assign(2 * ids, -1);
  const double number_counter = weights_[kNumberCounter];
  const std::uint16_t counter = second_.counter_id();
  auto add_way = [&slot](std::vector<std::pair<std::uint16_t, double>>& ways, std::uint16_t id,
                         double cost) {
    // Keeps one way for each id, the cheapest, so that the loops over connections run over ids and
    // not over nodes.
    int& at = slot[id];
    if (at < 0) {
      at = static_cast<int>(ways.size());
      ways.emplace_back(id, cost);
    } else {
      ways[static_cast<std::size_t>(at)].second =
          std::min(ways[static_cast<std::size_t>(at)].second, cost);
    }
  };
  auto forget_ways = [&slot](const std::vector<std::pair<std::uint16_t, double>>& ways) {
    for (const auto& way : ways) slot[way.first] = -1;
  };
  // Forward: the best arrivals at each boundary by right id, then each node from them.
  auto& arrivals = w.arrivals;
  // Nodes that end at i begin before it, so their forward costs are final by now.
  for (int i = 0; i < length; ++i) {
    arrivals.clear();
    if (i == 0) {
      arrivals.emplace_back(context.second_rid, 0.0);
    } else {
      for (int k : ending[static_cast<std::size_t>(i)]) {
        const double f = forward[static_cast<std::size_t>(k)];
        if (f == kInfinity) continue;
        const LatticeNode& m = nodes[static_cast<std::size_t>(k)];
        add_way(arrivals, m.rid, f);
        // The number's term is put into the cost of a second way, so the early stop below still
        // holds. With 2000 ids, a three-character number of right id 5 gives way 5 at f and way
        // 2005 at f plus three times the weight. Shifted ids must fit in 16 bits.
        if (m.number && number_counter != 0.0)
          add_way(arrivals, static_cast<std::uint16_t>(m.rid + ids),
                  f + number_counter * (m.end - m.begin));
      }
      // The places in slot are wrong once the ways are sorted, and the next boundary needs a clear
      // table.
      forget_ways(arrivals);
    }
    if (arrivals.empty()) continue;
    cheapest_first(arrivals);
    std::uint16_t last_lid = 0;
    double last_best = kInfinity;
    for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
      const LatticeNode& n = nodes[static_cast<std::size_t>(k)];
      double best = last_best;
      // Nodes at one begin are ordered by left id, so a run with the same id shares one result.
      // The test for the first node is needed because last_lid starts at 0, which may be a real
      // id.
      if (k == lattice_.first(i) || n.lid != last_lid) {
        best = kInfinity;
        // Into a counter, the ways from numbers with kNumberCounter (keyed apart) count too.
        const bool into_counter = n.lid == counter;
        for (const auto& [key, f] : arrivals) {
          // With a best of 7.2 so far, a way that already costs 7.5 can't win, nor can those after
          // it.
          if (rising && f >= best) break;
          if (key >= ids && !into_counter) continue;
          const auto rid = static_cast<std::uint16_t>(key >= ids ? key - ids : key);
          best = std::min(best, f + second_weight * second_.connection_cost(rid, n.lid));
        }
        last_lid = n.lid;
        last_best = best;
      }
      forward[static_cast<std::size_t>(k)] = best + estimate[static_cast<std::size_t>(k)];
    }
  }
  // Backward: from each node to the reading's end.
  auto& departures = w.departures;
  // Runs from the end, since the nodes that begin at i end later and must have their backward
  // costs first.
  for (int i = length; i > 0; --i) {
    departures.clear();
    if (i < length) {
      for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
        const double b = backward[static_cast<std::size_t>(k)];
        if (b == kInfinity) continue;
        add_way(departures, nodes[static_cast<std::size_t>(k)].lid,
                b + estimate[static_cast<std::size_t>(k)]);
      }
      // The same table serves right ids next, so the left ids must be cleared from it before.
      forget_ways(departures);
      if (departures.empty()) continue;
      cheapest_first(departures);
    }
    // Each right id's way on, once.
    rid_best_.clear();
    for (int k : ending[static_cast<std::size_t>(i)]) {
      const LatticeNode& n = nodes[static_cast<std::size_t>(k)];
      int& at = slot[n.rid];
      double best = kInfinity;
      if (at >= 0) {
        best = rid_best_[static_cast<std::size_t>(at)].second;
      } else {
        // At the reading's end there is only the connection into the sentence boundary, and
        // nothing to pay where the sentence goes on.
        if (i == length) {
          best = context.trigram.ends_sentence
                     ? second_weight * second_.connection_cost(n.rid, mozc::kSentenceBoundaryId)
                     : 0.0;
        } else {
          for (const auto& [lid, b] : departures) {
            if (rising && b >= best) break;
            best = std::min(best, b + second_weight * second_.connection_cost(n.rid, lid));
          }
        }
        at = static_cast<int>(rid_best_.size());
        rid_best_.emplace_back(n.rid, best);
      }
      // A number on into a counter, with kNumberCounter.
      if (n.number && number_counter != 0.0 && i < length) {
        // This term depends on the node's length, so it is worked out for each node and kept out
        // of rid_best_, which nodes of the same right id share.
        for (const auto& [lid, b] : departures) {
          if (lid == counter)
            best = std::min(best, b + second_weight * second_.connection_cost(n.rid, lid) +
                                      number_counter * (n.end - n.begin));
        }
      }
      backward[static_cast<std::size_t>(k)] = best;
    }
    forget_ways(rid_best_);
  }
  // The estimated cost of the best whole path, against which the margin is measured.
  double best = kInfinity;
  for (std::size_t k = 0; k < count; ++k) best = std::min(best, forward[k] + backward[k]);
  kept_.assign(count, 0);
  auto& starting = w.starting;
  for (int i = 0; i < length; ++i) {
    starting.clear();
    for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
      // With forward 4 and backward 6 a node costs 10, and stays if the best is 9 and the margin
      // 2. Nodes that can't be reached, or lead nowhere, have an infinite sum and drop out.
      const double through = forward[static_cast<std::size_t>(k)] + backward[static_cast<std::size_t>(k)];
      if (through <= best + margin) starting.emplace_back(through, k);
    }
    if (starting.size() > options_.nodes_per_start) {
      // Only the set of the cheapest nodes matters here, not their order, so a full sort isn't
      // needed.
      std::nth_element(starting.begin(),
                       starting.begin() + static_cast<std::ptrdiff_t>(options_.nodes_per_start),
                       starting.end());
      starting.resize(options_.nodes_per_start);
    }
    for (const auto& s : starting) kept_[static_cast<std::size_t>(s.second)] = 1;
  }
}

// Appends the hypothesis that continues `from` with `node`, and puts its index into `into`. The
// trigram state is moved through the node's words one by one, as a node may hold several.
void JointSearch::expand(const Hyp& from, int from_index, int node, std::vector<int>& into) {
  const LatticeNode& n = lattice_.nodes()[static_cast<std::size_t>(node)];
  Hyp h = from;
  double trigram_cost = 0.0;
  int unseen = 0;
  for (std::uint32_t w : lattice_.words(n)) {
    bool u = false;
    trigram_cost -= trigram_step(h.before_last, h.last, h.context, w, &u);
    unseen += u ? 1 : 0;
  }
  // features_of adds up these same terms for a finished path, so a change to one must be made in
  // the other, or scores and features no longer agree.
  h.score = from.score + own_score_[static_cast<std::size_t>(node)] +
            weights_[kTrigramCost] * trigram_cost + weights_[kTrigramUnseen] * unseen +
            weights_[kSecondLinks] / 1000.0 * second_.connection_cost(from.rid, n.lid);
  if (from.node >= 0)
    h.score += weights_[kNumberCounter] *
               number_before_counter(lattice_.nodes()[static_cast<std::size_t>(from.node)], n);
  h.rid = n.rid;
  h.node = node;
  h.prev = from_index;
  // The index is taken before the push. `from` refers into hyps_, which the push may move, so it
  // must not be read afterwards.
  into.push_back(static_cast<int>(hyps_.size()));
  hyps_.push_back(h);
}

// Follows the prev links back to the root, whose node is -1, then turns the segments round into
// reading order.
decoder::Path JointSearch::trace(int hyp) const {
  decoder::Path path;
  for (int k = hyp; k >= 0 && hyps_[static_cast<std::size_t>(k)].node >= 0;
       k = hyps_[static_cast<std::size_t>(k)].prev) {
    const LatticeNode& n = lattice_.nodes()[static_cast<std::size_t>(hyps_[static_cast<std::size_t>(k)].node)];
    path.push_back({std::string(lattice_.reading(n.begin, n.end)), std::string(lattice_.surface(n))});
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// Returns up to nbest paths with different texts, cheapest first, or none for an empty reading. A
// count below 1 still gives one path, since the limit is tested after each path is added.
std::vector<ScoredPath> JointSearch::search(std::string_view reading, int nbest,
                                            std::span<const int> constraint,
                                            const SearchContext& context) {
  lattice_.build(reading, constraint, weights_);
  const int length = lattice_.length();
  if (length == 0) return {};
  const auto& nodes = lattice_.nodes();
  SearchContext start = context;
  // Connection costs are looked up by this id, so one outside the second model's range is replaced
  // by the sentence boundary.
  if (start.second_rid >= second_.id_count()) start.second_rid = mozc::kSentenceBoundaryId;
  mark_recent();
  own_score_.resize(nodes.size());
  for (std::size_t k = 0; k < nodes.size(); ++k)
    own_score_[k] = nodes[k].own_score(weights_) + weights_[kRecent] * recent_[k];
  prune(start, nbest > 1 ? options_.nbest_margin : options_.margin);
  if (spelled_ != nullptr) {
    // Only the nodes of the given segments, with their texts, that a search would keep.
    int at = 0;
    // The segment ends are also the lattice's constraint, so no node begins inside a segment. The
    // test on `at` keeps first(at + 1) within the lattice.
    for (const decoder::Segment& s : *spelled_) {
      const int end = at + static_cast<int>(utf8_length(s.input));
      for (int k = lattice_.first(at); at < length && k < lattice_.first(at + 1); ++k) {
        const LatticeNode& n = nodes[static_cast<std::size_t>(k)];
        kept_[static_cast<std::size_t>(k)] &= n.end == end && lattice_.surface(n) == s.output;
      }
      at = end;
    }
  }

  hyps_.clear();
  if (at_.size() < static_cast<std::size_t>(length) + 1) at_.resize(static_cast<std::size_t>(length) + 1);
  for (std::size_t i = 0; i <= static_cast<std::size_t>(length); ++i) at_[i].clear();
  {
    Hyp h{};
    const bool at_start = context.trigram.last == decoder::DecodeContext::kStart;
    // A context without earlier words starts from the sentence start, with no bigram to look up.
    // This root is always hypothesis 0, where features_of finds the starting state again.
    h.last = at_start ? trigram_.bos() : context.trigram.last;
    h.before_last = at_start || context.trigram.before_last == decoder::DecodeContext::kStart
                        ? trigram_.bos()
                        : context.trigram.before_last;
    h.context = at_start ? decoder::kNoBigram : trigram_.find_bigram(h.before_last, h.last);
    h.rid = start.second_rid;
    h.node = -1;
    h.prev = -1;
    hyps_.push_back(h);
    at_[0].push_back(0);
  }
  const std::size_t beam = nbest > 1 ? options_.nbest_beam : options_.beam;
  const std::size_t per_state = nbest > 1 ? options_.per_state : 1;
  // Cuts the list to the beam, cheapest first, with at most per_state hypotheses in one state. For
  // a single result that is one per state; for more, the others are kept so that different paths
  // can survive.
  auto select = [&](std::vector<int>& list) {
    std::sort(list.begin(), list.end(), [&](int a, int b) {
      return hyps_[static_cast<std::size_t>(a)].score < hyps_[static_cast<std::size_t>(b)].score;
    });
    std::vector<int>& chosen = chosen_;
    chosen.clear();
    for (int k : list) {
      const Hyp& h = hyps_[static_cast<std::size_t>(k)];
      std::size_t same = 0;
      for (int c : chosen) {
        const Hyp& o = hyps_[static_cast<std::size_t>(c)];
        if (o.last == h.last && o.rid == h.rid && o.context == h.context &&
            (h.context == decoder::kNoBigram || o.before_last == h.before_last))
          ++same;
      }
      if (same >= per_state) continue;
      chosen.push_back(k);
      if (chosen.size() == beam) break;
    }
    list.swap(chosen);
  };
  // Every node ends after it begins, so at_[i] is complete when its turn comes and no expansion
  // adds to the list being read.
  for (int i = 0; i < length; ++i) {
    std::vector<int>& here = at_[static_cast<std::size_t>(i)];
    if (here.empty()) continue;
    select(here);
    for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
      if (!kept_[static_cast<std::size_t>(k)]) continue;
      std::vector<int>& into = at_[static_cast<std::size_t>(nodes[static_cast<std::size_t>(k)].end)];
      for (int h : here) expand(hyps_[static_cast<std::size_t>(h)], h, k, into);
    }
  }
  // The ends, closed by the sentence end where the reading ends one.
  std::vector<std::pair<double, int>> ends;
  for (int k : at_[static_cast<std::size_t>(length)]) {
    // A copy, so that the step into the sentence end doesn't change the hypothesis that later ones
    // and features_of read.
    Hyp h = hyps_[static_cast<std::size_t>(k)];
    double score = h.score;
    if (context.trigram.ends_sentence) {
      bool u = false;
      score -= weights_[kTrigramCost] * trigram_step(h.before_last, h.last, h.context,
                                                     trigram_.eos(), &u);
      score += weights_[kTrigramUnseen] * (u ? 1 : 0) +
               weights_[kSecondLinks] / 1000.0 *
                   second_.connection_cost(h.rid, mozc::kSentenceBoundaryId);
    }
    ends.emplace_back(score, k);
  }
  std::sort(ends.begin(), ends.end());
  std::vector<ScoredPath> paths;
  std::vector<std::string> outputs;
  for (const auto& [score, k] : ends) {
    ScoredPath p;
    p.path = trace(k);
    std::string output;
    for (const auto& s : p.path) output += s.output;
    // Different segmentations can spell the same text; the ends are sorted, so the cheapest of
    // them is the one kept.
    if (std::find(outputs.begin(), outputs.end(), output) != outputs.end()) continue;
    outputs.push_back(std::move(output));
    p.score = score;
    p.features = features_of(k, start);
    // A path forced by score_of isn't remembered, as it wasn't the search's own choice.
    if (paths.empty() && spelled_ == nullptr) remember(k);
    paths.push_back(std::move(p));
    if (static_cast<int>(paths.size()) >= nbest) break;
  }
  return paths;
}

// Walks the path again from the root's state and sums each feature without its weight. It needs
// the lattice, hypotheses and recent_ marks of the search that made `hyp`.
Features JointSearch::features_of(int hyp, const SearchContext& context) const {
  std::vector<int> chain;
  for (int k = hyp; k >= 0 && hyps_[static_cast<std::size_t>(k)].node >= 0;
       k = hyps_[static_cast<std::size_t>(k)].prev)
    chain.push_back(hyps_[static_cast<std::size_t>(k)].node);
  std::reverse(chain.begin(), chain.end());
  Features f{};
  const Hyp& start = hyps_.front();
  std::uint32_t before_last = start.before_last;
  std::uint32_t last = start.last;
  decoder::BigramId bigram = start.context;
  std::uint16_t rid = start.rid;
  bool unseen = false;
  const LatticeNode* before = nullptr;
  for (int node : chain) {
    const LatticeNode& n = lattice_.nodes()[static_cast<std::size_t>(node)];
    add_to(f, n.own());
    f[kRecent] += recent_[static_cast<std::size_t>(node)];
    for (std::uint32_t w : lattice_.words(n)) {
      f[kTrigramCost] -= trigram_step(before_last, last, bigram, w, &unseen);
      f[kTrigramUnseen] += unseen ? 1.0 : 0.0;
    }
    f[kSecondLinks] += second_.connection_cost(rid, n.lid) / 1000.0;
    rid = n.rid;
    if (before != nullptr) f[kNumberCounter] += number_before_counter(*before, n);
    before = &n;
  }
  if (context.trigram.ends_sentence) {
    f[kTrigramCost] -= trigram_step(before_last, last, bigram, trigram_.eos(), &unseen);
    f[kTrigramUnseen] += unseen ? 1.0 : 0.0;
    f[kSecondLinks] += second_.connection_cost(rid, mozc::kSentenceBoundaryId) / 1000.0;
  }
  return f;
}

void JointSearch::remember(int hyp) {
  // The last two nodes of the best path, with their words and where the second model ends them.
  int k = hyp;
  for (int taken = 0; taken < 2 && k >= 0 && hyps_[static_cast<std::size_t>(k)].node >= 0;
       ++taken, k = hyps_[static_cast<std::size_t>(k)].prev) {
    const LatticeNode& n = lattice_.nodes()[static_cast<std::size_t>(hyps_[static_cast<std::size_t>(k)].node)];
    Ending e;
    e.segment = {std::string(lattice_.reading(n.begin, n.end)), std::string(lattice_.surface(n))};
    const auto words = lattice_.words(n);
    e.words.assign(words.begin(), words.end());
    e.rid = n.rid;
    // An ending is kept once for each segment: the new words and right id replace the old, and the
    // segment becomes the newest, so it is dropped last.
    std::erase_if(endings_, [&](const Ending& o) { return o.segment == e.segment; });
    if (endings_.size() == kKeptEndings) endings_.erase(endings_.begin());
    endings_.push_back(std::move(e));
  }
}

// Scores one given segmentation by running the search on its nodes alone. Gives nothing for an
// empty path, for segments whose lengths don't add up to the reading, or when pruning has dropped
// a node it needs.
std::optional<double> JointSearch::score_of(std::string_view reading, const decoder::Path& path,
                                           const SearchContext& context) {
  std::vector<int> ends;
  int at = 0;
  // Running ends in characters: segments of 3 and 2 characters give 3 and 5.
  for (const decoder::Segment& s : path) ends.push_back(at += static_cast<int>(utf8_length(s.input)));
  if (path.empty() || ends.back() != static_cast<int>(utf8_length(reading))) return std::nullopt;
  // Set for this one search only; left in place, it would restrict the next search to this path
  // too.
  spelled_ = &path;
  const std::vector<ScoredPath> best = search(reading, 1, ends, context);
  spelled_ = nullptr;
  if (best.empty()) return std::nullopt;
  return best.front().score;
}

// Works out the state of both models after `words` from their last two alone. It may build
// lattice_ for one of those words, which ends the use of the last search's hypotheses.
SearchContext JointSearch::context_after(std::span<const decoder::Segment> words,
                                         bool ends_sentence) {
  SearchContext context;
  context.trigram.ends_sentence = ends_sentence;
  if (words.empty()) return context;
  std::vector<std::uint32_t> ids;
  std::uint16_t rid = mozc::kSentenceBoundaryId;
  const std::size_t from = words.size() > 2 ? words.size() - 2 : 0;
  for (std::size_t i = from; i < words.size(); ++i) {
    const decoder::Segment& s = words[i];
    // A segment that ended an earlier best path takes the words and right id chosen there, without
    // a lattice.
    auto known = std::find_if(endings_.rbegin(), endings_.rend(),
                              [&](const Ending& e) { return e.segment == s; });
    if (known != endings_.rend()) {
      ids.insert(ids.end(), known->words.begin(), known->words.end());
      rid = known->rid;
      continue;
    }
    // As the lattice of its reading spells it: the node of that surface that follows the word
    // before best.
    lattice_.build(s.input, {}, weights_);
    // The trigram's part is the unigram estimate, while the connection is from the word handled
    // just before; the first word handled counts as following a sentence boundary.
    const LatticeNode* best = nullptr;
    double best_score = kInfinity;
    for (const LatticeNode& n : lattice_.nodes()) {
      if (n.begin != 0 || n.end != lattice_.length() || lattice_.surface(n) != s.output) continue;
      const double score = n.own_score(weights_) + weights_[kTrigramCost] * n.unigram +
                           weights_[kSecondLinks] / 1000.0 * second_.connection_cost(rid, n.lid);
      if (score < best_score) {
        best_score = score;
        best = &n;
      }
    }
    if (best != nullptr) {
      const auto ws = lattice_.words(*best);
      ids.insert(ids.end(), ws.begin(), ws.end());
      rid = best->rid;
    } else {
      // No node has this surface, so the trigram takes the word itself or its unknown word, and
      // the second model goes on as after a noun.
      ids.push_back(trigram_.find_word(s.input, s.output).value_or(decoder::kUnknownWord));
      rid = second_.noun_id();
    }
  }
  // One segment can give several words: with two from the first and one from the second, last is
  // the third and before_last the second.
  context.trigram.last = ids.back();
  if (ids.size() >= 2) context.trigram.before_last = ids[ids.size() - 2];
  context.second_rid = rid;
  return context;
}

// The surfaces the second model's usable entries give for exactly this lookup, cheapest first and
// each once.
std::vector<std::string> JointSearch::second_words(std::string_view reading) const {
  std::vector<const mozc::Entry*> entries;
  for (const mozc::Entry& e : second_.lookup(reading).all) {
    if (second_.usable(e)) entries.push_back(&e);
  }
  // A stable sort leaves entries of equal cost in the order of the lookup.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const mozc::Entry* a, const mozc::Entry* b) { return a->cost < b->cost; });
  std::vector<std::string> out;
  for (const mozc::Entry* e : entries) {
    std::string surface(second_.surface(*e));
    // Since the entries are in order of cost, a repeated surface keeps the place of its cheapest
    // entry.
    if (!surface.empty() && std::find(out.begin(), out.end(), surface) == out.end())
      out.push_back(std::move(surface));
  }
  return out;
}

}  // namespace rozu::host::search
