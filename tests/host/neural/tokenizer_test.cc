/*
 * Compares the tokenizer with ids that transformers computed for the same small model, then checks
 * token spans and load failures. The tests get their tokenizer from one loading helper, while the
 * expected values are parsed once and kept for later use. The damaged models are made from the
 * good fixture in a temporary folder, so the fixture itself stays as it is.
 */
#include "host/neural/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/decoder/temp_dir.h"
#include "tests/host/neural/tiny_model.h"

namespace rozu::host::neural {
namespace {

using testing::read_bytes;
using testing::tiny_model_expected;
using testing::tiny_model_folder;
using testing::write_bytes;

// A failed load is recorded here with its reason but still returns null, so a caller must assert
// the pointer before using it.
std::unique_ptr<Tokenizer> tiny_tokenizer() {
  std::string why;
  auto tokenizer = Tokenizer::load(tiny_model_folder() + "/sentencepiece.bpe.model", &why);
  EXPECT_NE(tokenizer, nullptr) << why;
  return tokenizer;
}

TEST(Tokenizer, GivesTheIdsOfTransformersXlmRobertaTokenizer) {
  const auto tokenizer = tiny_tokenizer();
  ASSERT_NE(tokenizer, nullptr);
  const auto& expected = tiny_model_expected();
  EXPECT_EQ(tokenizer->mask_id(), expected["mask_id"].get<int>());
  EXPECT_EQ(tokenizer->vocab_size(), expected["vocab_size"].get<int>());
  for (const auto& sentence : expected["sentences"]) {
    const auto text = sentence["text"].get<std::string>();
    SCOPED_TRACE(text);
    // encode() yields the ids of the text alone, so the sentence marks are put around them here to
    // match the ids of transformers.
    std::vector<std::int32_t> ids = {Tokenizer::kBos};
    for (const auto& token : tokenizer->encode(text)) ids.push_back(token.id);
    ids.push_back(Tokenizer::kEos);
    EXPECT_EQ(ids, sentence["ids"].get<std::vector<std::int32_t>>());
  }
}

TEST(Tokenizer, TokensCoverTheTextInOrder) {
  const auto tokenizer = tiny_tokenizer();
  ASSERT_NE(tokenizer, nullptr);
  for (const std::string text : {"私は学校へ行きます。", "東京 大阪", "鬱蒼", ""}) {
    SCOPED_TRACE(text);
    std::size_t at = 0;
    for (const auto& token : tokenizer->encode(text)) {
      EXPECT_LE(token.begin, token.end);
      // A token may start after the end of the last one but never before it, so gaps pass and
      // overlaps fail.
      EXPECT_GE(token.begin, at);
      at = token.end;
    }
    // Offsets are bytes: the ten characters of the first text take three bytes each, so its last
    // token must end at 30. For the empty text the sum stays 0.
    EXPECT_EQ(at, text.size());
  }
  // A character the model never saw is <unk>, whatever sentencepiece's own id for it.
  const auto unknown = tokenizer->encode("鬱");
  ASSERT_FALSE(unknown.empty());
  EXPECT_EQ(unknown.back().id, Tokenizer::kUnk);
}

TEST(Tokenizer, RefusesAMissingOrDamagedFileByName) {
  decoder::TempDir dir;
  const std::string good = read_bytes(tiny_model_folder() + "/sentencepiece.bpe.model");
  // Guards the truncated case below, which needs a real model to cut in half.
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"text", "this is not a sentencepiece model\n"},
      {"zeros", std::string(4096, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/" + c.name + ".model";
    write_bytes(path, c.bytes);
    std::string why;
    EXPECT_EQ(Tokenizer::load(path, &why), nullptr);
    EXPECT_NE(why.find(path), std::string::npos) << why;
  }
  std::string why;
  EXPECT_EQ(Tokenizer::load(dir.path() + "/absent.model", &why), nullptr);
  EXPECT_NE(why.find("absent.model: cannot be read"), std::string::npos) << why;
  EXPECT_EQ(Tokenizer::load(dir.path(), &why), nullptr);
  EXPECT_NE(why.find(dir.path()), std::string::npos) << why;
}

}  // namespace
}  // namespace rozu::host::neural
