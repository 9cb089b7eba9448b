// The files of a pretrained model, found as --model=NAME|DIR names them: a folder holding them,
// or a hub name (ORG/NAME, or ORG/NAME@REVISION; the revision main by default) found in the hub's
// cache (hub_cache.h), where what is missing is downloaded (hub_download.h).
//
// A name whose files are all in the cache under the commit its revision names is used without
// asking the hub, so a model once downloaded works offline.
#pragma once

#include <optional>
#include <string>

#include "host/neural/hub_download.h"

namespace rozu::host::neural {

inline constexpr char kConfigFile[] = "config.json";
inline constexpr char kTokenizerFile[] = "sentencepiece.bpe.model";
inline constexpr char kWeightsFile[] = "model.safetensors";

struct ModelFiles {
  std::string config, tokenizer, weights;

  bool operator==(const ModelFiles&) const = default;
};

// The model's three files, downloading what the cache lacks; nothing, with a message naming
// what is wrong and where (without "rozu: " and without a line feed), in *why.
std::optional<ModelFiles> find_model_files(const std::string& model, const HubSettings& settings,
                                           std::string* why);
// The same with the settings of the process's environment.
std::optional<ModelFiles> find_model_files(const std::string& model, std::string* why);

}  // namespace rozu::host::neural
