// The system converter: our own decoder (host/decoder) over libkkc-data's word trigram model
// and our own reader of SKK-JISYO.L, behind the candidate logic the system converters share.
// Its first candidates are libkkc's.
#pragma once

#include <memory>
#include <string>

#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "host/decoder/skk_dictionary.h"
#include "host/ime/clause_converter.h"

namespace rozu::host {

class DecoderConverter : public ClauseConverter {
 public:
  // Opens the model (its derived index from the cache folder, built there when missing or
  // stale) and the dictionary; null with the reason in *why when either cannot load.
  static std::unique_ptr<DecoderConverter> create(const decoder::ModelOptions& options,
                                                  std::string* why);
  static std::unique_ptr<DecoderConverter> create(std::string* why) { return create({}, why); }

  const decoder::LanguageModel& model() const { return *model_; }

 protected:
  std::vector<decoder::Path> decode(const std::string& reading, int nbest,
                                    const std::vector<int>& constraint,
                                    const DocumentContext& context) override;
  std::vector<std::string> dictionary_words(const std::string& reading) override;

 private:
  DecoderConverter(std::unique_ptr<decoder::LanguageModel> model,
                   std::unique_ptr<decoder::SkkDictionary> dictionary);

  std::unique_ptr<decoder::LanguageModel> model_;
  std::unique_ptr<decoder::SkkDictionary> dictionary_;
  decoder::Decoder decoder_;
};

}  // namespace rozu::host
