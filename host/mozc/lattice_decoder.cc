/*
 * Turns a reading into the cheapest chain of dictionary words and fallback characters, either
 * freely or for a given spelling, and ranks other words for one segment of a result. Both searches
 * first call prepare, which fills the per-character tables they make nodes from, then link nodes
 * by index through prev and hand the last one to trace. They share nodes_ as scratch, so each
 * clears it first and returns strings copied out of it. alternatives uses none of that scratch: it
 * works from the path it is given and the model.
 */
#include "host/mozc/lattice_decoder.h"

#include <algorithm>

#include "host/mozc/lattice_fallback.h"
#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host::mozc {

std::string MozcPath::surface() const {
  std::string s;
  for (const auto& seg : segments) {
    s += seg.surface;
  }
  return s;
}

LatticeDecoder::LatticeDecoder(const MozcModel& model, LatticeOptions options)
    : model_(model), options_(options) {
  const std::size_t ids = model_.id_count();
  // The seen tables hold generation numbers. Zero means not seen yet, because best_path raises
  // generation_ to 1 before its first boundary.
  rid_seen_.assign(ids, 0);
  rid_slot_.assign(ids, 0);
  lid_seen_.assign(ids, 0);
  lid_best_.assign(ids, 0);
  lid_from_.assign(ids, 0);
}

void LatticeDecoder::prepare(std::string_view reading) {
  // The tables depend only on the reading and the fixed options, so a repeated reading keeps them.
  // Without prepared_, a first call with an empty reading would match the empty reading_ and leave
  // found_first_ unfilled.
  if (prepared_ && reading == reading_) {
    return;
  }
  reading_.assign(reading);
  prepared_ = true;
  chars_.assign(reading_);
  // The dictionary's readings at each character.
  const std::size_t n = chars_.codes.size();
  found_.clear();
  found_first_.assign(n + 1, 0);
  one_char_.assign(n, 0);
  const std::string_view keyed(chars_.keyed);
  for (std::size_t i = 0; i < n; ++i) {
    found_first_[i] = static_cast<int>(found_.size());
    const std::size_t from = chars_.keyed_offsets[i];
    // The look-up window ends max_word_chars characters on, or at the end of the reading: with 30
    // and a reading of 12 characters, the window from character 5 ends at offset 12, the end.
    const std::size_t limit = chars_.keyed_offsets[std::min(n, i + options_.max_word_chars)];
    model_.for_each_prefix(keyed.substr(from, limit - from),
                           [&](std::size_t bytes, MozcModel::Entries entries) {
                             const int j = chars_.keyed_char_at[from + bytes];
                             // keyed_char_at is -1 at a byte offset that is not a character
                             // boundary, so a match ending inside a character makes no node.
                             if (j < 0) {
                               return;
                             }
                             // The lattice reads these next: start fetching them now.
                             if (!entries.all.empty()) {
                               __builtin_prefetch(entries.all.data());
                             }
                             found_.push_back({j, entries});
                             // Only a one-character reading decides whether the fallback is
                             // needed. Longer words do not count, since they leave the next
                             // boundary without an arrival from here.
                             if (static_cast<std::size_t>(j) != i + 1) {
                               return;
                             }
                             for (const Entry& e : entries.leading()) {
                               if (model_.usable(e)) {
                                 one_char_[i] = 1;
                               }
                             }
                           });
  }
  found_first_[n] = static_cast<int>(found_.size());
}

LatticeDecoder::Node LatticeDecoder::fallback_node(int at) const {
  const Fallback f = fallback_of(model_, chars_.codes[static_cast<std::size_t>(at)]);
  // Indexed by Fallback::Kind, so the order must stay that of its enumerators: kana, symbol,
  // other.
  const int costs[] = {options_.kana_cost, options_.symbol_cost, options_.other_cost};
  return {at, at + 1, f.lid, f.rid, costs[f.kind], nullptr};
}

MozcSegment LatticeDecoder::segment_of(const Node& n) const {
  MozcSegment s;
  // The offsets are those of the reading as given, not of its trie form, so the slice is the
  // original text.
  const std::size_t from = chars_.offsets[static_cast<std::size_t>(n.begin)];
  const std::size_t to = chars_.offsets[static_cast<std::size_t>(n.end)];
  s.reading = reading_.substr(from, to - from);
  s.surface = n.entry != nullptr ? std::string(model_.surface(*n.entry)) : s.reading;
  s.lid = n.lid;
  s.rid = n.rid;
  s.cost = n.cost;
  s.connection = n.connection;
  s.fallback = n.entry == nullptr;
  return s;
}

MozcPath LatticeDecoder::trace(int last, Cost cost) const {
  MozcPath path;
  path.cost = cost;
  // Node -1 stands for the start, so the walk ends there. When last is -1 the path has no segments
  // but still carries its cost.
  for (int k = last; k >= 0; k = nodes_[static_cast<std::size_t>(k)].prev) {
    path.segments.push_back(segment_of(nodes_[static_cast<std::size_t>(k)]));
  }
  std::reverse(path.segments.begin(), path.segments.end());
  return path;
}

MozcPath LatticeDecoder::best_path(std::string_view reading, std::uint16_t start_rid, bool to_eos) {
  // row() does no bounds check, so the id has to be brought into range before it picks a row.
  start_rid = checked(start_rid);
  prepare(reading);
  const int n = static_cast<int>(chars_.codes.size());

  // The nodes, by the character they start at: the entries that lead with distinct ids (the
  // others cost more with the same connections), and the fallbacks.
  nodes_.clear();
  start_first_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    start_first_[static_cast<std::size_t>(i)] = static_cast<int>(nodes_.size());
    for (const Found& f : found_at(i)) {
      for (const Entry& e : f.entries.leading()) {
        if (model_.usable(e)) {
          nodes_.push_back({i, f.end, e.lid, e.rid, e.cost, &e});
        }
      }
    }
    // With this, each character has a node to the next one, so each boundary can be reached and a
    // path exists for whatever the reading holds.
    if (!one_char_[static_cast<std::size_t>(i)]) {
      nodes_.push_back(fallback_node(i));
    }
  }
  start_first_[static_cast<std::size_t>(n)] = static_cast<int>(nodes_.size());
  // And by the character they end at.
  end_first_.assign(static_cast<std::size_t>(n) + 2, 0);
  for (const Node& m : nodes_) {
    // A counting sort by end. Counts go one slot up so that the running sum turns them into
    // starts: for n = 2 and nodes ending at 1, 2 and 2, the counts 0, 0, 1, 2 become 0, 0, 1, 3,
    // and the nodes ending at 2 lie in [1, 3).
    ++end_first_[static_cast<std::size_t>(m.end) + 1];
  }
  for (std::size_t j = 1; j < end_first_.size(); ++j) {
    end_first_[j] += end_first_[j - 1];
  }
  by_end_.resize(nodes_.size());
  // The cursors move as the slots fill, so they are a copy; end_first_ must keep the starts for
  // the search below.
  cursor_.assign(end_first_.begin(), end_first_.end() - 1);
  for (std::size_t k = 0; k < nodes_.size(); ++k) {
    by_end_[static_cast<std::size_t>(cursor_[static_cast<std::size_t>(nodes_[k].end)]++)] =
        static_cast<int>(k);
  }

  // Viterbi, a boundary at a time: the best arrival for each right id, then for each left id
  // of the nodes starting there the best arrival to continue from.
  for (int i = 0; i <= n; ++i) {
    // A new generation empties both per-id tables without touching them. When the counter wraps to
    // 0, old marks could match again, so the tables are cleared once and counting restarts at 1.
    if (++generation_ == 0) {
      std::fill(rid_seen_.begin(), rid_seen_.end(), 0);
      std::fill(lid_seen_.begin(), lid_seen_.end(), 0);
      generation_ = 1;
    }
    const std::uint32_t g = generation_;
    arrivals_.clear();
    if (i == 0) {
      arrivals_.push_back({0, row(start_rid), -1});
    } else {
      for (int k = end_first_[static_cast<std::size_t>(i)];
           k < end_first_[static_cast<std::size_t>(i) + 1]; ++k) {
        const int idx = by_end_[static_cast<std::size_t>(k)];
        const Node& m = nodes_[static_cast<std::size_t>(idx)];
        if (m.total >= kUnreachable) {
          continue;
        }
        // What follows a node costs the same for equal right ids, so one arrival per right id is
        // enough. On equal totals the node made first stays.
        if (rid_seen_[m.rid] != g) {
          rid_seen_[m.rid] = g;
          rid_slot_[m.rid] = static_cast<int>(arrivals_.size());
          arrivals_.push_back({m.total, row(m.rid), idx});
        } else {
          Arrival& a = arrivals_[static_cast<std::size_t>(rid_slot_[m.rid])];
          if (m.total < a.total) {
            a.total = m.total;
            a.node = idx;
          }
        }
      }
    }
    // At the last boundary the arrivals are left in place, as the closing step after the loop
    // reads them.
    if (i == n || arrivals_.empty()) {
      continue;
    }
    // Cheapest arrivals first: connection costs are never negative, so the search for a left
    // id's best arrival stops at the first arrival that costs more than the best found.
    std::sort(arrivals_.begin(), arrivals_.end(), [](const Arrival& a, const Arrival& b) {
      // std::sort does not keep the order of equal elements; the node index settles ties so that
      // the result is the same each time.
      return a.total != b.total ? a.total < b.total : a.node < b.node;
    });
    for (int k = start_first_[static_cast<std::size_t>(i)];
         k < start_first_[static_cast<std::size_t>(i) + 1]; ++k) {
      Node& m = nodes_[static_cast<std::size_t>(k)];
      const std::uint16_t l = m.lid;
      // Nodes with the same left id here share the best arrival whatever their own cost, so it is
      // searched once per left id and boundary.
      if (lid_seen_[l] != g) {
        lid_seen_[l] = g;
        Cost best = kUnreachable;
        int from = 0;
        // With arrivals of 100, 130 and 400 and connections of 50, 10 and 0, the best goes from
        // 150 to 140, and the search stops before 400.
        for (std::size_t a = 0; a < arrivals_.size() && arrivals_[a].total < best; ++a) {
          const Cost c = arrivals_[a].total + arrivals_[a].row[l];
          if (c < best) {
            best = c;
            from = static_cast<int>(a);
          }
        }
        lid_best_[l] = best;
        lid_from_[l] = from;
      }
      const Arrival& a = arrivals_[static_cast<std::size_t>(lid_from_[l])];
      m.total = lid_best_[l] + m.cost;
      m.prev = a.node;
      m.connection = static_cast<int>(lid_best_[l] - a.total);
    }
  }
  Cost best = kUnreachable;
  int last = -1;
  for (const Arrival& a : arrivals_) {
    // For an empty reading the only arrival is the start itself, giving an empty path that costs
    // the connection from start_rid into EOS, or 0 without to_eos.
    const Cost c = a.total + (to_eos ? a.row[kSentenceBoundaryId] : 0);
    if (c < best) {
      best = c;
      last = a.node;
    }
  }
  return trace(last, best);
}

std::optional<MozcPath> LatticeDecoder::best_path_spelling(std::string_view reading,
                                                           std::string_view surface,
                                                           std::uint16_t start_rid, bool to_eos) {
  start_rid = checked(start_rid);
  prepare(reading);
  const int n = static_cast<int>(chars_.codes.size());
  nodes_.clear();
  states_.clear();
  state_next_.clear();
  state_first_.assign(static_cast<std::size_t>(n) + 1, -1);
  // Finds or makes the state for this character and number of surface bytes spelled. Paths that
  // meet in one state have the same text left to read and to spell, so their continuations can be
  // shared.
  auto state_of = [&](int at, std::size_t spelled) {
    for (int s = state_first_[static_cast<std::size_t>(at)]; s >= 0;
         s = state_next_[static_cast<std::size_t>(s)]) {
      if (states_[static_cast<std::size_t>(s)].spelled == spelled) {
        return s;
      }
    }
    const int s = static_cast<int>(states_.size());
    states_.push_back({spelled, -1});
    state_next_.push_back(state_first_[static_cast<std::size_t>(at)]);
    state_first_[static_cast<std::size_t>(at)] = s;
    return s;
  };
  const int start = state_of(0, 0);
  for (int i = 0; i < n; ++i) {
    const std::size_t from = chars_.offsets[static_cast<std::size_t>(i)];
    const std::string_view own(std::string_view(reading_).substr(
        from, chars_.offsets[static_cast<std::size_t>(i) + 1] - from));
    // Every node into a state at i starts before i, so the states at i are complete.
    for (int s = state_first_[static_cast<std::size_t>(i)]; s >= 0;
         s = state_next_[static_cast<std::size_t>(s)]) {
      const std::size_t spelled = states_[static_cast<std::size_t>(s)].spelled;
      if (s != start && states_[static_cast<std::size_t>(s)].arriving < 0) {
        continue;
      }
      // The surface is used up while characters remain, and a node must spell at least one byte,
      // so nothing can continue from here. This also keeps the read of surface[spelled] in bounds.
      if (spelled >= surface.size()) {
        continue;
      }
      // The next code point to spell.
      std::uint32_t want = static_cast<unsigned char>(surface[spelled]);
      {
        // The lead byte gives the length, and each further byte adds six bits: E3 81 82 goes from
        // 3 to C1 to 3042, the code point of あ.
        const std::size_t k = want < 0x80 ? 1 : want < 0xE0 ? 2 : want < 0xF0 ? 3 : 4;
        want = k == 1 ? want : k == 2 ? (want & 0x1Fu) : k == 3 ? (want & 0x0Fu) : (want & 0x07u);
        for (std::size_t b = 1; b < k && spelled + b < surface.size(); ++b) {
          want = want << 6 | (static_cast<unsigned char>(surface[spelled + b]) & 0x3Fu);
        }
      }
      // Adds a node only if its word is the next part of the surface, choosing its predecessor at
      // once among the nodes that arrive in state s.
      auto add = [&](Node m, std::string_view word) {
        if (word.empty() || surface.size() - spelled < word.size() ||
            surface.compare(spelled, word.size(), word) != 0) {
          return;
        }
        Cost best = kUnreachable;
        int prev = -1;
        int connection = 0;
        if (s == start) {
          connection = row(start_rid)[m.lid];
          best = connection;
        }
        for (int a = states_[static_cast<std::size_t>(s)].arriving; a >= 0;
             a = nodes_[static_cast<std::size_t>(a)].next_arriving) {
          const Node& p = nodes_[static_cast<std::size_t>(a)];
          const Cost c = p.total + row(p.rid)[m.lid];
          if (c < best) {
            best = c;
            prev = a;
            connection = static_cast<int>(c - p.total);
          }
        }
        m.total = best + m.cost;
        m.prev = prev;
        m.connection = connection;
        // state_of may grow states_ and move its elements, so the state is looked up by index
        // again instead of through a kept reference. The new state lies at a later character,
        // which leaves the list being walked unchanged.
        const int into = state_of(m.end, spelled + word.size());
        m.next_arriving = states_[static_cast<std::size_t>(into)].arriving;
        states_[static_cast<std::size_t>(into)].arriving = static_cast<int>(nodes_.size());
        nodes_.push_back(m);
      };
      for (const Found& f : found_at(i)) {
        auto try_entry = [&](const Entry& e) {
          // Comparing the first code point is cheap and spares most entries the surface comparison
          // in add.
          if (e.first == want && model_.usable(e)) {
            add({i, f.end, e.lid, e.rid, e.cost, &e}, model_.surface(e));
          }
        };
        // The leading entries are ordered by cost, so they are scanned in full. Unlike best_path,
        // this search also needs the rest: a dearer entry with the same ids may be the one that
        // spells the surface.
        for (const Entry& e : f.entries.leading()) {
          try_entry(e);
        }
        // The rest are ordered by their first code point.
        const auto rest = f.entries.all.subspan(f.entries.distinct);
        auto it = std::lower_bound(rest.begin(), rest.end(), want,
                                   [](const Entry& e, std::uint32_t c) { return e.first < c; });
        for (; it != rest.end() && it->first == want; ++it) {
          try_entry(*it);
        }
      }
      if (!one_char_[static_cast<std::size_t>(i)]) {
        add(fallback_node(i), own);
      }
    }
  }
  // The start state has no arriving nodes, so the closing search below would find nothing for an
  // empty reading; only an empty surface fits it.
  if (n == 0) {
    if (!surface.empty()) {
      return std::nullopt;
    }
    return MozcPath{{}, to_eos ? row(start_rid)[kSentenceBoundaryId] : 0};
  }
  Cost best = kUnreachable;
  int last = -1;
  for (int s = state_first_[static_cast<std::size_t>(n)]; s >= 0;
       s = state_next_[static_cast<std::size_t>(s)]) {
    // Reaching the end of the reading is not enough: a path that has spelled only part of the
    // surface is no answer.
    if (states_[static_cast<std::size_t>(s)].spelled != surface.size()) {
      continue;
    }
    for (int a = states_[static_cast<std::size_t>(s)].arriving; a >= 0;
         a = nodes_[static_cast<std::size_t>(a)].next_arriving) {
      const Node& p = nodes_[static_cast<std::size_t>(a)];
      const Cost c = p.total + (to_eos ? row(p.rid)[kSentenceBoundaryId] : 0);
      if (c < best) {
        best = c;
        last = a;
      }
    }
  }
  if (last < 0) {
    return std::nullopt;
  }
  return trace(last, best);
}

std::vector<MozcSegment> LatticeDecoder::alternatives(const MozcPath& path, std::size_t index,
                                                      std::size_t limit, std::uint16_t start_rid,
                                                      bool to_eos) const {
  std::vector<MozcSegment> out;
  // A limit of 0 has to leave here, since the loop below compares the size with the limit only
  // after adding a segment.
  if (index >= path.segments.size() || limit == 0) {
    return out;
  }
  const MozcSegment& own = path.segments[index];
  const std::uint16_t before = checked(index == 0 ? start_rid : path.segments[index - 1].rid);
  // Without a next segment or EOS, next still holds the boundary id, but has_next keeps its
  // connection out of the score.
  const bool has_next = index + 1 < path.segments.size() || to_eos;
  const std::uint16_t next = checked(index + 1 < path.segments.size() ? path.segments[index + 1].lid
                                                                      : kSentenceBoundaryId);
  struct Scored {
    int score;
    const Entry* entry;
  };
  std::vector<Scored> scored;
  for (const Entry& e : model_.lookup(own.reading).all) {
    if (!model_.usable(e)) {
      continue;
    }
    // With a connection in of 200, a word cost of 3000 and a connection out of 150, the score is
    // 3350. The rest of the path is the same for each candidate, so it can be left out.
    const int score = row(before)[e.lid] + e.cost + (has_next ? row(e.rid)[next] : 0);
    scored.push_back({score, &e});
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score < b.score; });
  // Starting with the segment's own surface leaves it out of the results. As the candidates are
  // sorted, the first one met with a surface is its cheapest, and later ones are dropped.
  std::vector<std::string_view> seen{own.surface};
  for (const Scored& s : scored) {
    const std::string_view surface = model_.surface(*s.entry);
    if (surface.empty() || std::find(seen.begin(), seen.end(), surface) != seen.end()) {
      continue;
    }
    seen.push_back(surface);
    MozcSegment seg;
    seg.reading = own.reading;
    seg.surface = std::string(surface);
    seg.lid = s.entry->lid;
    seg.rid = s.entry->rid;
    seg.cost = s.entry->cost;
    seg.connection = row(before)[s.entry->lid];
    out.push_back(std::move(seg));
    if (out.size() == limit) {
      break;
    }
  }
  return out;
}

}  // namespace rozu::host::mozc
