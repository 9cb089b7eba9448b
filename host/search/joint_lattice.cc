#include "host/search/joint_lattice.h"

#include <algorithm>

#include "host/decoder/decoder.h"
#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host::search {
namespace {

bool is_hiragana(std::uint32_t c) { return (c >= 0x3041 && c <= 0x3096) || c == 0x30FC; }
// Letters of words: kana, kanji, Latin letters and digits (half and full width).
bool is_word_letter(std::uint32_t c) {
  return is_kana(c) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         c == 0x3005 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}

bool has_word_letter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = next_utf8(text, i);
    if (!c) return true;  // not UTF-8: never a symbol entry
    if (is_word_letter(*c)) return true;
  }
  return false;
}

std::uint64_t text_hash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : text) h = (h ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  return h;
}

bool starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  // The last byte of a first character tells most apart before a comparison is made.
  if (prefix.size() >= 3 && (text[at + 2] != prefix[2] || text[at + 1] != prefix[1])) return false;
  return text.compare(at, prefix.size(), prefix) == 0;
}


}  // namespace

bool all_hiragana(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = next_utf8(text, i);
    if (!c || !is_hiragana(*c)) return false;
  }
  return !text.empty();
}

JointLattice::JointLattice(const decoder::LanguageModel& trigram, const mozc::MozcModel& second)
    : trigram_(trigram), second_(second) {}

void JointLattice::collect(std::span<const int> constraint) {
  const std::string_view text(reading_);
  offsets_.clear();
  codes_.clear();
  keyed_.clear();
  keyed_offsets_.clear();
  for (std::size_t i = 0; i < text.size();) {
    offsets_.push_back(i);
    keyed_offsets_.push_back(keyed_.size());
    if (const auto c = next_utf8(text, i)) {
      codes_.push_back(*c);
      mozc::append_trie_char(keyed_, *c);
    } else {
      codes_.push_back(0xFFFD);
      keyed_ += text[i++];
    }
  }
  offsets_.push_back(text.size());
  keyed_offsets_.push_back(keyed_.size());
  keyed_char_at_.assign(keyed_.size() + 1, -1);
  for (std::size_t i = 0; i < keyed_offsets_.size(); ++i)
    keyed_char_at_[keyed_offsets_[i]] = static_cast<int>(i);

  const int n = length();
  trigram_words_.clear();
  second_words_.clear();
  trigram_first_.assign(static_cast<std::size_t>(n) + 1, 0);
  second_first_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    trigram_first_[ui] = static_cast<int>(trigram_words_.size());
    const std::size_t from = offsets_[ui];
    int j = i;
    trigram_.for_each_reading_prefix(
        agent_, text.substr(from), [&](std::size_t bytes, std::span<const decoder::ReadingWord> ws) {
          while (offsets_[static_cast<std::size_t>(j)] < from + bytes) ++j;
          if (offsets_[static_cast<std::size_t>(j)] != from + bytes) return;
          if (j - i > kMaxWordChars || !decoder::fits_constraint(constraint, i, j)) return;
          for (const decoder::ReadingWord& w : ws) {
            const std::string_view surface = trigram_.surface(w.word);
            if (surface.empty()) continue;
            trigram_words_.push_back({i, j, w.word, surface, -trigram_.decoded_cost(w.cost)});
          }
        });
    second_first_[ui] = static_cast<int>(second_words_.size());
    const std::size_t kfrom = keyed_offsets_[ui];
    const std::size_t limit = keyed_offsets_[std::min<std::size_t>(ui + kMaxWordChars, codes_.size())];
    second_.for_each_prefix(agent_, std::string_view(keyed_).substr(kfrom, limit - kfrom),
                            [&](std::size_t bytes, mozc::MozcModel::Entries entries) {
                              const int end = keyed_char_at_[kfrom + bytes];
                              if (end < 0 || !decoder::fits_constraint(constraint, i, end)) return;
                              for (const mozc::Entry& e : entries.all) {
                                if (!second_.usable(e)) continue;
                                const std::string_view surface = second_.surface(e);
                                if (surface.empty()) continue;
                                second_words_.push_back({i, end, &e, surface});
                              }
                            });
  }
  trigram_first_[static_cast<std::size_t>(n)] = static_cast<int>(trigram_words_.size());
  second_first_[static_cast<std::size_t>(n)] = static_cast<int>(second_words_.size());
}

void JointLattice::add_node(LatticeNode node, std::string_view surface) {
  node.surface = static_cast<std::uint32_t>(surfaces_.size());
  node.surface_bytes = static_cast<std::uint32_t>(surface.size());
  surfaces_.append(surface);
  node.own[kSecondCost] = node.cost / 1000.0;
  node.own[kNodes] = 1.0;
  node.hiragana = all_hiragana(surface);
  if (!node.hiragana && all_hiragana(reading(node.begin, node.end)) && !has_word_letter(surface))
    node.own[kSymbolInside] = 1.0;
  {
    std::size_t at = 0;
    const auto c = next_utf8(surface, at);
    if (c && at == surface.size() && ((*c >= 0x4E00 && *c <= 0x9FFF) || (*c >= 0x3400 && *c <= 0x4DBF)))
      node.own[kOneKanji] = 1.0;
  }
  nodes_.push_back(node);
}

bool JointLattice::spell_trigram(int begin, int end, std::string_view surface, LatticeNode& node,
                                 bool& unknown) {
  // Paths over (character, bytes of the surface spelled), a character at a time.
  struct State {
    int at;
    std::size_t spelled;
    double cost;
    int prev;
    std::uint32_t word;
  };
  std::vector<State> states{{begin, 0, 0.0, -1, 0}};
  const double unknown_cost = -trigram_.unigram_cost(decoder::kUnknownWord);
  auto reach = [&](int at, std::size_t spelled, double cost, int prev, std::uint32_t word) {
    for (State& s : states) {
      if (s.at == at && s.spelled == spelled) {
        if (cost < s.cost) s = {at, spelled, cost, prev, word};
        return;
      }
    }
    states.push_back({at, spelled, cost, prev, word});
  };
  for (std::size_t k = 0; k < states.size(); ++k) {
    const State s = states[k];
    if (s.at >= end) continue;
    const auto ua = static_cast<std::size_t>(s.at);
    for (int t = trigram_first_[ua]; t < trigram_first_[ua + 1]; ++t) {
      const TrigramWord& w = trigram_words_[static_cast<std::size_t>(t)];
      if (w.end > end || !starts_with(surface, s.spelled, w.surface)) continue;
      reach(w.end, s.spelled + w.surface.size(), s.cost + w.unigram, static_cast<int>(k), w.word);
    }
    // The character left as it is.
    const std::string_view c = reading(s.at, s.at + 1);
    if (starts_with(surface, s.spelled, c))
      reach(s.at + 1, s.spelled + c.size(), s.cost + unknown_cost, static_cast<int>(k),
            decoder::kUnknownWord);
  }
  int goal = -1;
  for (std::size_t k = 0; k < states.size(); ++k) {
    if (states[k].at == end && states[k].spelled == surface.size()) goal = static_cast<int>(k);
  }
  if (goal < 0) return false;
  const std::size_t first = words_.size();
  unknown = false;
  for (int k = goal; states[static_cast<std::size_t>(k)].prev >= 0;
       k = states[static_cast<std::size_t>(k)].prev) {
    const std::uint32_t w = states[static_cast<std::size_t>(k)].word;
    unknown = unknown || w == decoder::kUnknownWord;
    words_.push_back(w);
  }
  std::reverse(words_.begin() + static_cast<std::ptrdiff_t>(first), words_.end());
  node.words = static_cast<std::uint32_t>(first);
  node.word_count = static_cast<std::uint32_t>(words_.size() - first);
  node.unigram = states[static_cast<std::size_t>(goal)].cost;
  return true;
}

bool JointLattice::spell_second(int begin, int end, std::string_view surface, LatticeNode& node) {
  struct State {
    int at;
    std::size_t spelled;
    std::int64_t cost;
    std::uint16_t lid;
    std::uint16_t rid;
    int entries;
  };
  std::vector<State> states{{begin, 0, 0, 0, 0, 0}};
  auto reach = [&](const State& next) {
    for (State& s : states) {
      if (s.at == next.at && s.spelled == next.spelled) {
        if (next.cost < s.cost) s = next;
        return;
      }
    }
    states.push_back(next);
  };
  for (std::size_t k = 0; k < states.size(); ++k) {
    const State s = states[k];
    if (s.at >= end) continue;
    const auto ua = static_cast<std::size_t>(s.at);
    for (int t = second_first_[ua]; t < second_first_[ua + 1]; ++t) {
      const SecondWord& w = second_words_[static_cast<std::size_t>(t)];
      if (w.end > end || (s.entries == 0 && w.end == end) ||
          !starts_with(surface, s.spelled, w.surface))
        continue;
      const std::int64_t connection =
          s.entries == 0 ? 0 : second_.connection_cost(s.rid, w.entry->lid);
      reach({w.end, s.spelled + w.surface.size(), s.cost + w.entry->cost + connection,
             s.entries == 0 ? w.entry->lid : s.lid, w.entry->rid, s.entries + 1});
    }
  }
  for (const State& s : states) {
    if (s.at == end && s.spelled == surface.size() && s.entries > 1) {
      node.lid = s.lid;
      node.rid = s.rid;
      node.cost = static_cast<std::int32_t>(std::min<std::int64_t>(s.cost, 1 << 30));
      return true;
    }
  }
  return false;
}

void JointLattice::make_nodes(int begin, int end, std::span<const TrigramWord> trigram,
                              std::span<const SecondWord> second) {
  // The second model's entries of the span by surface (each surface text is stored once, so its
  // offset names it), and for each surface its cheapest.
  order_.clear();
  for (std::size_t k = 0; k < second.size(); ++k) order_.push_back(static_cast<int>(k));
  std::sort(order_.begin(), order_.end(), [&](int a, int b) {
    const std::uint32_t x = second[static_cast<std::size_t>(a)].entry->surface;
    const std::uint32_t y = second[static_cast<std::size_t>(b)].entry->surface;
    return x != y ? x < y : a < b;
  });
  using Group = SurfaceGroup;
  groups_.clear();
  for (std::size_t k = 0; k < order_.size();) {
    const SecondWord& w = second[static_cast<std::size_t>(order_[k])];
    std::size_t e = k;
    int cost = w.entry->cost;
    while (e < order_.size() &&
           second[static_cast<std::size_t>(order_[e])].entry->surface == w.entry->surface) {
      cost = std::min<int>(cost, second[static_cast<std::size_t>(order_[e])].entry->cost);
      ++e;
    }
    groups_.push_back({w.surface, k, e - k, cost, nullptr});
    k = e;
  }
  // The trigram's words join their surface's group, or stand alone; of the surfaces only the
  // second model has, the cheapest kMaxSecondOnly stay.
  std::vector<Group> kept;
  group_hashes_.clear();
  for (std::size_t k = 0; k < groups_.size(); ++k)
    group_hashes_.emplace_back(text_hash(groups_[k].surface), k);
  std::sort(group_hashes_.begin(), group_hashes_.end());
  for (const TrigramWord& t : trigram) {
    auto g = groups_.end();
    const std::uint64_t h = text_hash(t.surface);
    for (auto it = std::lower_bound(group_hashes_.begin(), group_hashes_.end(),
                                    std::make_pair(h, std::size_t{0}));
         it != group_hashes_.end() && it->first == h; ++it) {
      if (groups_[it->second].surface == t.surface) {
        g = groups_.begin() + static_cast<std::ptrdiff_t>(it->second);
        break;
      }
    }
    if (g != groups_.end()) {
      if (g->word == nullptr) g->word = &t;
    } else if (std::none_of(kept.begin(), kept.end(),
                            [&](const Group& k) { return k.surface == t.surface; })) {
      kept.push_back({t.surface, 0, 0, 0, &t});
    }
  }
  std::vector<Group> only;
  for (const Group& g : groups_) (g.word != nullptr ? kept : only).push_back(g);
  if (only.size() > kMaxSecondOnly) {
    std::partial_sort(only.begin(), only.begin() + static_cast<std::ptrdiff_t>(kMaxSecondOnly),
                      only.end(), [](const Group& a, const Group& b) { return a.cost < b.cost; });
    only.resize(kMaxSecondOnly);
  }
  kept.insert(kept.end(), only.begin(), only.end());
  // Of many surfaces, those the two models' own costs rank first.
  if (kept.size() > kMaxSurfaces) {
    auto estimate = [&](const Group& g) {
      const double unigram = g.word != nullptr ? g.word->unigram : 8.0;
      const double cost = g.count > 0 ? g.cost : kStandInCost;
      return (*weights_)[kTrigramCost] * unigram + (*weights_)[kSecondCost] * cost / 1000.0;
    };
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Group& a, const Group& b) { return estimate(a) < estimate(b); });
    kept.resize(kMaxSurfaces);
  }

  const std::size_t span_first = nodes_.size();
  bool other_letters = false;
  for (const Group& g : kept) {
    const std::string_view surface = g.surface;
    if (!all_hiragana(surface)) other_letters = true;
    LatticeNode node;
    node.begin = begin;
    node.end = end;
    // The trigram's side.
    bool unknown = false;
    if (g.word != nullptr) {
      node.words = static_cast<std::uint32_t>(words_.size());
      node.word_count = 1;
      words_.push_back(g.word->word);
      node.unigram = g.word->unigram;
    } else if (!spell_trigram(begin, end, surface, node, unknown)) {
      node.words = static_cast<std::uint32_t>(words_.size());
      node.word_count = 1;
      words_.push_back(decoder::kUnknownWord);
      node.unigram = -trigram_.unigram_cost(decoder::kUnknownWord);
      unknown = true;
    }
    node.own[kTrigramLacks] = unknown ? 1.0 : 0.0;
    node.own[kTrigramSplit] = node.word_count > 1 ? 1.0 : 0.0;
    // The second model's side: a node for each pair of ids its entries of the surface have.
    const std::size_t before = nodes_.size();
    for (std::size_t k = g.first; k < g.first + g.count; ++k) {
      const mozc::Entry& e = *second[static_cast<std::size_t>(order_[k])].entry;
      auto same = std::find_if(nodes_.begin() + static_cast<std::ptrdiff_t>(before), nodes_.end(),
                               [&](const LatticeNode& m) { return m.lid == e.lid && m.rid == e.rid; });
      if (same != nodes_.end()) {
        if (e.cost < same->cost) {
          same->cost = e.cost;
          same->own[kSecondCost] = e.cost / 1000.0;
        }
        continue;
      }
      LatticeNode m = node;
      m.lid = e.lid;
      m.rid = e.rid;
      m.cost = e.cost;
      add_node(m, surface);
    }
    if (nodes_.size() > before) continue;
    if (spell_second(begin, end, surface, node)) {
      node.own[kSecondSplit] = 1.0;
    } else {
      node.lid = node.rid = second_.noun_id();
      node.cost = kStandInCost;
      node.own[kSecondLacks] = 1.0;
    }
    add_node(node, surface);
  }
  if (other_letters && end - begin >= 2) {
    for (std::size_t k = span_first; k < nodes_.size(); ++k) {
      if (nodes_[k].hiragana) nodes_[k].own[kKanaLeft] = 1.0;
    }
  }
}

void JointLattice::add_kana_node(int begin, int end) {
  LatticeNode node;
  node.begin = begin;
  node.end = end;
  const std::string_view text = reading(begin, end);
  const auto word = end - begin == 1 ? trigram_.find_word(text, text) : std::nullopt;
  node.words = static_cast<std::uint32_t>(words_.size());
  node.word_count = 1;
  words_.push_back(word.value_or(decoder::kUnknownWord));
  node.unigram = -trigram_.unigram_cost(words_.back());
  node.own[kTrigramLacks] = word ? 0.0 : 1.0;
  const std::uint32_t c = codes_[static_cast<std::size_t>(begin)];
  const mozc::Symbol* symbol = end - begin == 1 && !is_kana(c) ? second_.symbol(c) : nullptr;
  if (symbol != nullptr) {
    node.lid = symbol->lid;
    node.rid = symbol->rid;
    node.cost = kSymbolCost;
  } else {
    node.lid = node.rid = is_kana(c) ? second_.noun_id() : second_.symbol_id();
    node.cost = kStandInCost * (end - begin);
    node.own[kSecondLacks] = 1.0;
  }
  add_node(node, text);
}

void JointLattice::build(std::string_view reading, std::span<const int> constraint,
                         const Features& weights) {
  weights_ = &weights;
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
    bool one_char = false;
    // Spans in rising order of their end, from both lists at once.
    while (t < t_end || s < s_end) {
      const int end = std::min(t < t_end ? trigram_words_[static_cast<std::size_t>(t)].end : 1 << 30,
                               s < s_end ? second_words_[static_cast<std::size_t>(s)].end : 1 << 30);
      const int t_from = t;
      const int s_from = s;
      while (t < t_end && trigram_words_[static_cast<std::size_t>(t)].end == end) ++t;
      while (s < s_end && second_words_[static_cast<std::size_t>(s)].end == end) ++s;
      make_nodes(i, end,
                 std::span<const TrigramWord>(trigram_words_).subspan(
                     static_cast<std::size_t>(t_from), static_cast<std::size_t>(t - t_from)),
                 std::span<const SecondWord>(second_words_).subspan(
                     static_cast<std::size_t>(s_from), static_cast<std::size_t>(s - s_from)));
    }
    // The character as it is, unless a node of the span spells it so already.
    for (int k = node_first_[ui]; k < static_cast<int>(nodes_.size()); ++k) {
      const LatticeNode& m = nodes_[static_cast<std::size_t>(k)];
      if (m.end == i + 1 && surface(m) == this->reading(i, i + 1)) one_char = true;
    }
    if (!one_char && decoder::fits_constraint(constraint, i, i + 1)) add_kana_node(i, i + 1);
  }
  node_first_[static_cast<std::size_t>(n)] = static_cast<int>(nodes_.size());
  // A leading clause that no node covers keeps its kana.
  int last = 0;
  for (int c : constraint) {
    if (c > n) break;
    bool covered = false;
    for (int k = node_first_[static_cast<std::size_t>(last)]; k < static_cast<int>(nodes_.size()); ++k) {
      const LatticeNode& m = nodes_[static_cast<std::size_t>(k)];
      if (m.begin != last) break;
      if (m.end == c) covered = true;
    }
    if (!covered && c > last) {
      // Inserted among the nodes beginning at `last`: appended here, then moved into place.
      add_kana_node(last, c);
      LatticeNode node = nodes_.back();
      nodes_.pop_back();
      const auto at = nodes_.begin() + node_first_[static_cast<std::size_t>(last) + 1];
      nodes_.insert(at, node);
      for (std::size_t k = static_cast<std::size_t>(last) + 1; k <= static_cast<std::size_t>(n); ++k)
        ++node_first_[k];
    }
    last = c;
  }
  // The nodes of each character by left id, so that a search meets each id once in a row.
  for (int i = 0; i < n; ++i) {
    std::stable_sort(nodes_.begin() + node_first_[static_cast<std::size_t>(i)],
                     nodes_.begin() + node_first_[static_cast<std::size_t>(i) + 1],
                     [](const LatticeNode& a, const LatticeNode& b) { return a.lid < b.lid; });
  }
}

}  // namespace rozu::host::search
