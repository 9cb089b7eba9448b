#include "host/ime/decoder_converter.h"

namespace rozu::host {

std::unique_ptr<DecoderConverter> DecoderConverter::create(const decoder::ModelOptions& options,
                                                           std::string* why) {
  std::string error;
  std::unique_ptr<decoder::LanguageModel> model = decoder::LanguageModel::open(options, error);
  if (model == nullptr) {
    if (why != nullptr)
      *why = "cannot load the language model in " + options.model_dir + ": " + error;
    return nullptr;
  }
  std::unique_ptr<decoder::SkkDictionary> dictionary =
      decoder::SkkDictionary::open(decoder::kDefaultSkkDictionary, error);
  if (dictionary == nullptr) {
    if (why != nullptr)
      *why = "cannot open " + std::string(decoder::kDefaultSkkDictionary) + ": " + error;
    return nullptr;
  }
  return std::unique_ptr<DecoderConverter>(
      new DecoderConverter(std::move(model), std::move(dictionary)));
}

DecoderConverter::DecoderConverter(std::unique_ptr<decoder::LanguageModel> model,
                                   std::unique_ptr<decoder::SkkDictionary> dictionary)
    : model_(std::move(model)), dictionary_(std::move(dictionary)), decoder_(*model_) {}

std::vector<decoder::Path> DecoderConverter::decode(const std::string& reading, int nbest,
                                                    const std::vector<int>& constraint,
                                                    const DocumentContext& context) {
  decoder::DecodeContext before;
  before.ends_sentence = context.ends_sentence;
  auto word = [this](const decoder::Segment& s) {
    return model_->find_word(s.input, s.output).value_or(decoder::kUnknownWord);
  };
  const auto& words = context.words;
  if (!words.empty()) before.last = word(words.back());
  if (words.size() >= 2) before.before_last = word(words[words.size() - 2]);
  return decoder_.decode(reading, nbest, constraint, before);
}

std::vector<std::string> DecoderConverter::dictionary_words(const std::string& reading) {
  return dictionary_->candidates(reading);
}

}  // namespace rozu::host
