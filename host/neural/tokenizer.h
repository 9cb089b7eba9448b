#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

namespace rozu::host::neural {

// One token of a text: its model id and the bytes of the text it stands for.
struct Token {
  std::int32_t id = 0;
  std::size_t begin = 0;  // byte offsets into the encoded text
  std::size_t end = 0;
};

// An XLM-R tokenizer: a sentencepiece model (sentencepiece.bpe.model) with fairseq's ids, which
// put <s> <pad> </s> <unk> first, shift every other piece up by one, and add <mask> last.
class Tokenizer {
 public:
  static constexpr std::int32_t kBos = 0;
  static constexpr std::int32_t kPad = 1;
  static constexpr std::int32_t kEos = 2;
  static constexpr std::int32_t kUnk = 3;

  // Loads the sentencepiece model at path; nullptr with *why naming the file and the reason when it
  // is missing, damaged or not laid out as XLM-R's (<unk> <s> </s> as its first three pieces).
  static std::unique_ptr<Tokenizer> load(const std::string& path, std::string* why);

  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The tokens of text, without <s> and </s>; pieces the model does not know are <unk>.
  std::vector<Token> encode(std::string_view text) const;

  // <mask>, after every piece of the sentencepiece model.
  std::int32_t mask_id() const { return mask_id_; }
  // Every id the model's embeddings must have a row for: the pieces, <pad> and <mask>.
  std::int32_t vocab_size() const { return mask_id_ + 1; }

 private:
  explicit Tokenizer(std::unique_ptr<sentencepiece::SentencePieceProcessor> processor);

  std::unique_ptr<sentencepiece::SentencePieceProcessor> processor_;
  std::int32_t mask_id_ = 0;
};

}  // namespace rozu::host::neural
