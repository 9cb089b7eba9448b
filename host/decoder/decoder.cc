#include "host/decoder/decoder.h"

#include <cfloat>
#include <queue>
#include <unordered_set>

namespace rozu::host::decoder {
namespace {

// Word id that scores kana passed through unconverted.
constexpr std::uint32_t kUnknownWord = 2;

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

// A dictionary word from i to j: inside the constrained clauses only whole
// clauses, after them anything.
bool check_constraint(std::span<const int> constraint, int i, int j) {
  int last = 0;
  for (int c : constraint) {
    if (i == last && j == c) return true;
    last = c;
  }
  return i >= last;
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

Decoder::Decoder(const LanguageModel& model) : model_(model) {}

std::vector<Path> Decoder::decode(std::string_view reading, int nbest, std::span<const int> constraint) {
  build_lattice(reading, constraint);
  add_pair_nodes();
  forward();
  return nbest <= 1 ? best_path() : nbest_paths(nbest);
}

void Decoder::add_word_node(Kind kind, int start, int column, std::uint32_t word) {
  Node n{};
  n.kind = kind;
  n.start = start;
  n.column = column;
  n.word = word;
  columns_[static_cast<std::size_t>(column)].push_back(static_cast<int>(nodes_.size()));
  nodes_.push_back(n);
}

void Decoder::build_lattice(std::string_view reading, std::span<const int> constraint) {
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

  bos_ = static_cast<int>(nodes_.size());
  add_word_node(Kind::kBos, -1, 0, model_.bos());
  eos_ = static_cast<int>(nodes_.size());
  add_word_node(Kind::kEos, length, length + 1, model_.eos());

  for (int i = 0; i < length; ++i) {
    const std::size_t from = char_offsets_[static_cast<std::size_t>(i)];
    int j = i;
    model_.for_each_reading_prefix(agent_, reading.substr(from),
                                   [&](std::size_t bytes, std::span<const std::uint32_t> words) {
                                     while (char_offsets_[static_cast<std::size_t>(j)] < from + bytes) ++j;
                                     if (!check_constraint(constraint, i, j)) return;
                                     for (std::uint32_t w : words) add_word_node(Kind::kWord, i, j, w);
                                   });
  }
  add_unknown_nodes(constraint);
  fill_bigram_tables();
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

void Decoder::fill_bigram_tables() {
  const std::size_t boundaries = columns_.size() - 1;
  for (auto* lists : {&ends_, &starts_}) {
    if (lists->size() < boundaries) lists->resize(boundaries);
    for (auto& l : *lists) l.clear();
  }
  if (bigram_tables_.size() < boundaries) bigram_tables_.resize(boundaries);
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
  for (std::size_t b = 0; b < boundaries; ++b) {
    auto& table = bigram_tables_[b];
    table.clear();
    for (int p : ends_[b]) {
      for (int n : starts_[b]) table.push_back(model_.find_bigram(node(p).word, node(n).word));
    }
  }
}

BigramId Decoder::pair_bigram(int a, int b) const {
  const Node& x = node(a);
  const Node& y = node(b);
  if (x.column == y.start && x.column_pos >= 0 && y.start_pos >= 0) {
    const auto boundary = static_cast<std::size_t>(x.column);
    return bigram_tables_[boundary][static_cast<std::size_t>(x.column_pos) * starts_[boundary].size() +
                                    static_cast<std::size_t>(y.start_pos)];
  }
  return model_.find_bigram(x.word, y.word);
}

void Decoder::add_pair_nodes() {
  // Combined nodes (pp, p) wherever a trigram (pp, p, n) exists, visited in
  // libkkc's order: that order decides ties later. Pass-through nodes take no part.
  const int columns = static_cast<int>(columns_.size());
  std::vector<std::pair<int, int>> added;  // (column, node)
  for (int i = 1; i < columns; ++i) {
    for (int n : columns_[static_cast<std::size_t>(i)]) {
      if (node(n).kind == Kind::kUnknown) continue;
      const int j = node(n).start;
      for (int p : columns_[static_cast<std::size_t>(j)]) {
        if (node(p).kind == Kind::kUnknown || pair_bigram(p, n) == kNoBigram) continue;
        const int k = node(p).start;
        if (k < 0) continue;
        for (int pp : columns_[static_cast<std::size_t>(k)]) {
          if (node(pp).kind == Kind::kUnknown || node(pp).overlapped) continue;
          const BigramId context = pair_bigram(pp, p);
          double ignored = 0;
          if (context == kNoBigram || !model_.find_trigram(context, node(n).word, ignored)) continue;
          Node pair{};
          pair.kind = Kind::kPair;
          pair.start = node(pp).start;
          pair.column = j;
          pair.left = pp;
          pair.right = p;
          pair.bigram = context;
          added.emplace_back(j, static_cast<int>(nodes_.size()));
          nodes_.push_back(pair);
          nodes_[static_cast<std::size_t>(p)].overlapped = true;
        }
      }
    }
  }
  for (const auto& [column, n] : added) columns_[static_cast<std::size_t>(column)].push_back(n);
}

double Decoder::bigram_backoff_cost(int a, int b) const {
  const BigramId id = pair_bigram(a, b);
  if (id != kNoBigram) return model_.bigram_cost(id);
  return model_.unigram_backoff(node(a).word) + model_.unigram_cost(node(b).word);
}

double Decoder::trigram_backoff_cost(BigramId context, int b, int c) const {
  double cost = 0;
  if (context != kNoBigram && model_.find_trigram(context, node(c).word, cost)) return cost;
  const double backoff = context != kNoBigram ? model_.bigram_backoff(context) : 0.0;
  return backoff + bigram_backoff_cost(b, c);
}

double Decoder::path_cost(int p, int n) const {
  const Node& pn = node(p);
  const Node& nn = node(n);
  if (!is_pair(p) && !is_pair(n)) {
    if (pn.kind == Kind::kBos) return bigram_backoff_cost(p, n);
    if (pn.previous >= 0) return trigram_backoff_cost(pn.bigram, p, n);
    return 0.0;
  }
  double cost = 0.0;
  if (!is_pair(p)) {
    if (pn.kind == Kind::kBos) cost += bigram_backoff_cost(p, nn.left);
    cost += trigram_backoff_cost(pair_bigram(p, nn.left), nn.left, nn.right);
    if (pn.previous >= 0) cost += trigram_backoff_cost(pn.bigram, p, nn.left);
    return cost;
  }
  if (node(pn.left).kind == Kind::kBos) cost += bigram_backoff_cost(pn.left, pn.right);
  if (!is_pair(n)) {
    cost += trigram_backoff_cost(pn.bigram, pn.right, n);
    return cost;
  }
  cost += trigram_backoff_cost(pn.bigram, pn.right, nn.left);
  cost += trigram_backoff_cost(pair_bigram(pn.right, nn.left), nn.left, nn.right);
  return cost;
}

void Decoder::forward() {
  const std::size_t columns = columns_.size();
  for (std::size_t i = 1; i < columns; ++i) {
    const auto& column = columns_[i];
    for (int n : column) {
      const int j = node(n).start;
      if (j < 0) continue;
      double best = -DBL_MAX;
      int best_p = -1;
      for (int p : columns_[static_cast<std::size_t>(j)]) {
        const double cost = node(p).cost + path_cost(p, n);
        if (cost > best) {
          best = cost;
          best_p = p;
        }
      }
      if (best_p < 0) best_p = column.front();
      Node& nn = nodes_[static_cast<std::size_t>(n)];
      nn.cost = best;
      nn.previous = best_p;
      if (nn.kind != Kind::kPair) {
        const int before = is_pair(best_p) ? node(best_p).right : best_p;
        nodes_[static_cast<std::size_t>(n)].bigram = pair_bigram(before, n);
      }
    }
  }
}

void Decoder::append_segments(int n, Path& path) const {
  const Node& w = node(n);
  const std::size_t from = char_offsets_[static_cast<std::size_t>(w.start)];
  const std::size_t to = char_offsets_[static_cast<std::size_t>(w.column)];
  const std::string_view input = reading_.substr(from, to - from);
  path.push_back({std::string(input), std::string(w.kind == Kind::kWord ? model_.surface(w.word) : input)});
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

std::vector<Path> Decoder::best_path() const {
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
  return {path};
}

std::vector<Path> Decoder::nbest_paths(int nbest) const {
  // A* from EOS back to BOS; the forward scores are the estimates.
  struct Hypothesis {
    int node;
    double gn;
    double fn;
    int next;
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

  pool.push_back({eos_, 0.0, DBL_MAX, -1});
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
        if (static_cast<int>(paths.size()) == nbest) break;
      }
      continue;
    }
    const int start = node(current.node).start;
    if (start < 0) continue;  // a pair that begins at BOS leads nowhere backwards
    for (int q : columns_[static_cast<std::size_t>(start)]) {
      const double gn = path_cost(q, current.node) + current.gn;
      pool.push_back({q, gn, gn + node(q).cost, h});
      open.push(static_cast<int>(pool.size()) - 1);
    }
  }
  return paths;
}

}  // namespace rozu::host::decoder
