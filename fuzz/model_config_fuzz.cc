// The config.json reader (host/neural/model_config.h) on the input as the file's text; every
// 64th input also through the file, written to the scratch folder and read by path.
//
// Checks: a refusal names the file; an accepted config names an architecture we run, has every
// size from 1 to its bound, a hidden size its heads divide, token ids inside the vocabulary, room
// for positions past the padding offset, a positive epsilon below 1 and the gelu activation; the
// file read by path gives the same answer as its text.
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/neural/model_config.h"

namespace {

using namespace rozu::host::neural;

bool same(const EncoderConfig& a, const EncoderConfig& b) {
  return a.architecture == b.architecture && a.vocab_size == b.vocab_size &&
         a.hidden_size == b.hidden_size && a.num_hidden_layers == b.num_hidden_layers &&
         a.num_attention_heads == b.num_attention_heads &&
         a.intermediate_size == b.intermediate_size &&
         a.max_position_embeddings == b.max_position_embeddings &&
         a.type_vocab_size == b.type_vocab_size && a.pad_token_id == b.pad_token_id &&
         a.bos_token_id == b.bos_token_id && a.eos_token_id == b.eos_token_id &&
         a.layer_norm_eps == b.layer_norm_eps && a.hidden_act == b.hidden_act;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto config = parse_encoder_config(text, "config.json", &why);
  if (!config) {
    FUZZ_CHECK(why.rfind("config.json: ", 0) == 0, "a refusal that does not name the file: %s",
               why.c_str());
  } else {
    const EncoderConfig& c = *config;
    FUZZ_CHECK(c.architecture == "XLMRobertaForMaskedLM" || c.architecture == "RobertaForMaskedLM",
               "accepted the architecture %s", c.architecture.c_str());
    for (int v : {c.vocab_size, c.hidden_size, c.num_hidden_layers, c.num_attention_heads,
                  c.intermediate_size, c.max_position_embeddings, c.type_vocab_size}) {
      FUZZ_CHECK(v >= 1 && v <= (1 << 21), "accepted a size of %d", v);
    }
    const bool heads_divide = c.hidden_size % c.num_attention_heads == 0;
    FUZZ_CHECK(heads_divide, "%d heads for a hidden size of %d", c.num_attention_heads,
               c.hidden_size);
    for (int id : {c.pad_token_id, c.bos_token_id, c.eos_token_id}) {
      FUZZ_CHECK(id >= 0 && id < c.vocab_size, "a token id %d of %d", id, c.vocab_size);
    }
    FUZZ_CHECK(c.max_position_embeddings > c.pad_token_id + 1, "no room for positions");
    FUZZ_CHECK(c.layer_norm_eps > 0 && c.layer_norm_eps < 1, "an epsilon of %g", c.layer_norm_eps);
    FUZZ_CHECK(c.hidden_act == "gelu", "the activation %s", c.hidden_act.c_str());
  }
  if (size % 64 == 0) {
    const std::string path = rozu::fuzz::scratch("config.json");
    rozu::fuzz::write_file(path, text);
    std::string file_why;
    auto from_file = read_encoder_config(path, &file_why);
    FUZZ_CHECK(from_file.has_value() == config.has_value(), "the file and its text disagree");
    if (config) FUZZ_CHECK(same(*config, *from_file), "the file and its text give two configs");
  }
  return 0;
}
