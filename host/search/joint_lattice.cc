/*
 * Turns a reading into a lattice of candidate words from two language models. The build first
 * lists what the models have for the reading's spans, then goes through the start characters in
 * order, making nodes from the surfaces found, from numbers and from kana left as they are. Nodes
 * hold offsets into word and text buffers that a build only appends to, and those of one start
 * character lie together so that an index can find them. Spans met before are copied from a memo.
 * Covering fixed clauses and sorting by left id come last, because both move nodes.
 */
#include "host/search/joint_lattice.h"

#include <algorithm>

#include "host/decoder/decoder.h"
#include "host/mozc/lattice_fallback.h"
#include "host/search/number_words.h"
#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host::search {
namespace {

// The most nodes kept for the spans of readings met (see JointLattice::SpanMemo).
constexpr std::size_t kMaxKept = std::size_t{1} << 17;

// `at` must not be past the end of `text`, or the unsigned subtraction would wrap. The spellings
// keep to this, because `spelled` grows only by bytes already matched.
bool starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  // The last byte of a first character tells most apart before a comparison is made.
  if (prefix.size() >= 3 && (text[at + 2] != prefix[2] || text[at + 1] != prefix[1])) return false;
  return text.compare(at, prefix.size(), prefix) == 0;
}

// A spelling's step into (next.at, next.spelled): a state of its own, or the cheaper of the two
// where one is there already (the first on a tie). Both models' spellings take their states so.
template <typename State>
void reach(std::vector<State>& states, const State& next) {
  for (State& s : states) {
    if (s.at == next.at && s.spelled == next.spelled) {
      // The cheaper state is written in place, so its index stays the same and any `prev` that
      // points to it still holds.
      if (next.cost < s.cost) s = next;
      return;
    }
  }
  states.push_back(next);
}

}  // namespace

bool all_hiragana(std::string_view text) { return surface_facts(text).hiragana; }

JointLattice::JointLattice(const decoder::LanguageModel& trigram, const mozc::MozcModel& second)
    : trigram_(trigram), second_(second), second_surfaces_(second) {}

// Lists the words and entries of both models by start character, before any node is made. The
// spellings read these lists too, and may look at any start inside a span, so all of them must be
// complete first.
void JointLattice::collect(std::span<const int> constraint) {
  const std::string_view text(reading_);
  chars_.assign(text);
  non_hiragana_before_.assign(1, 0);
  for (std::uint32_t c : chars_.codes) {
    // A running count with one more entry than there are characters: kana, kanji, kana gives 0, 0,
    // 1, 1. A span is all hiragana when the counts at its two ends are equal.
    non_hiragana_before_.push_back(non_hiragana_before_.back() + (is_hiragana(c) ? 0 : 1));
  }

  const int n = length();
  trigram_words_.clear();
  second_spans_.clear();
  trigram_first_.assign(static_cast<std::size_t>(n) + 1, 0);
  second_first_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    trigram_first_[ui] = static_cast<int>(trigram_words_.size());
    const std::size_t from = chars_.offsets[ui];
    // `j` only moves forward, so this relies on the prefixes arriving in rising order of length.
    int j = i;
    trigram_.for_each_reading_prefix(
        text.substr(from), [&](std::size_t bytes, std::span<const decoder::ReadingWord> ws) {
          while (chars_.offsets[static_cast<std::size_t>(j)] < from + bytes) ++j;
          // A match that ends inside a character has no character offset to end at, and is
          // dropped.
          if (chars_.offsets[static_cast<std::size_t>(j)] != from + bytes) return;
          if (j - i > kMaxWordChars || !decoder::fits_constraint(constraint, i, j)) return;
          for (const decoder::ReadingWord& w : ws)
            trigram_words_.push_back({i, j, w.word, -trigram_.decoded_cost(w.cost), {}, false});
        });
    second_first_[ui] = static_cast<int>(second_spans_.size());
    const std::size_t kfrom = chars_.keyed_offsets[ui];
    // The key is cut after kMaxWordChars characters, so the second model's matches need no length
    // check of their own, unlike the trigram's above.
    const std::size_t limit =
        chars_.keyed_offsets[std::min<std::size_t>(ui + kMaxWordChars, chars_.codes.size())];
    second_.for_each_prefix(std::string_view(chars_.keyed).substr(kfrom, limit - kfrom),
                            [&](std::size_t bytes, mozc::MozcModel::Entries entries) {
                              const int end = chars_.keyed_char_at[kfrom + bytes];
                              // A negative `end` gives no character for the match to end at, so it
                              // is dropped.
                              if (end < 0 || !decoder::fits_constraint(constraint, i, end)) return;
                              const auto r = second_surfaces_.reading_of(entries.all);
                              // A span without surfaces is left out here, so a SecondSpan always
                              // has at least one surface to offer.
                              if (!second_surfaces_.surfaces(r).empty())
                                second_spans_.push_back({i, end, entries.all, r});
                            });
  }
  // Closing entries, so that the range from first[i] to first[i + 1] also holds for the last
  // character.
  trigram_first_[static_cast<std::size_t>(n)] = static_cast<int>(trigram_words_.size());
  second_first_[static_cast<std::size_t>(n)] = static_cast<int>(second_spans_.size());
}

void JointLattice::set_surface(LatticeNode& node, std::string_view surface,
                               std::uint64_t reading_hash, std::uint64_t surface_hash) {
  // The node keeps an offset rather than a view, since the text buffer may move as later surfaces
  // are appended.
  node.surface = static_cast<std::uint32_t>(surfaces_.size());
  node.surface_bytes = static_cast<std::uint32_t>(surface.size());
  surfaces_.append(surface);
  node.word_hash = word_hash(reading_hash, surface_hash);
}

void JointLattice::add_node(const LatticeNode& node, const SecondIds* ids,
                            const SurfaceFacts& facts, bool reading_hiragana) {
  LatticeNode& n = nodes_.emplace_back(node);
  // Without `ids`, the node keeps the ids and cost its caller has already set, from a spelling or
  // a fallback.
  if (ids != nullptr) {
    n.lid = ids->lid;
    n.rid = ids->rid;
    n.cost = ids->cost;
  }
  n.hiragana = facts.hiragana;
  if (!facts.hiragana && reading_hiragana && !facts.word_letter) n.set(kSymbolInside);
  if (facts.one_kanji) n.set(kOneKanji);
}

// Grows states from `begin`, each holding how many characters are read and how many bytes of the
// surface are spelled. For たべる as 食べる, a word 食 for た reaches (1, 3), and the kana left as they
// are reach (2, 6) and (3, 9). When no state gets to the end, it returns false with `node` and
// words_ untouched, which lets add_surface put in the unknown word.
bool JointLattice::spell_trigram(int begin, int end, std::string_view surface, LatticeNode& node,
                                 bool& unknown) {
  std::vector<TrigramState>& states = trigram_states_;
  states.assign(1, {begin, 0, 0.0, -1, 0});
  const double unknown_cost = -trigram_.unigram_cost(decoder::kUnknownWord);
  // The list grows while it is walked, so the loop goes by index and checks the size anew each
  // time.
  for (std::size_t k = 0; k < states.size(); ++k) {
    // A copy, because reach may add to the vector and move the states in memory.
    const TrigramState s = states[k];
    if (s.at >= end) continue;
    const auto ua = static_cast<std::size_t>(s.at);
    for (int t = trigram_first_[ua]; t < trigram_first_[ua + 1]; ++t) {
      TrigramWord& w = trigram_words_[static_cast<std::size_t>(t)];
      // Words may start inside the span but must not run past its end.
      if (w.end > end) continue;
      const std::string_view text = surface_of(w);
      if (text.empty() || !starts_with(surface, s.spelled, text)) continue;
      reach(states,
            {w.end, s.spelled + text.size(), s.cost + w.unigram, static_cast<int>(k), w.word});
    }
    // The character left as it is.
    const std::string_view c = reading(s.at, s.at + 1);
    if (starts_with(surface, s.spelled, c))
      reach(states, {s.at + 1, s.spelled + c.size(), s.cost + unknown_cost, static_cast<int>(k),
                     decoder::kUnknownWord});
  }
  int goal = -1;
  for (std::size_t k = 0; k < states.size(); ++k) {
    // Both the reading and the surface must be used up. reach keeps one state for each such pair,
    // so at most one state fits.
    if (states[k].at == end && states[k].spelled == surface.size()) goal = static_cast<int>(k);
  }
  if (goal < 0) return false;
  const std::size_t first = words_.size();
  unknown = false;
  // Follows the back links to the start state, the only one whose `prev` is -1; the start itself
  // adds no word.
  for (int k = goal; states[static_cast<std::size_t>(k)].prev >= 0;
       k = states[static_cast<std::size_t>(k)].prev) {
    const std::uint32_t w = states[static_cast<std::size_t>(k)].word;
    unknown = unknown || w == decoder::kUnknownWord;
    words_.push_back(w);
  }
  // The walk collected the words from last to first. Only the part added here is turned round, as
  // the words before it belong to other nodes.
  std::reverse(words_.begin() + static_cast<std::ptrdiff_t>(first), words_.end());
  node.words = static_cast<std::uint32_t>(first);
  node.word_count = static_cast<std::uint32_t>(words_.size() - first);
  node.unigram = states[static_cast<std::size_t>(goal)].cost;
  return true;
}

// Works like spell_trigram but needs no back links: a node takes only the first entry's left id,
// the last one's right id and the total cost. When it returns false, `node` is unchanged.
bool JointLattice::spell_second(int begin, int end, std::string_view surface, LatticeNode& node) {
  std::vector<SecondState>& states = second_states_;
  states.assign(1, {begin, 0, 0, 0, 0, 0});
  for (std::size_t k = 0; k < states.size(); ++k) {
    const SecondState s = states[k];
    if (s.at >= end) continue;
    const auto ua = static_cast<std::size_t>(s.at);
    for (int t = second_first_[ua]; t < second_first_[ua + 1]; ++t) {
      const SecondSpan& span = second_spans_[static_cast<std::size_t>(t)];
      // One entry over the whole span is not a split, so a first entry that reaches `end` is
      // passed over.
      if (span.end > end || (s.entries == 0 && span.end == end)) continue;
      for (const mozc::Entry& e : span.entries) {
        if (!second_.usable(e)) continue;
        const std::string_view text = second_.surface(e);
        if (text.empty() || !starts_with(surface, s.spelled, text)) continue;
        // The first entry has no connection cost here, because the search adds the connection into
        // the node when it enters it. Counting it here as well would charge it twice.
        const std::int64_t connection = s.entries == 0 ? 0 : second_.connection_cost(s.rid, e.lid);
        reach(states, {span.end, s.spelled + text.size(), s.cost + e.cost + connection,
                       s.entries == 0 ? e.lid : s.lid, e.rid, s.entries + 1});
      }
    }
  }
  for (const SecondState& s : states) {
    if (s.at == end && s.spelled == surface.size() && s.entries > 1) {
      node.lid = s.lid;
      node.rid = s.rid;
      // The sum is kept in 64 bits and capped at 2^30, so that it fits the node's 32-bit cost.
      node.cost = static_cast<std::int32_t>(std::min<std::int64_t>(s.cost, 1 << 30));
      return true;
    }
  }
  return false;
}

// Copies the kept nodes to the end of the current buffers and moves them to this span. The same
// reading can thus serve at several places of one text.
bool JointLattice::replay(SecondSurfaces::Reading reading, int begin, int end) {
  // The memo grows only when something is kept, so a reading's number may lie beyond its end.
  if (reading >= memo_.size() || !memo_[reading].known) return false;
  const SpanMemo& m = memo_[reading];
  const auto word_base = static_cast<std::uint32_t>(words_.size());
  const auto text_base = static_cast<std::uint32_t>(surfaces_.size());
  words_.insert(words_.end(), memo_words_.begin() + m.words,
                memo_words_.begin() + m.words + m.word_count);
  surfaces_.append(memo_text_, m.text, m.text_bytes);
  for (std::uint32_t k = m.nodes; k < m.nodes + m.node_count; ++k) {
    LatticeNode& n = nodes_.emplace_back(memo_nodes_[k]);
    n.begin = begin;
    n.end = end;
    // Kept offsets count from 0, so the old end of each buffer is added: a kept offset of 2
    // becomes 42 when words_ held 40 words before.
    n.words += word_base;
    n.surface += text_base;
  }
  // Carried over because build looks at this flag to decide whether the character still needs a
  // kana node.
  kana_made_ = kana_made_ || m.kana_made;
  return true;
}

// Copies everything the span has appended since the given places. It must run before anything else
// is appended, since it takes all that follows them.
void JointLattice::keep(SecondSurfaces::Reading reading, std::size_t node_from,
                        std::size_t word_from, std::size_t text_from, bool kana_made) {
  // Room for all the readings numbered so far is made at once, rather than for this one alone.
  if (memo_.size() <= reading) memo_.resize(second_surfaces_.reading_count());
  SpanMemo& m = memo_[reading];
  m.nodes = static_cast<std::uint32_t>(memo_nodes_.size());
  m.node_count = static_cast<std::uint32_t>(nodes_.size() - node_from);
  m.words = static_cast<std::uint32_t>(memo_words_.size());
  m.word_count = static_cast<std::uint32_t>(words_.size() - word_from);
  m.text = static_cast<std::uint32_t>(memo_text_.size());
  m.text_bytes = static_cast<std::uint32_t>(surfaces_.size() - text_from);
  m.kana_made = kana_made;
  m.known = true;
  for (std::size_t k = node_from; k < nodes_.size(); ++k) {
    LatticeNode& n = memo_nodes_.emplace_back(nodes_[k]);
    // The place where the span began is taken off, so that the offsets count from 0 as replay
    // expects.
    n.words -= static_cast<std::uint32_t>(word_from);
    n.surface -= static_cast<std::uint32_t>(text_from);
  }
  memo_words_.insert(memo_words_.end(), words_.begin() + static_cast<std::ptrdiff_t>(word_from),
                     words_.end());
  memo_text_.append(surfaces_, text_from);
}

// Works out the trigram's side once, then makes one node for each id pair, or a single node when
// the second model has no entry of the surface. All these nodes share the same words and surface
// text.
SurfaceFacts JointLattice::add_surface(int begin, int end, const SpanSurface& g, bool kana_reading,
                                       std::uint64_t reading_hash) {
  const std::string_view surface = g.surface;
  const SurfaceFacts facts = g.second != nullptr ? g.second->facts : surface_facts(surface);
  LatticeNode node;
  node.begin = begin;
  node.end = end;
  // The trigram's side.
  bool unknown = false;
  // A word that covers the surface whole is taken directly, without weighing it against a split
  // spelling.
  if (g.word != nullptr) {
    node.words = static_cast<std::uint32_t>(words_.size());
    node.word_count = 1;
    words_.push_back(g.word->word);
    node.unigram = g.word->unigram;
  } else if (!spell_trigram(begin, end, surface, node, unknown)) {
    // Nothing spells the surface, so one unknown word stands for all of it, however long it is.
    node.words = static_cast<std::uint32_t>(words_.size());
    node.word_count = 1;
    words_.push_back(decoder::kUnknownWord);
    node.unigram = -trigram_.unigram_cost(decoder::kUnknownWord);
    unknown = true;
  }
  if (unknown) node.set(kTrigramLacks);
  if (node.word_count > 1) node.set(kTrigramSplit);
  // Done before the nodes are added, so that each copy carries the same text offset and hash.
  set_surface(node, surface, reading_hash,
              g.second != nullptr ? g.second->hash : text_hash(surface));
  // The second model's side: a node for each pair of ids its entries of the surface have.
  if (g.second != nullptr) {
    for (const SecondIds& ids : second_surfaces_.ids(*g.second))
      add_node(node, &ids, facts, kana_reading);
    return facts;
  }
  if (spell_second(begin, end, surface, node)) {
    node.set(kSecondSplit);
  } else {
    node.lid = node.rid = second_.noun_id();
    node.cost = kStandInCost;
    node.set(kSecondLacks);
  }
  add_node(node, nullptr, facts, kana_reading);
  return facts;
}

// Marks the nodes that already spell a number and makes new ones where there are none. The marks
// are set after make_nodes has kept its nodes, so the memo never holds them and every build sets
// them again.
void JointLattice::add_numbers(int begin, std::span<const int> constraint) {
  const auto from = static_cast<std::size_t>(begin);
  for (const NumberWord& w :
       number_words(std::span<const std::uint32_t>(chars_.codes).subspan(from))) {
    const int end = begin + static_cast<int>(w.length);
    if (!decoder::fits_constraint(constraint, begin, end)) continue;
    bool known = false;
    // Runs to the end of nodes_, which is right only while the nodes of `begin` are the last ones
    // made. Several nodes may share the surface with different ids, and each is marked.
    for (std::size_t k = static_cast<std::size_t>(node_first_[from]); k < nodes_.size(); ++k) {
      LatticeNode& m = nodes_[k];
      if (m.end == end && surface(m) == w.surface) m.number = known = true;
    }
    if (known) continue;
    const std::size_t first = nodes_.size();
    // With neither a word nor an entry given, both models have to spell the number from their
    // parts or fall back.
    add_surface(begin, end, {w.surface, 0, nullptr, nullptr}, true, text_hash(reading(begin, end)));
    for (std::size_t k = first; k < nodes_.size(); ++k) nodes_[k].number = true;
  }
}

// Gathers the surfaces of one span from both models, cuts them down and makes their nodes.
// Surfaces that both models have escape the first cut, but not the second.
void JointLattice::make_nodes(int begin, int end, std::span<TrigramWord> trigram,
                              const SecondSpan* second) {
  // Only a reading of the second model has a number to be kept under, so spans known to the
  // trigram alone are made anew each time. Fixed clauses also rule out the memo.
  const bool memo = memo_usable_ && second != nullptr;
  if (memo && replay(second->reading, begin, end)) return;
  const std::size_t node_from = nodes_.size();
  const std::size_t word_from = words_.size();
  const std::size_t text_from = surfaces_.size();
  bool kana_made = false;
  // The second model's surfaces of the span; the trigram's words join theirs, or stand alone.
  const std::span<const SecondSurface> surfaces = second != nullptr
                                                      ? second_surfaces_.surfaces(second->reading)
                                                      : std::span<const SecondSurface>();
  std::vector<SpanSurface>& kept = kept_;
  kept.clear();
  second_words_.assign(surfaces.size(), nullptr);
  for (TrigramWord& t : trigram) {
    if (surface_of(t).empty()) continue;
    // An index into the second model's surfaces, or a negative number when the surface is not
    // among them.
    const int g = surfaces.empty()
                      ? -1
                      : second_surfaces_.find(second->reading, t.surface, text_hash(t.surface));
    if (g >= 0) {
      // Where several trigram words share a surface, the first one stands for it and the others
      // are dropped.
      if (second_words_[static_cast<std::size_t>(g)] == nullptr)
        second_words_[static_cast<std::size_t>(g)] = &t;
    } else if (std::none_of(kept.begin(), kept.end(),
                            [&](const SpanSurface& k) { return k.surface == t.surface; })) {
      kept.push_back({t.surface, 0, nullptr, &t});
    }
  }
  // Of the surfaces only the second model has, the cheapest kMaxSecondOnly stay.
  std::vector<SpanSurface>& only = second_only_;
  only.clear();
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    // All the second model's surfaces pass through here: those with a trigram word go to `kept`,
    // the others compete for the few places in `only`.
    const SpanSurface s{surfaces[k].surface, surfaces[k].cost, &surfaces[k], second_words_[k]};
    (s.word != nullptr ? kept : only).push_back(s);
  }
  if (only.size() > kMaxSecondOnly) {
    std::partial_sort(only.begin(), only.begin() + static_cast<std::ptrdiff_t>(kMaxSecondOnly),
                      only.end(),
                      [](const SpanSurface& a, const SpanSurface& b) { return a.cost < b.cost; });
    only.resize(kMaxSecondOnly);
  }
  kept.insert(kept.end(), only.begin(), only.end());
  // Of many surfaces, those the two models' own costs rank first.
  if (kept.size() > kMaxSurfaces) {
    auto estimate = [&](const SpanSurface& g) {
      const double unigram = g.word != nullptr ? g.word->unigram : 8.0;
      const double cost = g.second != nullptr ? g.cost : kStandInCost;
      return (*weights_)[kTrigramCost] * unigram + (*weights_)[kSecondCost] * cost / 1000.0;
    };
    // The first kMaxSurfaces by estimate, in the order they came where two estimate the same.
    ranked_.clear();
    // The index is the second part of the pair, so equal estimates are settled by the earlier
    // place and the choice does not depend on how partial_sort treats ties.
    for (std::size_t k = 0; k < kept.size(); ++k)
      ranked_.emplace_back(estimate(kept[k]), static_cast<std::uint32_t>(k));
    std::partial_sort(ranked_.begin(), ranked_.begin() + static_cast<std::ptrdiff_t>(kMaxSurfaces),
                      ranked_.end());
    // `only` has already been copied into `kept`, so it can serve as scratch space here.
    only.clear();
    for (std::size_t k = 0; k < kMaxSurfaces; ++k) only.push_back(kept[ranked_[k].second]);
    kept.swap(only);
  }

  const std::string_view text = reading(begin, end);
  const bool kana_reading = reading_hiragana(begin, end);
  const std::uint64_t reading_hash = text_hash(text);
  const std::size_t span_first = nodes_.size();
  bool other_letters = false;
  for (const SpanSurface& g : kept) {
    // A single character spelled as itself does the work of the kana node, which build then leaves
    // out.
    if (end == begin + 1 && g.surface == text) kana_made = true;
    if (!add_surface(begin, end, g, kana_reading, reading_hash).hiragana) other_letters = true;
  }
  // This waits until all the surfaces are in, since the one with other letters may come after the
  // kana. With はし and 橋 both kept, the はし nodes get kKanaLeft. Spans of one character are exempt.
  if (other_letters && end - begin >= 2) {
    for (std::size_t k = span_first; k < nodes_.size(); ++k) {
      if (nodes_[k].hiragana) nodes_[k].set(kKanaLeft);
    }
  }
  kana_made_ = kana_made_ || kana_made;
  // Must follow the marking above, or replayed nodes would lack kKanaLeft.
  if (memo) keep(second->reading, node_from, word_from, text_from, kana_made);
}

// Makes a node whose surface is its own reading, for a single character or for a whole fixed
// clause.
void JointLattice::add_kana_node(int begin, int end) {
  LatticeNode node;
  node.begin = begin;
  node.end = end;
  const std::string_view text = reading(begin, end);
  // Only one character is looked up as a trigram word; a longer clause always takes the unknown
  // word.
  const auto word = end - begin == 1 ? trigram_.find_word(text, text) : std::nullopt;
  node.words = static_cast<std::uint32_t>(words_.size());
  node.word_count = 1;
  words_.push_back(word.value_or(decoder::kUnknownWord));
  node.unigram = -trigram_.unigram_cost(words_.back());
  if (!word) node.set(kTrigramLacks);
  // The second model's fallback of its first character; a symbol's only for one character.
  const mozc::Fallback fallback =
      mozc::fallback_of(second_, chars_.codes[static_cast<std::size_t>(begin)], end - begin == 1);
  node.lid = fallback.lid;
  node.rid = fallback.rid;
  if (fallback.kind == mozc::Fallback::kSymbol) {
    node.cost = kSymbolCost;
  } else {
    // The cost grows with the length: a clause of three characters costs three times kStandInCost.
    node.cost = kStandInCost * (end - begin);
    node.set(kSecondLacks);
  }
  // Reading and surface are the same text, so one hash serves for both.
  const std::uint64_t hash = text_hash(text);
  set_surface(node, text, hash, hash);
  add_node(node, nullptr, surface_facts(text), reading_hiragana(begin, end));
}

// Rebuilds the lattice from nothing but the memo, which lives on between calls. Views and spans
// taken from an earlier build no longer hold afterwards.
void JointLattice::build(std::string_view reading, std::span<const int> constraint,
                         const Features& weights) {
  // `weights` is only pointed to, and read through this pointer while the nodes are made; the copy
  // in memo_weights_ is what later builds compare with.
  weights_ = &weights;
  memo_usable_ = constraint.empty();
  // Other weights may choose other surfaces, so nodes kept under the old ones cannot be used. The
  // size is checked only here, so one build may go past kMaxKept before the memo is emptied.
  if (second_surfaces_.bound() || weights != memo_weights_ || memo_nodes_.size() > kMaxKept) {
    // All four go together, since the memo's entries are places in the other three.
    memo_.clear();
    memo_nodes_.clear();
    memo_words_.clear();
    memo_text_.clear();
    memo_weights_ = weights;
  }
  reading_.assign(reading);
  collect(constraint);
  nodes_.clear();
  surfaces_.clear();
  words_.clear();
  const int n = length();
  node_first_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    node_first_[ui] = static_cast<int>(nodes_.size());
    int t = trigram_first_[ui];
    int s = second_first_[ui];
    const int t_end = trigram_first_[ui + 1];
    const int s_end = second_first_[ui + 1];
    // Starts afresh for each character, and is set by any span from it that keeps the character as
    // it is.
    kana_made_ = false;
    // Spans in rising order of their end, from both lists at once.
    while (t < t_end || s < s_end) {
      // A list that has run out counts as ending at 1 << 30, so the other one decides. Trigram
      // ends 1, 2, 2, 4 and second-model ends 2, 3 give the spans 1, 2, 3, 4, with both models
      // meeting at 2.
      const int end =
          std::min(t < t_end ? trigram_words_[static_cast<std::size_t>(t)].end : 1 << 30,
                   s < s_end ? second_spans_[static_cast<std::size_t>(s)].end : 1 << 30);
      const int t_from = t;
      while (t < t_end && trigram_words_[static_cast<std::size_t>(t)].end == end) ++t;
      const SecondSpan* second = nullptr;
      if (s < s_end && second_spans_[static_cast<std::size_t>(s)].end == end)
        second = &second_spans_[static_cast<std::size_t>(s++)];
      make_nodes(
          i, end,
          std::span<TrigramWord>(trigram_words_)
              .subspan(static_cast<std::size_t>(t_from), static_cast<std::size_t>(t - t_from)),
          second);
    }
    // Comes after all the spans from `i`, because it looks through their nodes for the number's
    // surface before making its own.
    add_numbers(i, constraint);
    // The character as it is, unless a node of the span spells it so already.
    if (!kana_made_ && decoder::fits_constraint(constraint, i, i + 1)) add_kana_node(i, i + 1);
  }
  node_first_[static_cast<std::size_t>(n)] = static_cast<int>(nodes_.size());
  // Runs before the sort, because a node it puts in goes behind the others of its character,
  // whatever its left id.
  cover_clauses(constraint);
  order_by_left_id();
}

void JointLattice::cover_clauses(std::span<const int> constraint) {
  // A leading clause that no node covers keeps its kana.
  const int n = length();
  int last = 0;
  for (int c : constraint) {
    // The offsets rise, so once one lies past the reading's end, the rest do too.
    if (c > n) break;
    bool covered = false;
    for (int k = node_first_[static_cast<std::size_t>(last)]; k < static_cast<int>(nodes_.size());
         ++k) {
      const LatticeNode& m = nodes_[static_cast<std::size_t>(k)];
      // Nodes lie in order of `begin`, so the first one that starts elsewhere ends the group.
      if (m.begin != last) break;
      if (m.end == c) covered = true;
    }
    if (!covered && c > last) {
      // Inserted among the nodes beginning at `last`: appended here, then moved into place.
      add_kana_node(last, c);
      LatticeNode node = nodes_.back();
      nodes_.pop_back();
      // The end of the group that begins at `last`. Left at the very end of nodes_, the new node
      // would be counted with another character.
      const auto at = nodes_.begin() + node_first_[static_cast<std::size_t>(last) + 1];
      nodes_.insert(at, node);
      // Each later group now starts one place further on: with three characters and a clause added
      // at 0, firsts of 0, 3, 5, 9 become 0, 4, 6, 10.
      for (std::size_t k = static_cast<std::size_t>(last) + 1; k <= static_cast<std::size_t>(n);
           ++k)
        ++node_first_[k];
    }
    last = c;
  }
}

void JointLattice::order_by_left_id() {
  // An insertion sort, which leaves each as it was where two have the same id (a character's
  // nodes are few, and mostly in order already).
  for (int i = 0; i < length(); ++i) {
    const auto first = nodes_.begin() + node_first_[static_cast<std::size_t>(i)];
    const auto last = nodes_.begin() + node_first_[static_cast<std::size_t>(i) + 1];
    for (auto k = first; k != last; ++k) {
      if (k == first || std::prev(k)->lid <= k->lid) continue;
      // Copied out first, because the shifting below overwrites its place. With ids 5, 9, 7, the 9
      // moves up and 7 takes its slot, giving 5, 7, 9.
      const LatticeNode node = *k;
      auto to = k;
      for (; to != first && std::prev(to)->lid > node.lid; --to) *to = *std::prev(to);
      *to = node;
    }
  }
}

}  // namespace rozu::host::search
