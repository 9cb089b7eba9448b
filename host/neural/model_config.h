// A model's config.json: the architecture and sizes of the encoder it describes, read and checked
// before any weight is touched, so that a model we cannot run is refused with a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rozu::host::neural {

struct EncoderConfig {
  std::string architecture;  // XLMRobertaForMaskedLM or RobertaForMaskedLM
  int vocab_size = 0, hidden_size = 0, num_hidden_layers = 0, num_attention_heads = 0,
      intermediate_size = 0, max_position_embeddings = 0, type_vocab_size = 0, pad_token_id = 1,
      bos_token_id = 0, eos_token_id = 2;
  double layer_norm_eps = 1e-5;
  std::string hidden_act;  // "gelu"
};

// The largest config.json we read (a real one is under a kilobyte).
inline constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;

// Reads and checks config.json; nothing, with a reason naming the file, when it is not one we can
// run.
std::optional<EncoderConfig> read_encoder_config(const std::string& path, std::string* why);
// The same checks over the file's text; `name` stands for the file in the reason.
std::optional<EncoderConfig> parse_encoder_config(std::string_view text, const std::string& name,
                                                  std::string* why);

}  // namespace rozu::host::neural
