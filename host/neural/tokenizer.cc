/*
 * Turns text into XLM-R token ids by way of a sentencepiece model. load() reads and parses the
 * file and checks its first pieces before it constructs a Tokenizer, so encode() can count on that
 * layout and get the ids by adding one offset.
 */
#include "host/neural/tokenizer.h"

#include <sentencepiece_processor.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace rozu::host::neural {
namespace {

// Fairseq's dictionary puts four specials first: a sentencepiece id moves up by one.
constexpr std::int32_t kPieceOffset = 1;

}  // namespace

// processor_ is declared before mask_id_ and so is set first, which lets mask_id_ read its size.
// With 1000 pieces mask_id_ is 1001 and vocab_size() 1002.
Tokenizer::Tokenizer(std::unique_ptr<sentencepiece::SentencePieceProcessor> processor)
    : processor_(std::move(processor)),
      mask_id_(static_cast<std::int32_t>(processor_->GetPieceSize()) + kPieceOffset) {}

// Defined here because unique_ptr needs the complete SentencePieceProcessor to delete it, and the
// header only declares that class.
Tokenizer::~Tokenizer() = default;

std::unique_ptr<Tokenizer> Tokenizer::load(const std::string& path, std::string* why) {
  std::error_code error;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    *why = path + ": cannot be read";
    return nullptr;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *why = path + ": cannot be read";
    return nullptr;
  }
  auto processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
  const auto status = processor->LoadFromSerializedProto(bytes);
  if (!status.ok()) {
    *why = path + ": not a sentencepiece model (" + std::string(status.message()) + ")";
    return nullptr;
  }
  // The size test comes first, so that the ids looked up after it exist.
  if (processor->GetPieceSize() < 4 || processor->unk_id() != 0 || !processor->IsControl(1) ||
      !processor->IsControl(2) || processor->IdToPiece(1) != "<s>" ||
      processor->IdToPiece(2) != "</s>") {
    *why = path + ": not an XLM-R tokenizer (its first pieces must be <unk>, <s> and </s>)";
    return nullptr;
  }
  return std::unique_ptr<Tokenizer>(new Tokenizer(std::move(processor)));
}

std::vector<Token> Tokenizer::encode(std::string_view text) const {
  const auto pieces = processor_->EncodeAsImmutableProto(text);
  std::vector<Token> tokens;
  tokens.reserve(pieces.pieces_size());
  for (const auto& piece : pieces.pieces()) {
    const auto id = static_cast<std::int32_t>(piece.id());
    // The unknown piece has id 0, which the offset would turn into 1, the id of <pad>; so it is
    // mapped to kUnk separately.
    tokens.push_back({processor_->IsUnknown(static_cast<int>(id)) ? kUnk : id + kPieceOffset,
                      piece.begin(), piece.end()});
  }
  return tokens;
}

}  // namespace rozu::host::neural
