// A lattice decoder over Mozc's dictionary and connection costs (MozcModel):
// a node for every dictionary entry of every substring of the reading (up to
// max_word_chars characters), a one-character fallback node wherever the
// dictionary has no one-character entry, and the Viterbi path of least cost,
// where a path costs its words' costs plus the connection costs between
// neighbours (the right id of the left word, the left id of the right one).
// The sentence boundary (BOS and EOS) has id 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/mozc/lattice_fallback.h"
#include "host/mozc/mozc_model.h"

namespace rozu::host::mozc {

struct LatticeOptions {
  // Fallback nodes, for a character without a one-character dictionary entry at its place.
  int kana_cost = kFallbackKanaCost;      // kana, as a plain noun
  int symbol_cost = kFallbackSymbolCost;  // a symbol of the symbol dictionary, with its ids there
  int other_cost = kFallbackOtherCost;    // anything else, as a plain symbol
  // Longest dictionary entry looked up, in characters.
  std::size_t max_word_chars = 30;
};

// One word of a path.
struct MozcSegment {
  std::string reading;
  std::string surface;
  std::uint16_t lid = 0;
  std::uint16_t rid = 0;
  int cost = 0;           // the word's own
  int connection = 0;     // from the word before (or the starting id) into this one
  bool fallback = false;  // a fallback node, not a dictionary entry

  bool operator==(const MozcSegment&) const = default;
};

struct MozcPath {
  std::vector<MozcSegment> segments;
  // The words' costs and the connections, from the starting id on, and the one into EOS
  // when the path was asked to end there.
  std::int64_t cost = 0;

  std::string surface() const;
};

// Keeps its scratch space between calls, so one decoder serves one thread; any number of
// decoders can share a model, which must outlive them.
class LatticeDecoder {
 public:
  explicit LatticeDecoder(const MozcModel& model, LatticeOptions options = {});

  // (a) The best path for `reading` (UTF-8, hiragana), after a word whose right id is
  // `start_rid` (kSentenceBoundaryId: at the start of a sentence), closed by the connection
  // into EOS when `to_eos` (the reading ends a sentence). A start_rid out of range counts as
  // the sentence boundary. Paths of equal cost are told apart the same way on every run.
  MozcPath best_path(std::string_view reading, std::uint16_t start_rid = kSentenceBoundaryId,
                     bool to_eos = true);

  // (b) The best path among those whose surfaces, concatenated, are `surface`: the same lattice
  // as best_path's, restricted to the nodes that spell it left to right. Nothing when no path
  // spells it. Calls for the reading best_path or this was last called with share its
  // dictionary look-ups, so asking for several surfaces of one reading in a row is cheap.
  std::optional<MozcPath> best_path_spelling(std::string_view reading, std::string_view surface,
                                             std::uint16_t start_rid = kSentenceBoundaryId,
                                             bool to_eos = true);

  // (c) Other words for segment `index` of `path` (as best_path gave it for the same
  // start_rid and to_eos): the dictionary's entries of the same reading, cheapest first by
  // their cost plus the connections with the neighbouring segments (kept as they are), no two
  // with the same surface, the segment's own surface left out; at most `limit`. Each comes
  // with its connection from the word before; `cost` is its own.
  std::vector<MozcSegment> alternatives(const MozcPath& path, std::size_t index, std::size_t limit,
                                        std::uint16_t start_rid = kSentenceBoundaryId,
                                        bool to_eos = true) const;

  const LatticeOptions& options() const { return options_; }

 private:
  using Cost = std::int64_t;
  static constexpr Cost kUnreachable = Cost{1} << 60;

  struct Node {
    int begin;
    int end;
    std::uint16_t lid;
    std::uint16_t rid;
    int cost;
    const Entry* entry;         // nothing for a fallback node
    Cost total = kUnreachable;  // best path cost from the start through this node
    int prev = -1;              // the node before on that path (-1: the start)
    int connection = 0;         // into this node on that path
    int next_arriving = -1;     // best_path_spelling: the next node into the same state
  };
  // A right id that paths reach a boundary with: the best of them.
  struct Arrival {
    Cost total;
    const std::uint16_t* row;  // its row of connection costs
    int node;
  };
  // A dictionary reading found at a character: where it ends and its entries.
  struct Found {
    int end;
    MozcModel::Entries entries;
  };

  // Splits `reading` into characters and looks up the dictionary readings at each, unless
  // that was the last reading prepared.
  void prepare(std::string_view reading);
  std::span<const Found> found_at(int i) const {
    const auto from = static_cast<std::size_t>(found_first_[static_cast<std::size_t>(i)]);
    const auto to = static_cast<std::size_t>(found_first_[static_cast<std::size_t>(i) + 1]);
    return std::span<const Found>(found_).subspan(from, to - from);
  }
  // The fallback node's ids and cost for character `at`.
  Node fallback_node(int at) const;
  std::uint16_t checked(std::uint16_t id) const {
    return id < model_.id_count() ? id : kSentenceBoundaryId;
  }
  const std::uint16_t* row(std::uint16_t rid) const {
    return model_.index().costs.data() + std::size_t{rid} * model_.id_count();
  }
  MozcSegment segment_of(const Node& n) const;
  MozcPath trace(int last, Cost cost) const;

  const MozcModel& model_;
  LatticeOptions options_;
  // The prepared reading.
  std::string reading_;
  bool prepared_ = false;
  KeyedReading chars_;            // the reading's characters and its trie form
  std::vector<Found> found_;      // readings found, by the character they start at
  std::vector<int> found_first_;  // those at i: [found_first_[i], found_first_[i + 1])
  std::vector<char> one_char_;    // whether a one-character reading has usable entries at i
  // The lattice.
  std::vector<Node> nodes_;
  std::vector<int> start_first_;  // nodes starting at i: [start_first_[i], start_first_[i + 1])
  std::vector<int> end_first_;    // nodes ending at j: by_end_[end_first_[j] ...]
  std::vector<int> by_end_;
  std::vector<int> cursor_;
  std::vector<Arrival> arrivals_;
  // Per id, the boundary (generation) it was last seen at, and where.
  std::vector<std::uint32_t> rid_seen_;
  std::vector<int> rid_slot_;
  std::vector<std::uint32_t> lid_seen_;
  std::vector<Cost> lid_best_;
  std::vector<int> lid_from_;
  std::uint32_t generation_ = 0;
  // best_path_spelling: states (character, bytes of the surface spelled), by character.
  struct State {
    std::size_t spelled;
    int arriving;  // the first node into it (then Node::next_arriving)
  };
  std::vector<State> states_;
  std::vector<int> state_first_;  // states at i: a list through state_next_
  std::vector<int> state_next_;
};

}  // namespace rozu::host::mozc
