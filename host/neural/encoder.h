#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/neural/float16.h"

namespace rozu::host::neural {

// The sizes of a RoBERTa-style encoder and its masked-LM head.
struct EncoderShape {
  std::size_t vocab = 0;         // rows of the word embeddings and width of the LM head's output
  std::size_t hidden = 0;        // width of every hidden state
  std::size_t layers = 0;        // transformer blocks
  std::size_t heads = 0;         // attention heads; hidden is a multiple of it
  std::size_t intermediate = 0;  // width of the feed-forward layer
  std::size_t positions = 0;     // rows of the position embeddings
  std::int32_t pad_id = 1;       // positions count from pad_id + 1, as RoBERTa's do
  float eps = 1e-5f;             // layer norms' epsilon

  // The longest row the position embeddings allow, <s> and </s> included.
  std::size_t max_tokens() const {
    return positions > static_cast<std::size_t>(pad_id) + 1 ? positions - 1 - pad_id : 0;
  }
};

// One transformer block's weights: the linear layers' matrices ([out x in]) in float16, the
// biases and layer norms in float32.
struct LayerWeights {
  Float16Matrix query_w;
  const float* query_b = nullptr;
  Float16Matrix key_w;
  const float* key_b = nullptr;
  Float16Matrix value_w;
  const float* value_b = nullptr;
  Float16Matrix attention_out_w;
  const float* attention_out_b = nullptr;
  const float* attention_norm_w = nullptr;
  const float* attention_norm_b = nullptr;
  Float16Matrix intermediate_w;
  const float* intermediate_b = nullptr;
  Float16Matrix output_w;
  const float* output_b = nullptr;
  const float* output_norm_w = nullptr;
  const float* output_norm_b = nullptr;
};

// The whole model's weights.
struct EncoderWeights {
  Float16Matrix word_embeddings;                // [vocab x hidden]
  const float* position_embeddings = nullptr;   // [positions x hidden]
  const float* token_type_embedding = nullptr;  // [hidden]: type 0, the only one used
  const float* embedding_norm_w = nullptr;
  const float* embedding_norm_b = nullptr;
  std::vector<LayerWeights> layers;
  Float16Matrix head_dense_w;  // [hidden x hidden]
  const float* head_dense_b = nullptr;
  const float* head_norm_w = nullptr;
  const float* head_norm_b = nullptr;
  Float16Matrix own_decoder;                 // [vocab x hidden], when not tied
  const Float16Matrix* decoder_w = nullptr;  // the word embeddings when tied, else own_decoder
  const float* head_bias = nullptr;          // [vocab]
};

// One input of a batch: token ids (<s> ... </s>, the masked ones already <mask>) and the position
// whose prediction is wanted. Rows with the same ids are one sequence, read once, each row asking
// at its own target.
struct MaskedRow {
  std::span<const std::int32_t> ids;
  std::size_t target = 0;
};

// The forward pass over a batch of rows packed one after another (no padding): the matrix
// products run over every token of every row at once, the attention within each row. Only the
// target positions go through the last block's query side, its feed-forward layer and the LM head.
// Not thread-safe: it keeps its scratch buffers between calls.
class Encoder {
 public:
  // shape and weights must outlive the encoder; ids must be below shape.vocab and rows no longer
  // than shape.max_tokens() (the caller checks).
  Encoder(const EncoderShape& shape, const EncoderWeights& weights);

  // The LM head's input at each row's target (after its dense layer, GELU and layer norm):
  // rows.size() x shape.hidden floats into heads.
  void encode(std::span<const MaskedRow> rows, std::vector<float>& heads);

  // The tied decoder: logits (count x shape.vocab) of `count` rows of heads.
  void decode(const float* heads, std::size_t count, std::vector<float>& logits) const;

 private:
  void embed(std::span<const MaskedRow> rows);
  // One block over the packed states; with targets given, only those rows come out (in order).
  void block(const LayerWeights& w, std::span<const MaskedRow> rows,
             std::span<const std::size_t> targets);
  void attend(std::span<const MaskedRow> rows, std::span<const std::size_t> targets);

  // How a batch's rows lie among the packed tokens.
  struct Packing {
    std::vector<std::size_t> starts;     // each sequence's first token, and the end after them
    std::vector<std::size_t> first_row;  // each sequence's first row
    std::vector<std::size_t> of_row;     // each row's sequence
  };
  static Packing packing_of(std::span<const MaskedRow> rows);

  const EncoderShape& shape_;
  const EncoderWeights& weights_;
  Packing packing_;         // of the current batch
  std::size_t tokens_ = 0;  // packed tokens of the current batch
  // Scratch, kept between calls so that a run does not allocate per batch.
  std::vector<float> states_, query_, key_, value_, context_, attended_, wide_;
};

}  // namespace rozu::host::neural
