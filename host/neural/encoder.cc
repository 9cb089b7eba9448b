/*
 * Runs a RoBERTa-style encoder over a batch and returns hidden vectors for the masked positions,
 * which decode turns into vocabulary logits. encode first merges identical rows and packs the
 * distinct sequences end to end, then embeds them and passes them through the blocks. states_
 * carries the data from step to step: one row per packed token until the last block, one row per
 * batch row after it. packing_ and tokens_ must describe the current batch before embed, block or
 * attend run, since all three index by them.
 */
#include "host/neural/encoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "host/neural/kernels.h"
#include "host/neural/linear.h"
#include "host/neural/worker_pool.h"

namespace rozu::host::neural {

// Rows with tokens A (5 ids), B (3 ids) and A again give first_row {0, 1}, of_row {0, 1, 0} and
// starts {0, 5, 8}.
Encoder::Packing Encoder::packing_of(std::span<const MaskedRow> rows) {
  Packing p;
  std::size_t at = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& ids = rows[r].ids;
    // A batch holds tens of sequences: each row is looked for among those before it.
    const auto same = std::find_if(p.first_row.begin(), p.first_row.end(), [&](std::size_t first) {
      return std::ranges::equal(rows[first].ids, ids);
    });
    if (same != p.first_row.end()) {
      p.of_row.push_back(static_cast<std::size_t>(same - p.first_row.begin()));
      continue;
    }
    p.of_row.push_back(p.starts.size());
    p.starts.push_back(at);
    p.first_row.push_back(r);
    at += ids.size();
  }
  // The closing entry gives the last sequence a length too, as starts[s + 1] - starts[s], and
  // doubles as the packed token count.
  p.starts.push_back(at);
  return p;
}

Encoder::Encoder(const EncoderShape& shape, const EncoderWeights& weights)
    : shape_(shape), weights_(weights) {
  assert(shape.heads > 0 && shape.hidden % shape.heads == 0);
  assert(weights.layers.size() == shape.layers);
}

void Encoder::embed(std::span<const MaskedRow> rows) {
  const std::size_t h = shape_.hidden;
  states_.resize(tokens_ * h);
  float* out = states_.data();
  for (const std::size_t first : packing_.first_row) {
    const MaskedRow& row = rows[first];
    assert(row.ids.size() <= shape_.max_tokens() && row.target < row.ids.size());
    for (std::size_t i = 0; i < row.ids.size(); ++i, out += h) {
      const auto id = static_cast<std::size_t>(row.ids[i]);
      assert(id < shape_.vocab);
      weights_.word_embeddings.widen_rows(id, 1, out);
      // Positions restart in each sequence: with pad_id 1 its first token reads row 2, the next
      // row 3.
      const float* position =
          weights_.position_embeddings + (static_cast<std::size_t>(shape_.pad_id) + 1 + i) * h;
      const float* type = weights_.token_type_embedding;
      for (std::size_t k = 0; k < h; ++k) out[k] += position[k] + type[k];
    }
  }
  kernels::add_layer_norm(states_.data(), nullptr, tokens_, h, weights_.embedding_norm_w,
                          weights_.embedding_norm_b, shape_.eps);
}

// Fills context_ from query_, key_ and value_, which block must have computed already. Empty
// targets mean that every packed token asks.
void Encoder::attend(std::span<const MaskedRow> rows, std::span<const std::size_t> targets) {
  const std::size_t h = shape_.hidden;
  const std::size_t d = h / shape_.heads;
  const float scale = 1.0f / std::sqrt(static_cast<float>(d));
  const auto& starts = packing_.starts;
  const std::size_t queries = targets.empty() ? tokens_ : targets.size();
  context_.resize(queries * h);
  std::size_t longest = 0;
  // Takes the longest row so that one size of score buffer fits whichever sequence a thread picks
  // up.
  for (const auto& row : rows) longest = std::max(longest, row.ids.size());
  // Every (sequence, head) pair on its own, or with targets every (row, head) pair, spread over
  // the threads, each with its own scores.
  const std::size_t askers = targets.empty() ? packing_.first_row.size() : rows.size();
  workers::run(askers * shape_.heads, [&](std::size_t pair) {
    thread_local std::vector<float> scores;
    // The buffer outlives the call on its thread, so it is sized again for this batch.
    scores.resize(longest);
    const std::size_t asker = pair / shape_.heads;
    const std::size_t head = pair % shape_.heads;
    // All of a sequence's positions ask, or a row's target alone (query row `asker` of the
    // gathered ones) over the keys of the row's sequence.
    const std::size_t sequence = targets.empty() ? asker : packing_.of_row[asker];
    const std::size_t first_query = targets.empty() ? starts[sequence] : asker;
    const std::size_t length = starts[sequence + 1] - starts[sequence];
    // Heads lie side by side within a row of h floats: with hidden 768 and 12 heads, d is 64 and
    // head 2 starts at float 128. Each pair therefore writes its own slice of context_, and the
    // threads need no lock.
    kernels::attention_head(query_.data() + first_query * h + head * d,
                            key_.data() + starts[sequence] * h + head * d,
                            value_.data() + starts[sequence] * h + head * d,
                            context_.data() + first_query * h + head * d,
                            targets.empty() ? length : 1, length, d, h, scale, scores.data());
  });
}

void Encoder::block(const LayerWeights& w, std::span<const MaskedRow> rows,
                    std::span<const std::size_t> targets) {
  const std::size_t h = shape_.hidden;
  key_.resize(tokens_ * h);
  value_.resize(tokens_ * h);
  // Keys and values cover all tokens even in the last block, because a target still attends to its
  // whole sequence.
  kernels::linear(states_.data(), tokens_, h, w.key_w, w.key_b, key_.data());
  kernels::linear(states_.data(), tokens_, h, w.value_w, w.value_b, value_.data());
  // The block's input at the positions that come out: its residual.
  const std::size_t queries = targets.empty() ? tokens_ : targets.size();
  const float* input = states_.data();
  if (!targets.empty()) {
    wide_.resize(queries * h);
    for (std::size_t i = 0; i < queries; ++i) {
      std::copy_n(states_.data() + targets[i] * h, h, wide_.data() + i * h);
    }
    input = wide_.data();
  }
  query_.resize(queries * h);
  kernels::linear(input, queries, h, w.query_w, w.query_b, query_.data());
  attend(rows, targets);
  attended_.resize(queries * h);
  kernels::linear(context_.data(), queries, h, w.attention_out_w, w.attention_out_b,
                  attended_.data());
  kernels::add_layer_norm(attended_.data(), input, queries, h, w.attention_norm_w,
                          w.attention_norm_b, shape_.eps);
  // input may point into wide_, so the buffer is reused only now that the residual has been added.
  wide_.resize(queries * shape_.intermediate);
  kernels::linear(attended_.data(), queries, h, w.intermediate_w, w.intermediate_b, wide_.data());
  kernels::gelu(wide_.data(), wide_.size());
  // Overwriting states_ has to wait until here: keys, values and the residual were all read from
  // it. With targets it shrinks to one row per target.
  states_.resize(queries * h);
  kernels::linear(wide_.data(), queries, shape_.intermediate, w.output_w, w.output_b,
                  states_.data());
  kernels::add_layer_norm(states_.data(), attended_.data(), queries, h, w.output_norm_w,
                          w.output_norm_b, shape_.eps);
}

void Encoder::encode(std::span<const MaskedRow> rows, std::vector<float>& heads) {
  const std::size_t h = shape_.hidden;
  heads.resize(rows.size() * h);
  // Leaves before block could see an empty target list, which it would read as a request for all
  // tokens.
  if (rows.empty()) return;
  packing_ = packing_of(rows);
  tokens_ = packing_.starts.back();
  std::vector<std::size_t> targets;
  targets.reserve(rows.size());
  // Turns each target into an index among the packed tokens: with starts {0, 5, 8}, a row of
  // sequence 1 with target 2 becomes 7. Duplicate rows share a start but keep their own targets.
  for (std::size_t r = 0; r < rows.size(); ++r)
    targets.push_back(packing_.starts[packing_.of_row[r]] + rows[r].target);

  embed(rows);
  for (std::size_t layer = 0; layer < shape_.layers; ++layer) {
    const bool last = layer + 1 == shape_.layers;
    block(weights_.layers[layer], rows,
          last ? std::span<const std::size_t>(targets) : std::span<const std::size_t>());
  }
  // With no last block to narrow them, the states still hold every token, so the target rows are
  // gathered here.
  if (shape_.layers == 0) {
    std::vector<float> picked(rows.size() * h);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::copy_n(states_.data() + targets[i] * h, h, picked.data() + i * h);
    }
    states_ = std::move(picked);
  }
  // The masked-LM head up to its decoder: dense, GELU, layer norm.
  kernels::linear(states_.data(), rows.size(), h, weights_.head_dense_w, weights_.head_dense_b,
                  heads.data());
  kernels::gelu(heads.data(), heads.size());
  kernels::add_layer_norm(heads.data(), nullptr, rows.size(), h, weights_.head_norm_w,
                          weights_.head_norm_b, shape_.eps);
}

// Reads only the weights and its arguments, leaving the scratch buffers alone; each head yields
// shape_.vocab logits.
void Encoder::decode(const float* heads, std::size_t count, std::vector<float>& logits) const {
  logits.resize(count * shape_.vocab);
  kernels::linear(heads, count, shape_.hidden, *weights_.decoder_w, weights_.head_bias,
                  logits.data());
}

}  // namespace rozu::host::neural
