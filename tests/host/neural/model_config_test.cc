/*
 * Checks that a model's config.json is turned into an encoder configuration or refused with a
 * reason. read_encoder_config takes a path and parse_encoder_config takes the text plus a label
 * for its messages, so most refusals need no file on disk. The refusals mostly start from one
 * valid config, in which `with` swaps a single line, so that the reason found in the message can
 * be tied to that line.
 */
#include "host/neural/model_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::neural {
namespace {

using rozu::host::decoder::TempDir;

// xlm-roberta-base's config.json, as the hub serves it.
const std::string kXlmRobertaBase = R"({
  "architectures": ["XLMRobertaForMaskedLM"],
  "attention_probs_dropout_prob": 0.1,
  "bos_token_id": 0,
  "eos_token_id": 2,
  "hidden_act": "gelu",
  "hidden_dropout_prob": 0.1,
  "hidden_size": 768,
  "initializer_range": 0.02,
  "intermediate_size": 3072,
  "layer_norm_eps": 1e-05,
  "max_position_embeddings": 514,
  "model_type": "xlm-roberta",
  "num_attention_heads": 12,
  "num_hidden_layers": 12,
  "output_past": true,
  "pad_token_id": 1,
  "position_embedding_type": "absolute",
  "transformers_version": "4.17.0.dev0",
  "type_vocab_size": 1,
  "use_cache": true,
  "vocab_size": 250002
})";

// The config with the line holding `key` replaced by `line` (removed when `line` is empty).
std::string with(const std::string& key, const std::string& line) {
  std::string text = kXlmRobertaBase;
  // The quotes are part of the search, so vocab_size does not match inside "type_vocab_size". The
  // key must occur in the config: otherwise `at` is npos and replace throws.
  const std::size_t at = text.find("\"" + key + "\"");
  // The replaced range runs up to the newline and so takes the trailing comma with it. A
  // replacement line must bring its own comma, unless it is for vocab_size, the last entry.
  const std::size_t end = text.find('\n', at);
  text.replace(at, end - at, line);
  return text;
}

TEST(ModelConfig, ReadsXlmRobertaBase) {
  TempDir dir;
  const std::string path = dir.path() + "/config.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // read below.
  std::ofstream(path) << kXlmRobertaBase;
  std::string why;
  auto config = read_encoder_config(path, &why);
  ASSERT_TRUE(config.has_value()) << why;
  EXPECT_EQ(config->architecture, "XLMRobertaForMaskedLM");
  EXPECT_EQ(config->vocab_size, 250002);
  EXPECT_EQ(config->hidden_size, 768);
  EXPECT_EQ(config->num_hidden_layers, 12);
  EXPECT_EQ(config->num_attention_heads, 12);
  EXPECT_EQ(config->intermediate_size, 3072);
  EXPECT_EQ(config->max_position_embeddings, 514);
  EXPECT_EQ(config->type_vocab_size, 1);
  EXPECT_EQ(config->pad_token_id, 1);
  EXPECT_EQ(config->bos_token_id, 0);
  EXPECT_EQ(config->eos_token_id, 2);
  EXPECT_DOUBLE_EQ(config->layer_norm_eps, 1e-5);
  EXPECT_EQ(config->hidden_act, "gelu");
}

TEST(ModelConfig, AcceptsRobertaAndDefaults) {
  // The sizes and the activation alone; the token ids and the epsilon keep their defaults.
  const std::string minimal = R"({"architectures": ["Other", "RobertaForMaskedLM"],
      "vocab_size": 50, "hidden_size": 8, "num_hidden_layers": 1, "num_attention_heads": 2,
      "intermediate_size": 16, "max_position_embeddings": 10, "type_vocab_size": 1,
      "hidden_act": "gelu", "eos_token_id": null})";
  std::string why;
  // The supported architecture is second in its list and must still be picked over "Other". The
  // null eos_token_id must act like an absent one and give the default 2.
  auto config = parse_encoder_config(minimal, "c", &why);
  ASSERT_TRUE(config.has_value()) << why;
  EXPECT_EQ(config->architecture, "RobertaForMaskedLM");
  EXPECT_EQ(config->pad_token_id, 1);
  EXPECT_EQ(config->bos_token_id, 0);
  EXPECT_EQ(config->eos_token_id, 2);
  EXPECT_DOUBLE_EQ(config->layer_norm_eps, 1e-5);
}

TEST(ModelConfig, RefusesWhatItCannotRun) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // Several values sit just past a limit. A pad_token_id of 250002 equals the vocabulary size, so
  // the last valid id is 250001; 768 divided by 10 leaves 8; 3000000000 does not fit a signed
  // 32-bit integer. With 2 positions and a pad id of 1, no position is left after the padding's.
  // The vocabulary case puts in "x": 0 instead of removing the line, because the comma before it
  // would make the JSON invalid.
  const Case cases[] = {
      {"not JSON", "{\"vocab_size\": ", "is not valid JSON"},
      {"an array", "[]", "is not a JSON object"},
      {"a causal model", with("architectures", R"("architectures": ["GPT2LMHeadModel"],)"),
       "describes \"GPT2LMHeadModel\", not a model this program runs"},
      {"no architectures", with("architectures", ""), "names no architectures"},
      {"no vocabulary", with("vocab_size", R"("x": 0)"), "lacks vocab_size"},
      {"zero layers", with("num_hidden_layers", R"("num_hidden_layers": 0,)"),
       "has a num_hidden_layers of 0"},
      {"negative size", with("hidden_size", R"("hidden_size": -768,)"),
       "has a hidden_size of -768"},
      {"fractional size", with("hidden_size", R"("hidden_size": 768.5,)"),
       "has a hidden_size of 768.5"},
      {"size as a string", with("hidden_size", R"("hidden_size": "768",)"),
       "has a hidden_size of \"768\""},
      {"absurd size", with("intermediate_size", R"("intermediate_size": 3000000000,)"),
       "has a intermediate_size of 3000000000"},
      {"heads not dividing", with("num_attention_heads", R"("num_attention_heads": 10,)"),
       "that its 10 attention heads do not divide"},
      {"pad outside the vocabulary", with("pad_token_id", R"("pad_token_id": 250002,)"),
       "has a pad_token_id of 250002"},
      {"no positions past the padding",
       with("max_position_embeddings", R"("max_position_embeddings": 2,)"),
       "no room for a position"},
      {"another activation", with("hidden_act", R"("hidden_act": "relu",)"),
       "has the activation \"relu\""},
      {"no activation", with("hidden_act", ""), "has the activation (none)"},
      {"relative positions",
       with("position_embedding_type", R"("position_embedding_type": "relative_key",)"),
       "position embeddings \"relative_key\""},
      {"zero epsilon", with("layer_norm_eps", R"("layer_norm_eps": 0,)"), "layer_norm_eps of 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(parse_encoder_config(c.text, "/m/config.json", &why).has_value());
    // rfind with position 0 matches at the start alone, so this asks that the message begins with
    // the label passed in.
    EXPECT_EQ(why.rfind("/m/config.json: ", 0), 0u) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(ModelConfig, NamesAMissingFile) {
  TempDir dir;
  std::string why;
  EXPECT_FALSE(read_encoder_config(dir.path() + "/config.json", &why).has_value());
  EXPECT_EQ(why, dir.path() + "/config.json: No such file or directory");
  // A folder given as the file must be refused too. The prefix ends in ": " right after the
  // folder's path, so the earlier message, which goes on with /config.json, could not pass here.
  // The rest of the wording is left open.
  EXPECT_FALSE(read_encoder_config(dir.path(), &why).has_value());
  EXPECT_EQ(why.rfind(dir.path() + ": ", 0), 0u) << why;
}

}  // namespace
}  // namespace rozu::host::neural
