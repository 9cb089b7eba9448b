/*
 * Finds the cheapest ways to turn a reading into words under two models at once. Each search
 * builds the lattice, scores its nodes, prunes them with a forward and a backward pass, runs a
 * beam over what is left and closes the hypotheses that reach the end. These steps share the
 * lattice, the per-node arrays, the hypotheses and the scratch space as members, so their order
 * matters and each run overwrites the last. Two memories outlive a run: the committed words, which
 * change node scores, and the endings of recent best paths, from which the context for the next
 * reading is made.
 */
#include "host/search/joint_search.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "host/text/utf8.h"

namespace rozu::host::search {
namespace {

// Marks a boundary or node that no path reaches; the passes test for it by equality and skip it.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::size_t kKeptEndings = 16;
// Words of the document kept for kRecent.
constexpr std::size_t kRecentWords = 256;

// A word hash's bit in JointSearch::recent_bits_[hash >> 58].
std::uint64_t recent_bit(std::uint64_t hash) { return std::uint64_t{1} << (hash >> 52 & 63); }

using Ways = std::vector<std::pair<std::uint16_t, double>>;

// Ways into (or out of) a boundary, the cheapest of each key: `slot` gives a key's place in
// `ways`, or -1. (Inlined: the pruning pass adds a way for most nodes of every search.)
[[gnu::always_inline]] inline void add_way(std::vector<int>& slot, Ways& ways, std::uint16_t key,
                                           double cost) {
  // A reference into the table, so that setting it below records the new key's place. The table
  // has to hold -1 for every key not yet in `ways`, or a cost would land in another key's entry.
  int& at = slot[key];
  if (at < 0) {
    at = static_cast<int>(ways.size());
    ways.emplace_back(key, cost);
  } else {
    double& known = ways[static_cast<std::size_t>(at)].second;
    known = std::min(known, cost);
  }
}

// Resets only the entries that were used, which is cheaper than refilling the whole table at each
// boundary. It has to run before the same table gathers another list, since leftover places would
// point into the wrong one.
[[gnu::always_inline]] inline void forget_ways(std::vector<int>& slot, const Ways& ways) {
  for (const auto& way : ways) slot[way.first] = -1;
}

// The connection costs are never negative: with a weight that is not either (`rising`), a way
// in (or out) costs at least what it brings, so that the ways tried cheapest first can stop at
// the first that brings no less than the best found.
[[gnu::always_inline]] inline void cheapest_first(Ways& ways, bool rising) {
  if (rising)
    std::sort(ways.begin(), ways.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
}

}  // namespace

JointSearch::JointSearch(const decoder::LanguageModel& trigram, const mozc::MozcModel& second,
                         const Features& weights, SearchOptions options)
    : trigram_(trigram),
      second_(second),
      cost_(trigram, second, weights),
      options_(options),
      lattice_(trigram, second),
      word_lattice_(trigram, second) {}

// Keeps two lists of the same hashes: recent_words_ in order of commit, to know which to drop, and
// recent_sorted_ in order of value, to search quickly. Every removal goes through `forget`, so
// that they stay in step.
void JointSearch::note_commit(std::span<const decoder::Segment> words) {
  auto forget = [this](std::uint64_t h) {
    std::erase(recent_words_, h);
    const auto at = std::lower_bound(recent_sorted_.begin(), recent_sorted_.end(), h);
    if (at != recent_sorted_.end() && *at == h) recent_sorted_.erase(at);
  };
  bool noted = false;
  for (const decoder::Segment& w : words) {
    // Words wholly in hiragana take no place in the list; mark_recent passes over such nodes too.
    if (all_hiragana(w.output)) continue;
    const std::uint64_t h = word_hash(text_hash(w.input), text_hash(w.output));
    // Removing the hash first keeps it unique and moves a repeated word to the latest place. It
    // also means that repeating a word in a full list pushes no other word out.
    forget(h);
    if (recent_words_.size() == kRecentWords) forget(recent_words_.front());
    recent_words_.push_back(h);
    recent_sorted_.insert(std::lower_bound(recent_sorted_.begin(), recent_sorted_.end(), h), h);
    noted = true;
  }
  if (!noted) return;
  // The bits are built again from nothing because two hashes can share one: clearing the bit of a
  // dropped word could hide another that is still listed.
  recent_bits_.fill(0);
  for (std::uint64_t h : recent_words_) recent_bits_[h >> 58] |= recent_bit(h);
}

void JointSearch::mark_recent() {
  const auto& nodes = lattice_.nodes();
  recent_.assign(nodes.size(), 0);
  if (recent_sorted_.empty()) return;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const LatticeNode& n = nodes[k];
    // The bit test can pass for a word that was not committed, but cannot fail for one that was,
    // so it only spares searches; the binary search decides.
    if (n.hiragana || (recent_bits_[n.word_hash >> 58] & recent_bit(n.word_hash)) == 0) continue;
    recent_[k] = std::binary_search(recent_sorted_.begin(), recent_sorted_.end(), n.word_hash);
  }
}

void JointSearch::score_nodes() {
  // Has to come first: own_score takes the recent mark of each node.
  mark_recent();
  const auto& nodes = lattice_.nodes();
  own_score_.resize(nodes.size());
  for (std::size_t k = 0; k < nodes.size(); ++k)
    own_score_[k] = cost_.own_score(nodes[k], recent_[k] != 0);
}

// Needs own_score_ for the current lattice. Fills the estimates and the lists of nodes by end,
// which both passes read, then leaves the verdict in kept_.
void JointSearch::prune(std::uint16_t start_rid, bool ends_sentence, double margin) {
  const auto& nodes = lattice_.nodes();
  const auto length = static_cast<std::size_t>(lattice_.length());
  const std::size_t count = nodes.size();
  Scratch& w = scratch_;
  w.estimate.resize(count);
  for (std::size_t k = 0; k < count; ++k) w.estimate[k] = cost_.estimate(nodes[k], own_score_[k]);
  // Nodes by the character they end at.
  if (w.ending.size() < length + 1) w.ending.resize(length + 1);
  // `ending` only grows, so after a longer reading it has more lists than this one uses. Those up
  // to `length` are cleared and the rest are never read.
  for (std::size_t i = 0; i <= length; ++i) w.ending[i].clear();
  for (std::size_t k = 0; k < count; ++k)
    w.ending[static_cast<std::size_t>(nodes[k].end)].push_back(static_cast<int>(k));
  w.forward.assign(count, kInfinity);
  w.backward.assign(count, kInfinity);
  // A way is keyed by its id; a way from a number with kNumberCounter, as into a counter, by
  // its id + id_count.
  const std::uint32_t ids = second_.id_count();
  // All entries are -1 between uses, because each gathering ends in forget_ways; a refill is
  // needed only when the size changes. Keys have 16 bits, so twice the id count must fit in them.
  if (w.slot.size() != 2 * ids) w.slot.assign(2 * ids, -1);
  prune_forward(start_rid);
  prune_backward(ends_sentence);
  keep_close_to_best(margin);
}

// Sets `forward` of each node to the cheapest cost from the start up to and including the node's
// own estimate. Boundaries go left to right, so the nodes that end at one are finished before
// those that start there.
void JointSearch::prune_forward(std::uint16_t start_rid) {
  // The best arrivals at each boundary by right id, then each node from them.
  Scratch& w = scratch_;
  const int length = lattice_.length();
  const std::uint32_t ids = second_.id_count();
  const std::uint16_t counter = second_.counter_id();
  Ways& arrivals = w.arrivals;
  for (int i = 0; i < length; ++i) {
    arrivals.clear();
    if (i == 0) {
      arrivals.emplace_back(start_rid, 0.0);
    } else {
      for (int k : w.ending[static_cast<std::size_t>(i)]) {
        const double f = w.forward[static_cast<std::size_t>(k)];
        if (f == kInfinity) continue;
        const LatticeNode& m = node(k);
        add_way(w.slot, arrivals, m.rid, f);
        // A number arrives twice, since other nodes may share its right id without being numbers.
        // With 1000 ids, a number with right id 40 gives key 40 at its plain cost and key 1040
        // with the counter term added; only a counter looks at 1040, which is turned back into 40
        // for the connection.
        if (m.number && cost_.counts_numbers())
          add_way(w.slot, arrivals, static_cast<std::uint16_t>(m.rid + ids),
                  f + cost_.number_counter(m));
      }
      forget_ways(w.slot, arrivals);
    }
    // No path reaches this boundary, so the nodes that start here keep their infinite cost.
    if (arrivals.empty()) continue;
    cheapest_first(arrivals, cost_.links_rise());
    const bool rising = cost_.links_rise();
    std::uint16_t last_lid = 0;
    double last_best = kInfinity;
    for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
      const LatticeNode& n = node(k);
      double best = last_best;
      // Neighbouring nodes with the same left id share one result, as the best way in depends on
      // nothing else about the node. An order that splits such a run costs time but does not
      // change the result.
      if (k == lattice_.first(i) || n.lid != last_lid) {
        best = kInfinity;
        // Into a counter, the ways from numbers with kNumberCounter (keyed apart) count too.
        const bool into_counter = n.lid == counter;
        for (const auto& [key, f] : arrivals) {
          // For example, an arrival of 3.0 with a connection of 2.0 gives a best of 5.0; once the
          // next arrival costs 5.5, neither it nor a later one can improve on that.
          if (rising && f >= best) break;
          if (key >= ids && !into_counter) continue;
          const auto rid = static_cast<std::uint16_t>(key >= ids ? key - ids : key);
          best = std::min(best, f + cost_.link(rid, n.lid));
        }
        last_lid = n.lid;
        last_best = best;
      }
      w.forward[static_cast<std::size_t>(k)] = best + w.estimate[static_cast<std::size_t>(k)];
    }
  }
}

// Sets `backward` of each node to the cheapest cost from its end onwards, without its own
// estimate. Boundaries go right to left, so the nodes that start at one already have their values
// when those that end there need them.
void JointSearch::prune_backward(bool ends_sentence) {
  // From each node to the reading's end.
  Scratch& w = scratch_;
  const int length = lattice_.length();
  const std::uint16_t counter = second_.counter_id();
  const bool rising = cost_.links_rise();
  Ways& departures = w.departures;
  for (int i = length; i > 0; --i) {
    departures.clear();
    if (i < length) {
      for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (w.backward[at] == kInfinity) continue;
        // The following node's estimate is added here because its `backward` leaves it out.
        add_way(w.slot, departures, node(k).lid, w.backward[at] + w.estimate[at]);
      }
      // Has to come before the loop below, which uses the same table for right ids.
      forget_ways(w.slot, departures);
      // Nothing leads on from here to the end, so the nodes that end here stay infinite.
      if (departures.empty()) continue;
      cheapest_first(departures, cost_.links_rise());
    }
    // Each right id's way on, once.
    w.rid_best.clear();
    for (int k : w.ending[static_cast<std::size_t>(i)]) {
      const LatticeNode& n = node(k);
      int& at = w.slot[n.rid];
      double best = kInfinity;
      if (at >= 0) {
        best = w.rid_best[static_cast<std::size_t>(at)].second;
      } else {
        if (i == length) {
          // At the reading's end the way on is the connection to the sentence boundary, or free
          // when the sentence goes on after the reading.
          best = ends_sentence ? cost_.link(n.rid, mozc::kSentenceBoundaryId) : 0.0;
        } else {
          for (const auto& [lid, b] : departures) {
            if (rising && b >= best) break;
            best = std::min(best, b + cost_.link(n.rid, lid));
          }
        }
        at = static_cast<int>(w.rid_best.size());
        w.rid_best.emplace_back(n.rid, best);
      }
      // A number on into a counter, with kNumberCounter.
      if (n.number && cost_.counts_numbers() && i < length) {
        // Lowers only this node's own copy of `best`. The value in rid_best stays without the
        // counter term, since other nodes with this right id may not be numbers.
        for (const auto& [lid, b] : departures) {
          if (lid == counter)
            best = std::min(best, b + cost_.link(n.rid, lid) + cost_.number_counter(n));
        }
      }
      w.backward[static_cast<std::size_t>(k)] = best;
    }
    forget_ways(w.slot, w.rid_best);
  }
}

void JointSearch::keep_close_to_best(double margin) {
  Scratch& w = scratch_;
  const std::size_t count = lattice_.nodes().size();
  double best = kInfinity;
  // `forward` holds the node's estimate and `backward` does not, so the sum counts it once and is
  // the cost of the cheapest path through the node. With a best of 5.0 and a margin of 8.0, a node
  // with 7.5 and 4.0 comes to 11.5 and is kept; one that comes to 13.5 is not.
  for (std::size_t k = 0; k < count; ++k) best = std::min(best, w.forward[k] + w.backward[k]);
  kept_.assign(count, 0);
  auto& starting = w.starting;
  for (int i = 0; i < lattice_.length(); ++i) {
    starting.clear();
    for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
      const auto at = static_cast<std::size_t>(k);
      const double through = w.forward[at] + w.backward[at];
      if (through <= best + margin) starting.emplace_back(through, k);
    }
    if (starting.size() > options_.nodes_per_start) {
      // Only which nodes are cheapest matters, not their order, so a partial sort is enough. Equal
      // costs are settled by the lower node index, the second half of the pair.
      std::nth_element(starting.begin(),
                       starting.begin() + static_cast<std::ptrdiff_t>(options_.nodes_per_start),
                       starting.end());
      starting.resize(options_.nodes_per_start);
    }
    for (const auto& s : starting) kept_[static_cast<std::size_t>(s.second)] = 1;
  }
}

// Has to follow keep_close_to_best, as it only takes marks away. Nodes that start inside a segment
// keep theirs, but are out of reach: with segments of 2 and 3 characters, the nodes kept at 0 all
// end at 2, so no hypothesis stands at 1.
void JointSearch::keep_spelled(const decoder::Path& spelled) {
  // Only the nodes of the given segments, with their texts, that a search would keep.
  const int length = lattice_.length();
  int at = 0;
  for (const decoder::Segment& s : spelled) {
    const int end = at + static_cast<int>(utf8_length(s.input));
    for (int k = lattice_.first(at); at < length && k < lattice_.first(at + 1); ++k) {
      const LatticeNode& n = node(k);
      kept_[static_cast<std::size_t>(k)] &= n.end == end && lattice_.surface(n) == s.output;
    }
    at = end;
  }
}

// Adds one hypothesis: `from` followed by node `to`. The state is copied and then moved on by
// `enter`, so `from` can be extended by other nodes as well.
void JointSearch::expand(int from_index, int to, std::vector<int>& into) {
  const Hyp& from = hyps_[static_cast<std::size_t>(from_index)];
  const LatticeNode& n = node(to);
  Hyp h = from;
  const EdgeTerms t =
      cost_.enter(h.state, from.node >= 0 ? &node(from.node) : nullptr, n, lattice_.words(n));
  h.score = cost_.scored(from.score + own_score_[static_cast<std::size_t>(to)], t);
  h.node = to;
  h.prev = from_index;
  into.push_back(static_cast<int>(hyps_.size()));
  // The push may move the storage of hyps_, which leaves `from` dangling; nothing may read it
  // after this. Hypotheses refer to each other by index for the same reason.
  hyps_.push_back(h);
}

// Goes through the hypotheses cheapest first, so those dropped for a state already taken per_state
// times are never better than the ones kept. With per_state 1 only the cheapest of each state goes
// on.
void JointSearch::select(std::vector<int>& list, const Run& how) {
  std::sort(list.begin(), list.end(), [&](int a, int b) {
    return hyps_[static_cast<std::size_t>(a)].score < hyps_[static_cast<std::size_t>(b)].score;
  });
  std::vector<int>& chosen = chosen_;
  chosen.clear();
  for (int k : list) {
    const SearchState& h = hyps_[static_cast<std::size_t>(k)].state;
    std::size_t same = 0;
    for (int c : chosen) {
      const SearchState& o = hyps_[static_cast<std::size_t>(c)].state;
      // Two states count as the same when the last word, the right id and the trigram's context
      // agree. The word before last is compared only if there is a bigram context.
      if (o.trigram.last == h.trigram.last && o.rid == h.rid &&
          o.trigram.context == h.trigram.context &&
          (h.trigram.context == decoder::kNoBigram ||
           o.trigram.before_last == h.trigram.before_last))
        ++same;
    }
    if (same >= how.per_state) continue;
    chosen.push_back(k);
    if (chosen.size() == how.beam) break;
  }
  // Swapping hands the old list's storage to chosen_ for the next call.
  list.swap(chosen);
}

void JointSearch::beam(const SearchState& start, const Run& how) {
  const auto length = static_cast<std::size_t>(lattice_.length());
  hyps_.clear();
  if (at_.size() < length + 1) at_.resize(length + 1);
  for (std::size_t i = 0; i <= length; ++i) at_[i].clear();
  // Hypothesis 0 is the start: no node and no predecessor, which is where `chain` stops.
  hyps_.push_back({0.0, start, -1, -1});
  at_[0].push_back(0);
  for (int i = 0; i < lattice_.length(); ++i) {
    std::vector<int>& here = at_[static_cast<std::size_t>(i)];
    if (here.empty()) continue;
    // Selection happens as a boundary is left, when everything that ends there has arrived. The
    // last boundary is never left, so `ends` sees all hypotheses that reach it.
    select(here, how);
    for (int k = lattice_.first(i); k < lattice_.first(i + 1); ++k) {
      if (!kept_[static_cast<std::size_t>(k)]) continue;
      std::vector<int>& into = at_[static_cast<std::size_t>(node(k).end)];
      for (int h : here) expand(h, k, into);
    }
  }
}

std::vector<ScoredPath> JointSearch::ends(bool ends_sentence, const Run& how) {
  std::vector<std::pair<double, int>> closed;
  for (int k : at_[static_cast<std::size_t>(lattice_.length())]) {
    // Closed on a copy, so the stored hypothesis keeps its state and score.
    Hyp h = hyps_[static_cast<std::size_t>(k)];
    closed.emplace_back(ends_sentence ? cost_.scored(h.score, cost_.close(h.state)) : h.score, k);
  }
  std::sort(closed.begin(), closed.end());
  std::vector<ScoredPath> paths;
  std::vector<std::string> outputs;
  for (const auto& [score, k] : closed) {
    const std::vector<int> nodes = chain(k);
    ScoredPath p;
    p.path = trace(nodes);
    std::string output = decoder::output_of(p.path);
    // Paths may split the same output into different segments or readings. They come cheapest
    // first, so the first one seen stands for the output.
    if (std::find(outputs.begin(), outputs.end(), output) != outputs.end()) continue;
    outputs.push_back(std::move(output));
    p.score = score;
    p.features = features_of(nodes, ends_sentence);
    // Only the best path of an ordinary search is remembered; scoring a given path leaves endings_
    // as it was.
    if (paths.empty() && how.spelled == nullptr) remember(nodes);
    paths.push_back(std::move(p));
    if (static_cast<int>(paths.size()) >= how.nbest) break;
  }
  return paths;
}

// The order is fixed: node scores need the lattice and the recent marks, pruning needs the scores,
// keep_spelled narrows what pruning kept, and the beam reads the final marks. start_ is a member
// because features_of replays the path from it afterwards.
std::vector<ScoredPath> JointSearch::run(std::string_view reading, std::span<const int> constraint,
                                         const SearchContext& context, const Run& how) {
  lattice_.build(reading, constraint, cost_.weights());
  if (lattice_.length() == 0) return {};
  start_.trigram = decoder::start_state(trigram_, context.trigram);
  start_.rid =
      context.second_rid < second_.id_count() ? context.second_rid : mozc::kSentenceBoundaryId;
  score_nodes();
  // More paths need the wider margin: the nodes of a lower-ranked path may lie too far from the
  // best one for the narrow margin.
  prune(start_.rid, context.trigram.ends_sentence,
        how.nbest > 1 ? options_.nbest_margin : options_.margin);
  if (how.spelled != nullptr) keep_spelled(*how.spelled);
  beam(start_, how);
  return ends(context.trigram.ends_sentence, how);
}

std::vector<ScoredPath> JointSearch::search(std::string_view reading, int nbest,
                                            std::span<const int> constraint,
                                            const SearchContext& context) {
  Run how;
  how.nbest = nbest;
  how.beam = nbest > 1 ? options_.nbest_beam : options_.beam;
  how.per_state = nbest > 1 ? options_.per_state : 1;
  return run(reading, constraint, context, how);
}

std::vector<int> JointSearch::chain(int hyp) const {
  std::vector<int> nodes;
  for (int k = hyp; k >= 0 && hyps_[static_cast<std::size_t>(k)].node >= 0;
       k = hyps_[static_cast<std::size_t>(k)].prev)
    nodes.push_back(hyps_[static_cast<std::size_t>(k)].node);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

decoder::Path JointSearch::trace(const std::vector<int>& nodes) const {
  decoder::Path path;
  for (int k : nodes) {
    const LatticeNode& n = node(k);
    path.push_back(
        {std::string(lattice_.reading(n.begin, n.end)), std::string(lattice_.surface(n))});
  }
  return path;
}

// Walks the path again from start_ with the same calls as `expand`, but sums features instead of a
// score. It needs the lattice and the recent marks of the run that found the path.
Features JointSearch::features_of(const std::vector<int>& nodes, bool ends_sentence) const {
  Features f{};
  SearchState state = start_;
  const LatticeNode* before = nullptr;
  for (int k : nodes) {
    const LatticeNode& n = node(k);
    cost_.add_own(f, n, recent_[static_cast<std::size_t>(k)] != 0);
    EdgeCost::add(f, cost_.enter(state, before, n, lattice_.words(n)));
    before = &n;
  }
  if (ends_sentence) EdgeCost::add(f, cost_.close(state));
  return f;
}

// Copies texts and word ids out of the lattice, because the next build replaces its contents.
void JointSearch::remember(const std::vector<int>& nodes) {
  // The last two nodes of the best path, with their words and where the second model ends them.
  for (std::size_t taken = 0; taken < 2 && taken < nodes.size(); ++taken) {
    const LatticeNode& n = node(nodes[nodes.size() - 1 - taken]);
    Ending e;
    e.segment = {std::string(lattice_.reading(n.begin, n.end)), std::string(lattice_.surface(n))};
    const auto words = lattice_.words(n);
    e.words.assign(words.begin(), words.end());
    e.rid = n.rid;
    // Erasing an equal segment before checking for room keeps each segment once, with its latest
    // ending, and lets it be replaced in a full list without dropping the oldest.
    std::erase_if(endings_, [&](const Ending& o) { return o.segment == e.segment; });
    if (endings_.size() == kKeptEndings) endings_.erase(endings_.begin());
    endings_.push_back(std::move(e));
  }
}

std::optional<double> JointSearch::score_of(std::string_view reading, const decoder::Path& path,
                                            const SearchContext& context) {
  std::vector<int> ends;
  int at = 0;
  // The running total gives each segment's end: inputs of 2 and 3 characters give 2 and 5. These
  // serve as the constraint, and the last must equal the reading's length in characters.
  for (const decoder::Segment& s : path)
    ends.push_back(at += static_cast<int>(utf8_length(s.input)));
  if (path.empty() || ends.back() != static_cast<int>(utf8_length(reading))) return std::nullopt;
  Run how;
  how.beam = options_.beam;
  how.spelled = &path;
  const std::vector<ScoredPath> best = run(reading, ends, context, how);
  if (best.empty()) return std::nullopt;
  return best.front().score;
}

SearchContext JointSearch::context_after(std::span<const decoder::Segment> words,
                                         bool ends_sentence) {
  SearchContext context;
  context.trigram.ends_sentence = ends_sentence;
  if (words.empty()) return context;
  std::vector<std::uint32_t> ids;
  std::uint16_t rid = mozc::kSentenceBoundaryId;
  // Two words are enough, as the trigram looks back two words and each segment adds its own ids.
  // Of five words, those at 3 and 4 are used, and the first of them is connected as if after a
  // sentence boundary.
  const std::size_t from = words.size() > 2 ? words.size() - 2 : 0;
  for (std::size_t i = from; i < words.size(); ++i) {
    const decoder::Segment& s = words[i];
    auto known = std::find_if(endings_.rbegin(), endings_.rend(),
                              [&](const Ending& e) { return e.segment == s; });
    if (known != endings_.rend()) {
      ids.insert(ids.end(), known->words.begin(), known->words.end());
      rid = known->rid;
      continue;
    }
    // As the lattice of its reading spells it: the node of that surface that follows the word
    // before best.
    word_lattice_.build(s.input, {}, cost_.weights());
    const LatticeNode* best = nullptr;
    double best_score = kInfinity;
    for (const LatticeNode& n : word_lattice_.nodes()) {
      // Only a node that covers the whole reading with the committed text can stand for the word.
      if (n.begin != 0 || n.end != word_lattice_.length() || word_lattice_.surface(n) != s.output)
        continue;
      // Scored as in the pruning pass, but with the recent mark off, so what was committed does
      // not sway the choice. On equal scores the earlier node stays.
      const double score = cost_.estimate(n, cost_.own_score(n, false)) + cost_.link(rid, n.lid);
      if (score < best_score) {
        best_score = score;
        best = &n;
      }
    }
    if (best != nullptr) {
      const auto ws = word_lattice_.words(*best);
      ids.insert(ids.end(), ws.begin(), ws.end());
      rid = best->rid;
    } else {
      // The lattice has no such node: the trigram's own entry is used if there is one, else the
      // unknown word, and the second model treats the word as a noun.
      ids.push_back(trigram_.find_word(s.input, s.output).value_or(decoder::kUnknownWord));
      rid = second_.noun_id();
    }
  }
  context.trigram.last = ids.back();
  // With a single id, before_last keeps its default.
  if (ids.size() >= 2) context.trigram.before_last = ids[ids.size() - 2];
  context.second_rid = rid;
  return context;
}

std::vector<std::string> JointSearch::second_words(std::string_view reading) const {
  std::vector<const mozc::Entry*> entries;
  for (const mozc::Entry& e : second_.lookup(reading).all) {
    if (second_.usable(e)) entries.push_back(&e);
  }
  // A stable sort leaves words of equal cost in the order of the lookup. Sorting before removing
  // duplicates makes each surface stand where its cheapest entry does.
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

}  // namespace rozu::host::search
