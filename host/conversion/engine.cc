/*
 * Picks the converter for a run from its options: a table converter when a dictionary path is
 * given, otherwise the system converter with its optional second model and scorer. Failures return
 * null, while options that have no effect only leave a warning.
 */
#include "host/conversion/engine.h"

#include <optional>
#include <utility>

#include "host/conversion/decoder_converter.h"
#include "host/conversion/table_converter.h"
#include "host/conversion/table_dictionary.h"
#include "host/neural/model_scorer.h"

namespace rozu::host {

std::unique_ptr<Converter> build_engine(const EngineChoice& choice, std::string* why,
                                        std::string* warning) {
  // Cleared first so that an empty string afterwards means there is nothing to tell; the pointer
  // must not be null.
  warning->clear();
  if (!choice.dict_path.empty()) {
    if (!choice.model.empty()) *warning = "the model is not used with --dict";
    std::optional<TableDictionary> dictionary = load_table_dictionary(choice.dict_path, why);
    if (!dictionary) return nullptr;
    return std::make_unique<TableConverter>(std::move(*dictionary));
  }
  EngineOptions options;
  options.kind = choice.kind;
  if (!choice.second_model_path.empty()) options.second.data_path = choice.second_model_path;
  options.notice = choice.notice;
  if (!choice.model.empty()) {
    if (choice.kind != EngineKind::kCombined) {
      *warning = "the model is not used with --engine=trigram";
    } else {
      options.scorer = neural::open_model_scorer(choice.model, choice.threads, why);
      if (options.scorer == nullptr) return nullptr;
    }
  }
  std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, why, warning);
  // The second model may be absent silently or with a warning already set by create(), hence the
  // "; " that joins the two messages only when there is a first.
  if (converter != nullptr && options.scorer != nullptr && !converter->combined()) {
    *warning += std::string(warning->empty() ? "" : "; ") +
                "the model is not used without the second model";
  }
  return converter;
}

}  // namespace rozu::host
