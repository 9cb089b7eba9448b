#include "host/conversion/engine.h"

#include <optional>
#include <utility>

#include "host/conversion/decoder_converter.h"
#include "host/conversion/table_converter.h"
#include "host/conversion/table_dictionary.h"

namespace rozu::host {

std::unique_ptr<Converter> build_engine(const EngineChoice& choice, std::string* why,
                                        std::string* warning) {
  warning->clear();
  if (!choice.dict_path.empty()) {
    std::optional<TableDictionary> dictionary = load_table_dictionary(choice.dict_path, why);
    if (!dictionary) return nullptr;
    return std::make_unique<TableConverter>(std::move(*dictionary));
  }
  EngineOptions options;
  options.kind = choice.kind;
  if (!choice.second_model_path.empty()) options.second.data_path = choice.second_model_path;
  options.notice = choice.notice;
  return DecoderConverter::create(options, why, warning);
}

}  // namespace rozu::host
