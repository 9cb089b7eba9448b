#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/neural/encoder.h"
#include "host/neural/model_files.h"
#include "host/neural/tokenizer.h"

namespace rozu::host::neural {

class SafetensorsFile;
struct Tensor;

// A masked language model of the RoBERTa family (XLM-R, RoBERTa) loaded from a folder holding
// config.json, model.safetensors and sentencepiece.bpe.model. The matrices (the embeddings and
// every linear layer's weights) are held in float16 memory of its own, whatever the file's type;
// the biases and layer norms are used in place in the read-only mapping when they are float32,
// widened once otherwise.
class MaskedLm {
 public:
  // Loads and checks the three files: every tensor the forward pass needs must be there with the
  // shape config.json gives, and the tokenizer's ids must fit the embeddings. Null with *why naming
  // the file and the reason otherwise.
  static std::unique_ptr<MaskedLm> open(const ModelFiles& files, std::string* why);
  // The same with the three files in one folder.
  static std::unique_ptr<MaskedLm> open(const std::string& folder, std::string* why);

  ~MaskedLm();
  MaskedLm(const MaskedLm&) = delete;
  MaskedLm& operator=(const MaskedLm&) = delete;

  const Tokenizer& tokenizer() const { return *tokenizer_; }
  const EncoderShape& shape() const { return shape_; }

  // log P(truths[i] at rows[i].target | rows[i]) for every row, in one batch through the encoder.
  // Every id must be below shape().vocab and every row at most shape().max_tokens() long (the
  // tokenizer's ids are; CandidateScorer cuts its rows to fit). The matrix products use the threads
  // set_math_threads() set.
  std::vector<double> log_probs(std::span<const MaskedRow> rows,
                                std::span<const std::int32_t> truths);

  // The log-softmax over the vocabulary at each row's target: rows.size() x shape().vocab.
  std::vector<float> log_prob_rows(std::span<const MaskedRow> rows);

 private:
  MaskedLm() = default;
  // Binds every weight; false with *why naming the tensor and the reason.
  bool bind(std::string* why);
  // The tensor `name` (with the encoder's prefix) when it has `shape`; null with *why otherwise.
  const Tensor* tensor(const std::string& name, std::initializer_list<std::size_t> shape,
                       std::string* why) const;
  const float* floats(const std::string& name, std::initializer_list<std::size_t> shape,
                      std::string* why);
  // Copies the matrix `name` [rows x cols] into out in float16.
  bool matrix(const std::string& name, std::size_t rows, std::size_t cols, Float16Matrix& out,
              std::string* why);

  std::unique_ptr<Tokenizer> tokenizer_;
  std::unique_ptr<SafetensorsFile> file_;
  std::string prefix_;  // "roberta." when the checkpoint names the encoder's tensors so
  EncoderShape shape_;
  EncoderWeights weights_;
  std::vector<std::vector<float>> widened_;  // tensors that could not be used as mapped
  std::unique_ptr<Encoder> encoder_;
  std::vector<float> heads_, logits_;
};

}  // namespace rozu::host::neural
