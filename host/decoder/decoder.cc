#include "host/decoder/decoder.h"

#include <algorithm>
#include <cfloat>
#include <queue>
#include <tuple>
#include <unordered_set>

namespace rozu::host::decoder {
namespace {

// Bound of the n-best search: paths with the same output can be many (every
// combined node doubles them), and the search stops with what it has found.
constexpr std::size_t kMaxHypotheses = 1 << 18;

// Bytes of a UTF-8 sequence by its first byte, as GLib counts characters.
std::size_t utf8_skip(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return 1;
}

// Pass-through kana from i - 1 to j: within one clause, or after them all.
bool check_overlaps(std::span<const int> constraint, int i, int j) {
  int last = 0;
  for (int c : constraint) {
    if (last <= i && i <= c && last <= j && j <= c) return true;
    last = c;
  }
  return i >= last;
}

}  // namespace

bool fits_constraint(std::span<const int> constraint, int i, int j) {
  int last = 0;
  for (int c : constraint) {
    if (i == last && j == c) return true;
    last = c;
  }
  return i >= last;
}

Decoder::Decoder(const LanguageModel& model) : model_(model) {}

std::vector<Path> Decoder::decode(std::string_view reading, int nbest,
                                  std::span<const int> constraint, const DecodeContext& context) {
  build_lattice(reading, constraint, context);
  add_pair_nodes();
  forward();
  return nbest <= 1 ? best_path() : nbest_paths(nbest);
}

void Decoder::add_word_node(Kind kind, int start, int column, std::uint32_t word) {
  add_word_node(kind, start, column, word, model_.unigram_cost(word), model_.unigram_backoff(word));
}

void Decoder::add_word_node(Kind kind, int start, int column, std::uint32_t word,
                            double unigram_cost, double unigram_backoff) {
  Node n{};
  n.kind = kind;
  n.start = start;
  n.column = column;
  n.word = word;
  n.unigram_cost = unigram_cost;
  n.unigram_backoff = unigram_backoff;
  columns_[static_cast<std::size_t>(column)].push_back(static_cast<int>(nodes_.size()));
  nodes_.push_back(n);
}

void Decoder::build_lattice(std::string_view reading, std::span<const int> constraint,
                            const DecodeContext& context) {
  reading_ = reading;
  char_offsets_.clear();
  for (std::size_t at = 0; at < reading.size();) {
    char_offsets_.push_back(at);
    at += utf8_skip(static_cast<unsigned char>(reading[at]));
  }
  const int length = static_cast<int>(char_offsets_.size());
  char_offsets_.push_back(reading.size());
  const auto columns = static_cast<std::size_t>(length) + 2;

  nodes_.clear();
  if (columns_.size() < columns) columns_.resize(columns);
  for (auto& c : columns_) c.clear();
  columns_.resize(columns);

  // The BOS node stands for the word before the reading: the sentence start, or the last word
  // of the context, whose bigram with the word before it is the first word's trigram context.
  const TrigramState start = start_state(model_, context);
  start_context_ = start.context;
  start_context_backoff_ =
      start_context_ != kNoBigram ? model_.bigram_backoff(start_context_) : 0.0;
  ends_sentence_ = context.ends_sentence;
  bos_ = static_cast<int>(nodes_.size());
  add_word_node(Kind::kBos, -1, 0, start.last);
  eos_ = static_cast<int>(nodes_.size());
  add_word_node(Kind::kEos, length, length + 1, model_.eos());

  for (int i = 0; i < length; ++i) {
    const std::size_t from = char_offsets_[static_cast<std::size_t>(i)];
    int j = i;
    model_.for_each_reading_prefix(
        reading.substr(from), [&](std::size_t bytes, std::span<const ReadingWord> words) {
          while (char_offsets_[static_cast<std::size_t>(j)] < from + bytes) ++j;
          if (!fits_constraint(constraint, i, j)) return;
          for (const ReadingWord& w : words) {
            add_word_node(Kind::kWord, i, j, w.word, model_.decoded_cost(w.cost),
                          model_.decoded_cost(w.backoff));
          }
        });
  }
  add_unknown_nodes(constraint);
  find_bigram_hits();
}

void Decoder::add_unknown_nodes(std::span<const int> constraint) {
  const int columns = static_cast<int>(columns_.size());
  for (int i = 1; i < columns; ++i) {
    for (int j = i; j < columns && columns_[static_cast<std::size_t>(j)].empty(); ++j) {
      if (!check_overlaps(constraint, i, j)) continue;
      add_word_node(Kind::kUnknown, i - 1, j, kUnknownWord);
    }
  }
}

void Decoder::StartIndex::build(const std::vector<int>& starts, const std::vector<Node>& nodes) {
  sorted.clear();
  for (std::size_t k = 0; k < starts.size(); ++k)
    sorted.emplace_back(nodes[static_cast<std::size_t>(starts[k])].word, static_cast<int>(k));
  std::sort(sorted.begin(), sorted.end());
  bits = 2;
  while ((std::size_t{1} << bits) < 2 * sorted.size()) ++bits;
  slots.assign(std::size_t{1} << bits, Slot{kEmptySlot, 0, 0});
  for (auto& f : filter) f = 0;
  for (const auto& entry : sorted) {
    const std::uint32_t h = hash(entry.first);
    filter[h >> 28] |= std::uint64_t{1} << ((h >> 22) & 63);
  }
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t end = i + 1;
    while (end < sorted.size() && sorted[end].first == sorted[i].first) ++end;
    std::size_t at = slot_of(sorted[i].first);
    while (slots[at].word != kEmptySlot) at = (at + 1) & (slots.size() - 1);
    slots[at] = {sorted[i].first, static_cast<std::uint32_t>(i),
                 static_cast<std::uint32_t>(end - i)};
    i = end;
  }
}

// Calls hit(list_index, start_pos) for every start whose word is in `list` (ascending), in
// the order of the list and then of the starts. A list up to 16 times as long as the starts is
// looked up word by word in their filter and hash table; through a longer one the starts
// gallop, over its skips (every kSkipStride-th word) when it has them.
template <typename Hit>
void Decoder::match_starts(std::span<const std::uint32_t> list, const StartIndex& index, Hit&& hit,
                           std::span<const std::uint32_t> skips) {
  const auto& starts = index.sorted;
  if (list.size() <= 16 * starts.size()) {
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::uint32_t word = list[i];
      if (!index.may_hold(word)) continue;
      for (std::size_t at = index.slot_of(word);; at = (at + 1) & mask) {
        const Slot& slot = index.slots[at];
        if (slot.word == word) {
          for (std::uint32_t k = 0; k < slot.count; ++k) hit(i, starts[slot.first + k].second);
          break;
        }
        if (slot.word == kEmptySlot) break;
      }
    }
    return;
  }
  const std::uint32_t* it = list.data();
  const std::uint32_t* const end = list.data() + list.size();
  if (!skips.empty()) {
    std::size_t block = 0;  // the last stride whose first word is at most the start's
    for (const auto& [word, pos] : starts) {
      std::size_t step = 1;
      while (block + step < skips.size() && skips[block + step] <= word) {
        block += step;
        step *= 2;
      }
      const auto* above = std::upper_bound(
          skips.data() + block, skips.data() + std::min(block + step, skips.size()), word);
      if (above != skips.data()) block = static_cast<std::size_t>(above - skips.data()) - 1;
      const std::uint32_t* low = std::max(it, list.data() + block * kSkipStride);
      const std::uint32_t* high = std::min(list.data() + (block + 1) * kSkipStride, end);
      it = std::lower_bound(low, high, word);
      if (it == end) return;
      if (*it == word) hit(static_cast<std::size_t>(it - list.data()), pos);
    }
    return;
  }
  for (const auto& [word, pos] : starts) {
    // Exponential search from the last place, then a binary search.
    std::size_t step = 1;
    const std::uint32_t* low = it;
    while (low + step < end && low[step] < word) {
      low += step;
      step *= 2;
    }
    it = std::lower_bound(low, std::min(low + step + 1, end), word);
    if (it == end) return;
    if (*it == word) hit(static_cast<std::size_t>(it - list.data()), pos);
  }
}

void Decoder::find_bigram_hits() {
  const std::size_t boundaries = columns_.size() - 1;
  for (auto* lists : {&ends_, &starts_}) {
    if (lists->size() < boundaries) lists->resize(boundaries);
    for (auto& l : *lists) l.clear();
  }
  if (sorted_starts_.size() < boundaries) sorted_starts_.resize(boundaries);
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    Node& w = nodes_[n];
    if (w.column < static_cast<int>(boundaries)) {
      auto& l = ends_[static_cast<std::size_t>(w.column)];
      w.column_pos = static_cast<int>(l.size());
      l.push_back(static_cast<int>(n));
    }
    if (w.start >= 0) {
      auto& l = starts_[static_cast<std::size_t>(w.start)];
      w.start_pos = static_cast<int>(l.size());
      l.push_back(static_cast<int>(n));
    }
  }
  // The successor lists are scattered through the index: ask for where all of them are, then
  // for their heads, so that the merges below do not wait for each one in turn.
  for (std::size_t b = 0; b < boundaries; ++b) {
    for (int p : ends_[b]) model_.prefetch_bigram_successors(node(p).word);
  }
  successors_.clear();
  for (std::size_t b = 0; b < boundaries; ++b) {
    for (int p : ends_[b]) {
      const auto s = model_.bigram_successors(node(p).word);
      if (!s.next.empty()) __builtin_prefetch(s.next.data());
      successors_.push_back(s);
    }
  }
  bigram_hits_.clear();
  std::size_t next_list = 0;
  for (std::size_t b = 0; b < boundaries; ++b) {
    StartIndex& sorted = sorted_starts_[b];
    sorted.build(starts_[b], nodes_);
    for (int p : ends_[b]) {
      const std::size_t first = bigram_hits_.size();
      const auto& successors = successors_[next_list++];
      // (The values are read below, once all are asked for.)
      match_starts(
          successors.next, sorted,
          [&](std::size_t at, int pos) {
            __builtin_prefetch(successors.values.data() + at);
            bigram_hits_.push_back({pos, successors.first + static_cast<BigramId>(at), 0, 0});
          },
          successors.skips);
      const auto hits = bigram_hits_.begin() + static_cast<std::ptrdiff_t>(first);
      if (bigram_hits_.end() - hits > 1) {
        std::sort(hits, bigram_hits_.end(),
                  [](const BigramHit& x, const BigramHit& y) { return x.pos < y.pos; });
      }
      Node& pn = nodes_[static_cast<std::size_t>(p)];
      pn.hits_first = static_cast<int>(first);
      pn.hit_count = static_cast<int>(bigram_hits_.size() - first);
    }
  }
  for (BigramHit& h : bigram_hits_) {
    const BigramValue& v = model_.bigram_value(h.bigram);
    h.cost = v.cost;
    h.backoff = v.backoff;
  }
}

void Decoder::add_pair_nodes() {
  // Combined nodes (pp, p) wherever a trigram (pp, p, n) exists and so does
  // the bigram (p, n), created in libkkc's visiting order (n by column, then
  // p, then pp): that order decides ties later. Pass-through nodes take no part.
  // First every such (pp, p, n): the bigrams (pp, p) whose p has bigrams (p, n).
  const std::size_t boundaries = columns_.size() - 1;
  hits_.clear();
  contexts_.clear();
  for (std::size_t k = 0; k < boundaries; ++k) {
    for (int pp : ends_[k]) {
      const Node& ppn = node(pp);
      if (ppn.kind == Kind::kUnknown) continue;
      for (const BigramHit& h : hits_of(ppn)) {
        const int p = starts_[k][static_cast<std::size_t>(h.pos)];
        const Node& pn = node(p);
        if (pn.kind != Kind::kWord || pn.column >= static_cast<int>(boundaries) ||
            pn.hit_count == 0) {
          continue;
        }
        model_.prefetch_trigram_successors(h.bigram);
        contexts_.push_back({p, pp, h.bigram});
      }
    }
  }
  for (const Context& c : contexts_) model_.prefetch_trigram_list(c.context);
  for (const Context& c : contexts_) {
    const Node& pn = node(c.p);
    const Node& ppn = node(c.pp);
    const auto& next_starts = starts_[static_cast<std::size_t>(pn.column)];
    for (const BigramHit& h : hits_of(pn)) {
      const int n = next_starts[static_cast<std::size_t>(h.pos)];
      if (node(n).kind == Kind::kUnknown) continue;
      double cost = 0;
      if (!model_.find_trigram(c.context, node(n).word, cost)) continue;
      hits_.push_back({n, pn.column_pos, ppn.column_pos, c.p, c.pp});
    }
  }
  // Then in libkkc's order; n's order is the order of creation within columns.
  std::sort(hits_.begin(), hits_.end(), [](const TrigramHit& a, const TrigramHit& b) {
    if (a.n != b.n) return a.n < b.n;
    if (a.p_pos != b.p_pos) return a.p_pos < b.p_pos;
    return a.pp_pos < b.pp_pos;
  });
  std::vector<std::pair<int, int>> added;  // (column, node)
  for (int i = 1; i <= static_cast<int>(boundaries); ++i) {
    for (int n : columns_[static_cast<std::size_t>(i)]) {
      auto it = std::lower_bound(hits_.begin(), hits_.end(), n,
                                 [](const TrigramHit& h, int key) { return h.n < key; });
      for (; it != hits_.end() && it->n == n; ++it) {
        if (node(it->pp).overlapped) continue;
        Node pair{};
        pair.kind = Kind::kPair;
        pair.start = node(it->pp).start;
        pair.column = node(it->p).column;
        pair.left = it->pp;
        pair.right = it->p;
        std::tie(pair.bigram, pair.bigram_backoff) = pair_context(it->pp, it->p);
        added.emplace_back(pair.column, static_cast<int>(nodes_.size()));
        nodes_.push_back(pair);
        nodes_[static_cast<std::size_t>(it->p)].overlapped = true;
      }
    }
  }
  for (const auto& [column, n] : added) columns_[static_cast<std::size_t>(column)].push_back(n);
}

Decoder::PairBigram Decoder::pair_bigram(int a, int b) const {
  const Node& x = node(a);
  const Node& y = node(b);
  if (x.column == y.start && x.column_pos >= 0 && y.start_pos >= 0) {
    const auto hits = hits_of(x);
    const auto it = std::lower_bound(hits.begin(), hits.end(), y.start_pos,
                                     [](const BigramHit& h, int pos) { return h.pos < pos; });
    if (it == hits.end() || it->pos != y.start_pos) return {kNoBigram, 0.0, 0.0};
    return {it->bigram, model_.decoded_cost(it->cost), model_.decoded_cost(it->backoff)};
  }
  const BigramId id = model_.find_bigram(x.word, y.word);
  if (id == kNoBigram) return {kNoBigram, 0.0, 0.0};
  return {id, model_.bigram_cost(id), model_.bigram_backoff(id)};
}

double Decoder::bigram_backoff_cost(int a, int b) const {
  if (b == eos_ && !ends_sentence_) return 0.0;
  const PairBigram bigram = pair_bigram(a, b);
  if (bigram.id != kNoBigram) return bigram.cost;
  return node(a).unigram_backoff + node(b).unigram_cost;
}

std::pair<BigramId, double> Decoder::pair_context(int a, int b) const {
  const PairBigram bigram = pair_bigram(a, b);
  return {bigram.id, bigram.backoff};
}

double Decoder::trigram_backoff_cost(BigramId context, double context_backoff, int b, int c) const {
  if (c == eos_ && !ends_sentence_) return 0.0;
  return backed_off(model_, context, context_backoff, node(c).word,
                    [&] { return bigram_backoff_cost(b, c); });
}

double Decoder::path_cost(int p, int n) const {
  const Node& pn = node(p);
  const Node& nn = node(n);
  if (!is_pair(p) && !is_pair(n)) {
    if (pn.kind == Kind::kBos) return start_cost(n);
    if (pn.previous >= 0) return trigram_backoff_cost(pn.bigram, pn.bigram_backoff, p, n);
    return 0.0;
  }
  double cost = 0.0;
  if (!is_pair(p)) {
    if (pn.kind == Kind::kBos) cost += start_cost(nn.left);
    cost += trigram_backoff_cost(pair_context(p, nn.left), nn.left, nn.right);
    if (pn.previous >= 0) cost += trigram_backoff_cost(pn.bigram, pn.bigram_backoff, p, nn.left);
    return cost;
  }
  if (node(pn.left).kind == Kind::kBos) cost += start_cost(pn.right);
  if (!is_pair(n)) {
    cost += trigram_backoff_cost(pn.bigram, pn.bigram_backoff, pn.right, n);
    return cost;
  }
  cost += trigram_backoff_cost(pn.bigram, pn.bigram_backoff, pn.right, nn.left);
  cost += trigram_backoff_cost(pair_context(pn.right, nn.left), nn.left, nn.right);
  return cost;
}

void Decoder::fill_row(std::size_t j, const Node& last, BigramId context, double context_backoff) {
  const auto& starts = starts_[j];
  const std::size_t width = starts.size();
  double* const row = sweep_row_.data();
  const auto hits = hits_of(last);
  const double backoff = last.unigram_backoff;
  for (std::size_t k = 0; k < width; ++k) row[k] = context_backoff + (backoff + start_costs_[k]);
  for (const BigramHit& h : hits) row[h.pos] = context_backoff + model_.decoded_cost(h.cost);
  if (context != kNoBigram) {
    // The trigrams (context, n): those whose (last, n) is a bigram, then the lone ones.
    for (const BigramHit& h : hits) {
      double cost = 0;
      const int n = starts[static_cast<std::size_t>(h.pos)];
      if (model_.find_trigram(context, node(n).word, cost)) row[h.pos] = cost;
    }
    const auto lone = model_.lone_trigrams(context);
    if (!lone.next.empty()) {
      match_starts(lone.next, sorted_starts_[j], [&](std::size_t at, int pos) {
        row[pos] = model_.decoded_cost(lone.costs[at]);
      });
    }
  }
  // A reading that does not end a sentence reaches EOS at no cost.
  if (!ends_sentence_ && static_cast<int>(j) == node(eos_).start) {
    row[static_cast<std::size_t>(node(eos_).start_pos)] = 0.0;
  }
}

void Decoder::sweep_boundary(std::size_t j) {
  // The best node before each word starting at j: the words ending at j, then the combined
  // nodes, the earlier winning a tie. A row holds the path costs from one of them to every
  // word starting there (see path_cost).
  const auto& starts = starts_[j];
  const std::size_t width = starts.size();
  start_costs_.resize(width);
  for (std::size_t k = 0; k < width; ++k) start_costs_[k] = node(starts[k]).unigram_cost;
  sweep_row_.resize(width);
  sweep_best_.assign(width, -DBL_MAX);
  sweep_from_.assign(width, -1);
  double* const row = sweep_row_.data();
  for (int p : columns_[j]) {
    const Node& pn = node(p);
    if (pn.kind == Kind::kBos) {
      fill_row(j, pn, start_context_, start_context_backoff_);
    } else if (pn.kind == Kind::kPair) {
      // The trigram after the pair's two words; a pair that begins at BOS brings that bigram.
      const Node& right = node(pn.right);
      fill_row(j, right, pn.bigram, pn.bigram_backoff);
      if (node(pn.left).kind == Kind::kBos) {
        const double first = start_cost(pn.right);
        for (std::size_t k = 0; k < width; ++k) row[k] = first + row[k];
      }
    } else if (pn.previous < 0) {
      for (std::size_t k = 0; k < width; ++k) row[k] = 0.0;
    } else {
      fill_row(j, pn, pn.bigram, pn.bigram != kNoBigram ? pn.bigram_backoff : 0.0);
    }
    const double base = pn.cost;
    for (std::size_t k = 0; k < width; ++k) {
      const double cost = base + row[k];
      if (cost > sweep_best_[k]) {
        sweep_best_[k] = cost;
        sweep_from_[k] = p;
      }
    }
  }
  for (std::size_t k = 0; k < width; ++k) {
    const auto n = static_cast<std::size_t>(starts[k]);
    best_words_[n] = {sweep_best_[k], sweep_from_[k]};
  }
}

void Decoder::forward() {
  const std::size_t columns = columns_.size();
  best_words_.resize(nodes_.size());
  for (std::size_t i = 1; i < columns; ++i) {
    // Every word ending at i - 1 has its score now.
    sweep_boundary(i - 1);
    const auto& column = columns_[i];
    for (int n : column) {
      const int j = node(n).start;
      if (j < 0) continue;
      double best = -DBL_MAX;
      int best_p = -1;
      // A word's best predecessor is the sweep's; a combined node's is found here.
      if (!is_pair(n)) {
        std::tie(best, best_p) = best_words_[static_cast<std::size_t>(n)];
      } else {
        for (const int p : columns_[static_cast<std::size_t>(j)]) {
          const double cost = node(p).cost + path_cost(p, n);
          if (cost > best) {
            best = cost;
            best_p = p;
          }
        }
      }
      if (best_p < 0) best_p = column.front();
      Node& nn = nodes_[static_cast<std::size_t>(n)];
      nn.cost = best;
      nn.previous = best_p;
      if (nn.kind != Kind::kPair) {
        const int before = is_pair(best_p) ? node(best_p).right : best_p;
        std::tie(nn.bigram, nn.bigram_backoff) = pair_context(before, n);
      }
    }
  }
}

void Decoder::append_segments(int n, Path& path) const {
  const Node& w = node(n);
  const std::size_t from = char_offsets_[static_cast<std::size_t>(w.start)];
  const std::size_t to = char_offsets_[static_cast<std::size_t>(w.column)];
  const std::string_view input = reading_.substr(from, to - from);
  path.push_back(
      {std::string(input), std::string(w.kind == Kind::kWord ? model_.surface(w.word) : input)});
}

void Decoder::append_output(int n, std::string& out) const {
  const Node& w = node(n);
  if (w.kind == Kind::kPair) {
    append_output(w.left, out);
    append_output(w.right, out);
  } else if (w.kind == Kind::kWord) {
    out += model_.surface(w.word);
  } else if (w.kind == Kind::kUnknown) {
    const std::size_t from = char_offsets_[static_cast<std::size_t>(w.start)];
    out += reading_.substr(from, char_offsets_[static_cast<std::size_t>(w.column)] - from);
  } else {
    out += w.kind == Kind::kBos ? "<s>" : "</s>";
  }
}

std::vector<Path> Decoder::best_path() {
  // Follow the best predecessors back from EOS, words in reverse.
  std::vector<int> words;
  for (int n = node(eos_).previous; n >= 0 && node(n).kind != Kind::kBos; n = node(n).previous) {
    const Node& w = node(n);
    if (w.kind != Kind::kPair) {
      words.push_back(n);
      continue;
    }
    words.push_back(w.right);
    if (node(w.left).kind == Kind::kBos) break;
    words.push_back(w.left);
  }
  Path path;
  for (auto it = words.rbegin(); it != words.rend(); ++it) append_segments(*it, path);
  scores_.assign(1, node(eos_).cost);
  return {path};
}

std::vector<Path> Decoder::nbest_paths(int nbest) {
  // A* from EOS back to BOS; the forward scores are the estimates.
  struct Hypothesis {
    int node;
    double gn;
    double fn;
    int next;
    std::uint64_t suffix;  // hash of the outputs from this node to EOS
  };
  // Two hypotheses at one node with the same output after it complete to the
  // same outputs, and the later one only to duplicates: it is not expanded.
  struct Expanded {
    std::size_t operator()(const std::pair<int, std::uint64_t>& k) const {
      return static_cast<std::size_t>(
          k.second ^ (static_cast<std::uint64_t>(k.first) * 0x9E3779B97F4A7C15ull));
    }
  };
  std::unordered_set<std::pair<int, std::uint64_t>, Expanded> expanded;
  std::string scratch;
  auto suffix_hash = [&](int n, std::uint64_t after) {
    scratch.clear();
    append_output(n, scratch);
    std::uint64_t h = after ^ 0xCBF29CE484222325ull;
    for (char c : scratch) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return (h ^ 0xFF) * 0x100000001B3ull;  // the end of one node's output
  };
  std::vector<Hypothesis> pool;
  auto worse = [&pool](int a, int b) {
    const auto& x = pool[static_cast<std::size_t>(a)];
    const auto& y = pool[static_cast<std::size_t>(b)];
    return x.fn != y.fn ? x.fn < y.fn : a > b;
  };
  std::priority_queue<int, std::vector<int>, decltype(worse)> open(worse);
  std::unordered_set<std::string> seen;
  std::vector<Path> paths;
  scores_.clear();

  pool.push_back({eos_, 0.0, DBL_MAX, -1, 0});
  open.push(0);
  while (!open.empty()) {
    const int h = open.top();
    open.pop();
    const Hypothesis current = pool[static_cast<std::size_t>(h)];
    if (current.node == bos_) {
      std::string output;
      for (int x = h; x >= 0; x = pool[static_cast<std::size_t>(x)].next) {
        append_output(pool[static_cast<std::size_t>(x)].node, output);
      }
      if (seen.insert(output).second) {
        Path path;
        for (int x = current.next; pool[static_cast<std::size_t>(x)].next >= 0;
             x = pool[static_cast<std::size_t>(x)].next) {
          const Node& w = node(pool[static_cast<std::size_t>(x)].node);
          if (w.kind == Kind::kPair) {
            append_segments(w.left, path);
            append_segments(w.right, path);
          } else {
            append_segments(pool[static_cast<std::size_t>(x)].node, path);
          }
        }
        paths.push_back(std::move(path));
        scores_.push_back(current.gn);
        if (static_cast<int>(paths.size()) == nbest) break;
      }
      continue;
    }
    const int start = node(current.node).start;
    if (start < 0) continue;  // a pair that begins at BOS leads nowhere backwards
    if (pool.size() > kMaxHypotheses) break;
    if (!expanded.insert({current.node, current.suffix}).second) continue;
    for (int q : columns_[static_cast<std::size_t>(start)]) {
      const double gn = path_cost(q, current.node) + current.gn;
      pool.push_back({q, gn, gn + node(q).cost, h, suffix_hash(q, current.suffix)});
      open.push(static_cast<int>(pool.size()) - 1);
    }
  }
  if (paths.empty()) return best_path();
  return paths;
}

}  // namespace rozu::host::decoder
