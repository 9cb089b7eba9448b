/*
 * Reads config.json into an EncoderConfig and refuses a model whose settings the encoder does not
 * run. The reading function loads a bounded amount of text, the parser turns it into JSON without
 * exceptions, and check() goes through the fields, stopping at the first one it rejects. check()
 * gives only the reason; the parser puts the file's name before it.
 */
#include "host/neural/model_config.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace rozu::host::neural {
namespace {

using Json = nlohmann::json;

constexpr const char* kArchitectures[] = {"XLMRobertaForMaskedLM", "RobertaForMaskedLM"};

// A size the config must give, positive and at most `max`.
struct SizeField {
  const char* key;
  // A pointer to member, so that one loop can check and store each field of the table.
  int EncoderConfig::*field;
  int max;
};
constexpr SizeField kSizes[] = {
    {"vocab_size", &EncoderConfig::vocab_size, 1 << 21},
    {"hidden_size", &EncoderConfig::hidden_size, 1 << 14},
    {"num_hidden_layers", &EncoderConfig::num_hidden_layers, 256},
    {"num_attention_heads", &EncoderConfig::num_attention_heads, 1024},
    {"intermediate_size", &EncoderConfig::intermediate_size, 1 << 16},
    {"max_position_embeddings", &EncoderConfig::max_position_embeddings, 1 << 16},
    {"type_vocab_size", &EncoderConfig::type_vocab_size, 1 << 10},
};
// A token id the config may give (else the default stands), inside the vocabulary.
struct IdField {
  const char* key;
  int EncoderConfig::*field;
};
constexpr IdField kIds[] = {
    {"pad_token_id", &EncoderConfig::pad_token_id},
    {"bos_token_id", &EncoderConfig::bos_token_id},
    {"eos_token_id", &EncoderConfig::eos_token_id},
};

std::optional<EncoderConfig> check(const Json& json, std::string& reason) {
  if (!json.is_object()) {
    reason = "is not a JSON object";
    return std::nullopt;
  }
  EncoderConfig config;
  auto archs = json.find("architectures");
  if (archs == json.end() || !archs->is_array()) {
    reason = "names no architectures (XLMRobertaForMaskedLM or RobertaForMaskedLM are run)";
    return std::nullopt;
  }
  std::string named;
  // Takes the first entry that is run, so ["Other", "RobertaForMaskedLM"] is accepted. named keeps
  // the first non-empty string for the message when none matches.
  for (const Json& a : *archs) {
    if (!a.is_string()) continue;
    const auto& name = a.get_ref<const std::string&>();
    if (named.empty()) named = name;
    for (const char* ours : kArchitectures) {
      if (name == ours) config.architecture = name;
    }
    if (!config.architecture.empty()) break;
  }
  if (config.architecture.empty()) {
    reason = "describes " + (named.empty() ? std::string("no architecture") : Json(named).dump()) +
             ", not a model this program runs (XLMRobertaForMaskedLM or RobertaForMaskedLM)";
    return std::nullopt;
  }
  for (const SizeField& s : kSizes) {
    auto it = json.find(s.key);
    if (it == json.end()) {
      reason = std::string("lacks ") + s.key;
      return std::nullopt;
    }
    // The type is tested first, so a string or 768.0 is refused without being converted. Reading
    // 64 bits before the cast to int keeps a number such as 4294967297 from wrapping round to 1.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 1 ||
        it->get<std::int64_t>() > s.max) {
      reason = std::string("has a ") + s.key + " of " + it->dump() + " (from 1 to " +
               std::to_string(s.max) + " is read)";
      return std::nullopt;
    }
    config.*s.field = static_cast<int>(it->get<std::int64_t>());
  }
  // Runs after the sizes, because an id is checked against the vocab_size just read: with 100
  // tokens, 99 is the last id accepted.
  for (const IdField& f : kIds) {
    auto it = json.find(f.key);
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() >= config.vocab_size) {
      reason = std::string("has a ") + f.key + " of " + it->dump() + ", not a token of its " +
               std::to_string(config.vocab_size) + " tokens";
      return std::nullopt;
    }
    config.*f.field = static_cast<int>(it->get<std::int64_t>());
  }
  // The loop over kSizes has made sure that the number of heads is at least 1, so the remainder is
  // defined.
  if (config.hidden_size % config.num_attention_heads != 0) {
    reason = "has a hidden_size of " + std::to_string(config.hidden_size) + " that its " +
             std::to_string(config.num_attention_heads) + " attention heads do not divide";
    return std::nullopt;
  }
  // Positions count from the padding token's id + 1, so the table must reach past it.
  if (config.max_position_embeddings <= config.pad_token_id + 1) {
    // With a pad_token_id of 1, a table of 2 positions ends up here and one of 3 passes.
    reason = "has a max_position_embeddings of " + std::to_string(config.max_position_embeddings) +
             ", no room for a position after the padding offset of " +
             std::to_string(config.pad_token_id + 1);
    return std::nullopt;
  }
  // When the key is absent the default of EncoderConfig stands; 0 and 1 themselves are refused.
  if (auto it = json.find("layer_norm_eps"); it != json.end()) {
    if (!it->is_number() || !(it->get<double>() > 0) || !(it->get<double>() < 1)) {
      reason = "has a layer_norm_eps of " + it->dump() + " (a small positive number is read)";
      return std::nullopt;
    }
    config.layer_norm_eps = it->get<double>();
  }
  auto act = json.find("hidden_act");
  if (act == json.end() || !act->is_string() || act->get_ref<const std::string&>() != "gelu") {
    reason = "has the activation " + (act == json.end() ? std::string("(none)") : act->dump()) +
             " (only \"gelu\" is run)";
    return std::nullopt;
  }
  config.hidden_act = "gelu";
  // Unlike hidden_act, this key may be missing, which is taken as absolute; a null or any other
  // value is refused.
  if (auto it = json.find("position_embedding_type");
      it != json.end() && !(it->is_string() && it->get_ref<const std::string&>() == "absolute")) {
    reason = "has the position embeddings " + it->dump() + " (only \"absolute\" is run)";
    return std::nullopt;
  }
  return config;
}

}  // namespace

std::optional<EncoderConfig> parse_encoder_config(std::string_view text, const std::string& name,
                                                  std::string* why) {
  std::string reason;
  // With exceptions off, a syntax error gives a discarded value instead of a throw.
  Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  std::optional<EncoderConfig> config;
  if (json.is_discarded()) {
    reason = "is not valid JSON";
  } else {
    config = check(json, reason);
  }
  if (!config && why != nullptr) *why = name + ": " + reason;
  return config;
}

std::optional<EncoderConfig> read_encoder_config(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why != nullptr) *why = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  // One byte more than the limit is asked for, so a file of exactly kMaxConfigBytes passes and a
  // longer one shows itself without being read whole.
  text.resize(kMaxConfigBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file sets eofbit and failbit, not badbit, so reaching its end early is no error
  // here.
  if (in.bad()) {
    if (why != nullptr) *why = path + ": cannot be read";
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxConfigBytes) {
    if (why != nullptr) *why = path + ": is larger than a config.json (over 1 MB)";
    return std::nullopt;
  }
  return parse_encoder_config(text, path, why);
}

}  // namespace rozu::host::neural
