/*
 * Loads a masked language model and scores tokens with it. Loading reads the config, the tokenizer
 * and the weights file in turn, checks that they agree, then fills weights_ with float16 copies of
 * the matrices and pointers to the other tensors' floats. The encoder is built last, from the
 * bound weights. Scoring runs a batch through the encoder into heads_, decodes that into logits
 * over the vocabulary and normalises them with log_sum_exp. Both scoring methods write heads_, so
 * one model takes one call at a time.
 */
#include "host/neural/masked_lm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "host/neural/kernels.h"
#include "host/neural/linear.h"
#include "host/neural/model_config.h"
#include "host/neural/safetensors.h"
#include "host/neural/worker_pool.h"

namespace rozu::host::neural {
namespace {

// The LM head's logits are made this many rows at a time, which bounds their memory (about 1 MB a
// row with XLM-R's vocabulary) whatever the batch.
constexpr std::size_t kDecodeRows = 32;
// The largest magnitude float16 holds.
constexpr float kLargestHalf = 65504.0f;
// A matrix is copied into float16 this many floats at a time.
constexpr std::size_t kLoadFloats = std::size_t{1} << 22;

std::string shape_text(const std::vector<std::size_t>& shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(shape[i]);
  }
  return text + "]";
}

// A negative dimension is shown as 0, since the cast to size_t would turn -1 into a huge number:
// {-1, 1024} prints as "[0, 1024]".
std::string shape_text(const std::vector<std::int64_t>& shape) {
  std::vector<std::size_t> sizes;
  for (const auto n : shape)
    sizes.push_back(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  return shape_text(sizes);
}

}  // namespace

// Defined here, where safetensors.h makes SafetensorsFile complete: the header only declares it,
// and unique_ptr needs the full type to delete it.
MaskedLm::~MaskedLm() = default;

std::unique_ptr<MaskedLm> MaskedLm::open(const std::string& folder, std::string* why) {
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return open(ModelFiles{base + kConfigFile, base + kTokenizerFile, base + kWeightsFile}, why);
}

// Stops at the first failure and writes the reason to *why, so why must not be null. The local
// unique_ptr frees whatever was loaded before.
std::unique_ptr<MaskedLm> MaskedLm::open(const ModelFiles& files, std::string* why) {
  if (!kernels::open_linear(why)) return nullptr;
  const std::string& config_path = files.config;
  const auto config = read_encoder_config(config_path, why);
  if (!config) return nullptr;
  std::unique_ptr<MaskedLm> model(new MaskedLm());
  model->tokenizer_ = Tokenizer::load(files.tokenizer, why);
  if (!model->tokenizer_) return nullptr;
  model->file_ = SafetensorsFile::open(files.weights, why);
  if (!model->file_) return nullptr;

  auto& shape = model->shape_;
  shape.vocab = static_cast<std::size_t>(config->vocab_size);
  shape.hidden = static_cast<std::size_t>(config->hidden_size);
  shape.layers = static_cast<std::size_t>(config->num_hidden_layers);
  shape.heads = static_cast<std::size_t>(config->num_attention_heads);
  shape.intermediate = static_cast<std::size_t>(config->intermediate_size);
  shape.positions = static_cast<std::size_t>(config->max_position_embeddings);
  shape.pad_id = config->pad_token_id;
  shape.eps = static_cast<float>(config->layer_norm_eps);
  const auto fail = [&](const std::string& reason) {
    *why = config_path + ": " + reason;
    return nullptr;
  };
  if (shape.vocab == 0 || shape.hidden == 0 || shape.heads == 0 || shape.intermediate == 0) {
    return fail("the model's sizes must not be 0");
  }
  if (shape.hidden % shape.heads != 0) {
    return fail("hidden_size " + std::to_string(shape.hidden) + " is not a multiple of " +
                "num_attention_heads " + std::to_string(shape.heads));
  }
  if (config->hidden_act != "gelu")
    return fail("hidden_act \"" + config->hidden_act + "\" is not gelu");
  if (config->type_vocab_size < 1) return fail("type_vocab_size must be at least 1");
  if (shape.pad_id != Tokenizer::kPad || config->bos_token_id != Tokenizer::kBos ||
      config->eos_token_id != Tokenizer::kEos) {
    return fail("the special tokens are not <s>=0, <pad>=1, </s>=2 as the tokenizer's");
  }
  if (shape.max_tokens() < 3) return fail("max_position_embeddings leaves no room for a text");
  // The model may have more rows than the tokenizer has ids, but not fewer: an id past the last
  // row would read outside the word embeddings.
  if (static_cast<std::size_t>(model->tokenizer_->vocab_size()) > shape.vocab) {
    return fail("vocab_size " + std::to_string(shape.vocab) + " is smaller than the tokenizer's " +
                std::to_string(model->tokenizer_->vocab_size()) + " ids");
  }
  if (!model->bind(why)) return nullptr;
  model->encoder_ = std::make_unique<Encoder>(model->shape_, model->weights_);
  return model;
}

const Tensor* MaskedLm::tensor(const std::string& name, std::initializer_list<std::size_t> shape,
                               std::string* why) const {
  const std::string full = prefix_ + name;
  const Tensor* tensor = file_->find(full);
  if (tensor == nullptr && !prefix_.empty() && name.rfind("lm_head.", 0) == 0) {
    tensor = file_->find(name);
  }
  if (tensor == nullptr) {
    *why = file_->path() + ": tensor " + full + " is missing";
    return nullptr;
  }
  const std::vector<std::size_t> wanted(shape);
  // The rank is compared first and a mismatch ends the loop, so a tensor with fewer dimensions is
  // not indexed past its end.
  bool same = tensor->shape.size() == wanted.size();
  for (std::size_t i = 0; same && i < wanted.size(); ++i) {
    same = tensor->shape[i] >= 0 && static_cast<std::size_t>(tensor->shape[i]) == wanted[i];
  }
  if (!same) {
    *why = file_->path() + ": tensor " + tensor->name + " has shape " + shape_text(tensor->shape) +
           ", config.json gives " + shape_text(wanted);
    return nullptr;
  }
  return tensor;
}

// Points into the mapping where mapped_floats() can give the values in place, and otherwise into a
// buffer kept in widened_. Both belong to the model, so the pointer must not outlive it.
const float* MaskedLm::floats(const std::string& name, std::initializer_list<std::size_t> shape,
                              std::string* why) {
  const Tensor* found = tensor(name, shape, why);
  if (found == nullptr) return nullptr;
  auto mapped = mapped_floats(*found);
  if (mapped.empty() && element_count(*found) > 0) {
    // Growing widened_ moves the inner vectors but not their heap storage, so pointers returned
    // for earlier tensors stay valid.
    auto& copy = widened_.emplace_back(element_count(*found));
    to_float(*found, copy);
    mapped = copy;
  }
  // One NaN or infinity would spread through the forward pass, so the whole tensor is scanned at
  // load time.
  const auto bad =
      std::find_if(mapped.begin(), mapped.end(), [](float v) { return !std::isfinite(v); });
  if (bad != mapped.end()) {
    *why = file_->path() + ": tensor " + found->name + " holds " + std::to_string(*bad) +
           " at element " + std::to_string(bad - mapped.begin());
    return nullptr;
  }
  return mapped.data();
}

// Works in chunks: each is read as float32, checked and stored by the workers, then released. On
// failure out is left partly filled, and the caller must drop it.
bool MaskedLm::matrix(const std::string& name, std::size_t rows, std::size_t cols,
                      Float16Matrix& out, std::string* why) {
  const Tensor* found = tensor(name, {rows, cols}, why);
  if (found == nullptr) return false;
  out = Float16Matrix(rows, cols);
  if (cols == 0) return true;
  // A few megabytes of rows at a time, whose pages in the mapping are given back once copied, so
  // that the file's float32 bytes do not stay resident beside their float16 copy.
  constexpr std::size_t kBlock = Float16Matrix::kBlock;
  // Rounded down to whole blocks, but at least one, so that every chunk starts on a block
  // boundary. With 1024 columns and blocks of 48 rows, 4194304 / 1024 = 4096 rows, 4096 / 48 = 85
  // blocks, and 85 * 48 = 4080 rows.
  const std::size_t chunk_rows = std::max<std::size_t>(1, kLoadFloats / cols / kBlock) * kBlock;
  const std::size_t size = dtype_size(found->dtype);
  const auto mapped = mapped_floats(*found);
  std::vector<float> buffer;
  for (std::size_t first = 0; first < rows; first += chunk_rows) {
    const std::size_t count = std::min(chunk_rows, rows - first);
    std::span<const float> values;
    if (!mapped.empty()) {
      values = mapped.subspan(first * cols, count * cols);
    } else {
      buffer.resize(count * cols);
      to_float(*found, first * cols, buffer);
      values = buffer;
    }
    // The workers take whole blocks of rows each.
    // A value float16 cannot hold (or no number at all) would make every score meaningless.
    std::atomic<std::size_t> bad{values.size()};
    // first and row are both multiples of kBlock, so no two tasks write to the same block of out.
    // Only the last task of the last chunk can have fewer rows.
    workers::run((count + kBlock - 1) / kBlock, [&](std::size_t task) {
      const std::size_t row = task * kBlock;
      const auto block = values.subspan(row * cols, std::min(kBlock, count - row) * cols);
      bool in_range = true;
      // NaN fails this comparison too, so it counts as out of range along with magnitudes above
      // 65504.
      for (const float v : block) in_range &= std::fabs(v) <= kLargestHalf;
      if (!in_range) {
        const auto at = std::find_if(block.begin(), block.end(),
                                     [](float v) { return !(std::fabs(v) <= kLargestHalf); });
        const auto index = row * cols + static_cast<std::size_t>(at - block.begin());
        // Keeps the lowest bad index whichever worker gets there first: a failed exchange reloads
        // seen, and the loop ends once seen is at or below index. If tasks find 5000 and 300, bad
        // ends at 300 in either order.
        for (std::size_t seen = bad; index < seen && !bad.compare_exchange_weak(seen, index);) {
        }
      }
      out.set_rows(first + row, block);
    });
    // bad still equals values.size() when nothing was found. It counts from the chunk's start, so
    // the message adds first * cols to give the place in the whole tensor.
    if (bad < values.size()) {
      *why = file_->path() + ": tensor " + found->name + " holds " + std::to_string(values[bad]) +
             " at element " + std::to_string(first * cols + bad) + ", beyond float16's range";
      return false;
    }
    // This waits until the workers are done, as values may point into these pages. The range is in
    // bytes of the file's type: 4080 rows of 1024 float32 values are 4080 * 1024 * 4 = 16711680
    // bytes.
    file_->release(found->data.subspan(first * cols * size, count * cols * size));
  }
  return true;
}

// The || chains stop at the first failure, so *why keeps its reason. prefix_ is set first because
// tensor() puts it before each name.
bool MaskedLm::bind(std::string* why) {
  prefix_ = file_->find("roberta.embeddings.word_embeddings.weight") != nullptr ? "roberta." : "";
  const std::size_t v = shape_.vocab, h = shape_.hidden, i = shape_.intermediate;
  auto& w = weights_;
  const auto get = [&](const std::string& name, std::initializer_list<std::size_t> shape,
                       const float** out) {
    *out = floats(name, shape, why);
    return *out != nullptr;
  };
  const auto get_matrix = [&](const std::string& name, std::size_t rows, std::size_t cols,
                              Float16Matrix* out) { return matrix(name, rows, cols, *out, why); };
  if (!get_matrix("embeddings.word_embeddings.weight", v, h, &w.word_embeddings) ||
      !get("embeddings.position_embeddings.weight", {shape_.positions, h},
           &w.position_embeddings) ||
      !get("embeddings.LayerNorm.weight", {h}, &w.embedding_norm_w) ||
      !get("embeddings.LayerNorm.bias", {h}, &w.embedding_norm_b)) {
    return false;
  }
  const std::string types = prefix_ + "embeddings.token_type_embeddings.weight";
  const Tensor* type_tensor = file_->find(types);
  if (type_tensor == nullptr || type_tensor->shape.size() != 2 || type_tensor->shape[0] < 1) {
    *why = file_->path() + ": tensor " + types + " is missing or not [types, hidden]";
    return false;
  }
  const float* all_types = nullptr;
  if (!get("embeddings.token_type_embeddings.weight",
           {static_cast<std::size_t>(type_tensor->shape[0]), h}, &all_types)) {
    return false;
  }
  w.token_type_embedding = all_types;  // type 0
  w.layers.resize(shape_.layers);
  for (std::size_t n = 0; n < shape_.layers; ++n) {
    const std::string at = "encoder.layer." + std::to_string(n) + ".";
    auto& l = w.layers[n];
    if (!get_matrix(at + "attention.self.query.weight", h, h, &l.query_w) ||
        !get(at + "attention.self.query.bias", {h}, &l.query_b) ||
        !get_matrix(at + "attention.self.key.weight", h, h, &l.key_w) ||
        !get(at + "attention.self.key.bias", {h}, &l.key_b) ||
        !get_matrix(at + "attention.self.value.weight", h, h, &l.value_w) ||
        !get(at + "attention.self.value.bias", {h}, &l.value_b) ||
        !get_matrix(at + "attention.output.dense.weight", h, h, &l.attention_out_w) ||
        !get(at + "attention.output.dense.bias", {h}, &l.attention_out_b) ||
        !get(at + "attention.output.LayerNorm.weight", {h}, &l.attention_norm_w) ||
        !get(at + "attention.output.LayerNorm.bias", {h}, &l.attention_norm_b) ||
        !get_matrix(at + "intermediate.dense.weight", i, h, &l.intermediate_w) ||
        !get(at + "intermediate.dense.bias", {i}, &l.intermediate_b) ||
        !get_matrix(at + "output.dense.weight", h, i, &l.output_w) ||
        !get(at + "output.dense.bias", {h}, &l.output_b) ||
        !get(at + "output.LayerNorm.weight", {h}, &l.output_norm_w) ||
        !get(at + "output.LayerNorm.bias", {h}, &l.output_norm_b)) {
      return false;
    }
  }
  // The LM head's tensors carry no "roberta." prefix; its decoder is tied to the word embeddings
  // unless the file holds one of its own.
  const std::string prefix = std::exchange(prefix_, "");
  const bool ok =
      get_matrix("lm_head.dense.weight", h, h, &w.head_dense_w) &&
      get("lm_head.dense.bias", {h}, &w.head_dense_b) &&
      get("lm_head.layer_norm.weight", {h}, &w.head_norm_w) &&
      get("lm_head.layer_norm.bias", {h}, &w.head_norm_b) &&
      get(file_->find("lm_head.bias") != nullptr ? "lm_head.bias" : "lm_head.decoder.bias", {v},
          &w.head_bias);
  // This points into weights_ itself, so the model must not move after binding; open() keeps it on
  // the heap and copying is deleted.
  w.decoder_w = &w.word_embeddings;
  const bool own_decoder = ok && file_->find("lm_head.decoder.weight") != nullptr;
  const bool decoder_ok =
      !own_decoder || get_matrix("lm_head.decoder.weight", v, h, &w.own_decoder);
  if (own_decoder) w.decoder_w = &w.own_decoder;
  prefix_ = prefix;
  return ok && decoder_ok;
}

// Decodes the whole batch at once, because the result holds a full row for each input anyway.
// Subtracting log_sum_exp from a row in place turns its logits into log-probabilities.
std::vector<float> MaskedLm::log_prob_rows(std::span<const MaskedRow> rows) {
  encoder_->encode(rows, heads_);
  std::vector<float> out;
  encoder_->decode(heads_.data(), rows.size(), out);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    float* row = out.data() + r * shape_.vocab;
    const auto total = static_cast<float>(kernels::log_sum_exp(row, shape_.vocab));
    for (std::size_t k = 0; k < shape_.vocab; ++k) row[k] -= total;
  }
  return out;
}

// Encodes the batch once, then decodes it in chunks: 70 rows become 32, 32 and 6. Only one number
// a row is kept, so the next chunk can overwrite logits_. truths must have an entry for each row.
std::vector<double> MaskedLm::log_probs(std::span<const MaskedRow> rows,
                                        std::span<const std::int32_t> truths) {
  std::vector<double> out(rows.size());
  encoder_->encode(rows, heads_);
  for (std::size_t first = 0; first < rows.size(); first += kDecodeRows) {
    const std::size_t count = std::min(kDecodeRows, rows.size() - first);
    encoder_->decode(heads_.data() + first * shape_.hidden, count, logits_);
    workers::run(count, [&](std::size_t r) {
      const float* row = logits_.data() + r * shape_.vocab;
      const auto truth = static_cast<std::size_t>(truths[first + r]);
      // The log-softmax of one entry, without normalising the row. For logits 2, 1, 0 the
      // exponentials sum to 11.107, whose log is 2.408, so the first token gets 2 - 2.408 =
      // -0.408. Each task writes its own slot of out.
      out[first + r] = static_cast<double>(row[truth]) - kernels::log_sum_exp(row, shape_.vocab);
    });
  }
  return out;
}

}  // namespace rozu::host::neural
