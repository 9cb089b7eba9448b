/*
 * Runs MaskedLm on a tiny fixture model and compares its log-probabilities with recorded ones, and
 * batched rows with the same rows run alone. The refusal test then opens folders that copy_with
 * builds from the fixture with one file swapped. The swapped bytes come from with_header_edit and
 * with_value for the weights, and from a local lambda for config.json. These helpers edit copies
 * in memory, so the fixture folder stays as it was for the other tests.
 */
#include "host/neural/masked_lm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/neural/safetensors.h"
#include "tests/host/decoder/temp_dir.h"
#include "tests/host/neural/tiny_model.h"

namespace rozu::host::neural {
namespace {

using testing::near;
using testing::read_bytes;
using testing::tiny_model_expected;
using testing::tiny_model_folder;
using testing::write_bytes;

TEST(MaskedLm, GivesTransformersLogProbabilitiesAtTheMask) {
  std::string why;
  const auto model = MaskedLm::open(tiny_model_folder(), &why);
  ASSERT_NE(model, nullptr) << why;
  const auto& row = tiny_model_expected()["masked_row"];
  const auto ids = row["ids"].get<std::vector<std::int32_t>>();
  const auto expected = row["log_probs"].get<std::vector<double>>();
  // Sizes are asserted, not expected, because the loop below indexes both vectors by the same k
  // and must not start when they differ.
  ASSERT_EQ(expected.size(), model->shape().vocab);
  const MaskedRow masked{ids, row["position"].get<std::size_t>()};
  const auto got = model->log_prob_rows({&masked, 1});
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    ASSERT_NEAR(got[k], expected[k], near(expected[k])) << "id " << k;
  }
}

TEST(MaskedLm, RowsOfOneBatchDoNotDisturbEachOther) {
  std::string why;
  const auto model = MaskedLm::open(tiny_model_folder(), &why);
  ASSERT_NE(model, nullptr) << why;
  // The mask id is taken from the tokenizer, so the rows stay right if the fixture's vocabulary
  // moves it.
  const std::int32_t mask = model->tokenizer().mask_id();
  const std::vector<std::int32_t> a = {0, 5, 46, mask, 115, 2};
  const std::vector<std::int32_t> b = {0, mask, 261, 54, 35, 57, 58, 33, 2};
  const std::vector<std::int32_t> c = {0, 7, mask, 2};
  // The last rows read a's ids again, after other rows, and a copy of them: the model reads
  // them once for all.
  const std::vector<std::int32_t> a_copy = a;
  // The rows have 6, 9 and 4 ids, so the batch mixes lengths. {a, 3} comes twice with different
  // truths, 33 and 40. The last two rows ask at positions 1 and 4 of a, which hold the ordinary
  // ids 5 and 115 rather than the mask, and those same ids are their truths.
  const std::vector<MaskedRow> rows = {{a, 3}, {b, 1}, {c, 2}, {a, 3}, {a, 1}, {a_copy, 4}};
  const std::vector<std::int32_t> truths = {33, 5, 9, 40, 5, 115};
  const auto batched = model->log_probs(rows, truths);
  ASSERT_EQ(batched.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    const auto alone = model->log_probs({&rows[r], 1}, {&truths[r], 1});
    // The tolerance is relative above magnitude 1 and absolute below it: a log-probability of -12
    // may differ by 1.2e-4, one of -0.5 by 1e-5.
    EXPECT_NEAR(batched[r], alone[0], 1e-5 * std::max(1.0, std::abs(alone[0])));
    const auto full = model->log_prob_rows({&rows[r], 1});
    // A full row is indexed by token id, so the truth's entry must agree with the single value
    // that log_probs returned.
    EXPECT_NEAR(batched[r], full[static_cast<std::size_t>(truths[r])], 1e-4);
  }
}

// A copy of the fixture's folder in which one file is replaced.
std::string copy_with(const decoder::TempDir& dir, const std::string& name, const std::string& file,
                      const std::string& bytes) {
  const std::string folder = dir.path() + "/" + name;
  std::filesystem::create_directories(folder);
  for (const char* f : {"config.json", "model.safetensors", "sentencepiece.bpe.model"}) {
    // A `file` that is none of the three names would leave the folder an exact copy of the
    // fixture.
    write_bytes(folder + "/" + f, f == file ? bytes : read_bytes(tiny_model_folder() + "/" + f));
  }
  return folder;
}

// The safetensors file with `from` replaced by `to` (the same length) in its header.
std::string with_header_edit(const std::string& from, const std::string& to) {
  std::string bytes = read_bytes(tiny_model_folder() + "/model.safetensors");
  const auto at = bytes.find(from);
  // ASSERT macros return without a value and so cannot be used in a function returning a string; a
  // failed EXPECT is recorded and the bytes are returned unedited.
  EXPECT_NE(at, std::string::npos) << from;
  // An equal length keeps the header's stored size and the start of the data section valid, so the
  // changed name is the one difference the reader meets.
  EXPECT_EQ(from.size(), to.size());
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

// The tiny model's weights with element `index` of the float32 tensor `name` set to `value`.
std::string with_value(const std::string& name, std::size_t index, float value) {
  std::string bytes = read_bytes(tiny_model_folder() + "/model.safetensors");
  std::string why;
  // The parsed tensors point into `bytes`, which therefore must not be resized until the offset
  // below has been computed.
  const auto file = SafetensorsFile::from_bytes(
      {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()}, "tiny", &why);
  const Tensor* tensor = file != nullptr ? file->find(name) : nullptr;
  EXPECT_NE(tensor, nullptr) << name << why;
  if (tensor == nullptr) return bytes;
  EXPECT_EQ(tensor->dtype, DType::kF32);
  // Subtracting the buffer's start turns the tensor's pointer into a byte offset in the file.
  // Element 7 then lies 28 bytes further on; `index` must be below the tensor's element count.
  const auto at = tensor->data.data() - reinterpret_cast<const std::byte*>(bytes.data());
  std::memcpy(bytes.data() + at + 4 * index, &value, 4);
  return bytes;
}

TEST(MaskedLm, RefusesAModelItCannotRunWithTheFileAndTheReason) {
  const std::string config = read_bytes(tiny_model_folder() + "/config.json");
  // Unlike the header edit, this replacement may change the length, since JSON text stores no
  // offsets.
  const auto config_with = [&](const std::string& from, const std::string& to) {
    std::string text = config;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* reason;
    const char* named = nullptr;  // the file the reason names, when not the one replaced
  };
  // A vocab_size of 301 already fails against the tokenizer's 302 ids, while 303 passes that check
  // and fails on the weights' shape, so `named` points to the weights file. Five heads do not
  // divide the hidden size of 32, and 1e6 exceeds float16's largest finite value, 65504.
  const Case cases[] = {
      {"missing-tensor", "model.safetensors",
       with_header_edit("layer.1.output.dense.bias", "layer.1.output.dense.bia_"),
       "tensor roberta.encoder.layer.1.output.dense.bias is missing"},
      {"missing-head", "model.safetensors", with_header_edit("lm_head.bias", "lm_head.bia_"),
       "tensor lm_head.decoder.bias is missing"},
      {"small-vocabulary", "config.json", config_with("\"vocab_size\": 302", "\"vocab_size\": 301"),
       "vocab_size 301 is smaller than the tokenizer's 302 ids"},
      {"large-vocabulary", "config.json", config_with("\"vocab_size\": 302", "\"vocab_size\": 303"),
       "has shape [302, 32], config.json gives [303, 32]", "model.safetensors"},
      {"more-layers", "config.json",
       config_with("\"num_hidden_layers\": 2", "\"num_hidden_layers\": 3"),
       "tensor roberta.encoder.layer.2.attention.self.query.weight is missing",
       "model.safetensors"},
      {"wider-ffn", "config.json",
       config_with("\"intermediate_size\": 64", "\"intermediate_size\": 65"),
       "roberta.encoder.layer.0.intermediate.dense.weight has shape [64, 32], config.json gives "
       "[65, 32]",
       "model.safetensors"},
      {"odd-heads", "config.json",
       config_with("\"num_attention_heads\": 4", "\"num_attention_heads\": 5"), "attention heads"},
      {"beyond-float16", "model.safetensors",
       with_value("roberta.encoder.layer.0.attention.self.query.weight", 7, 1e6f),
       "tensor roberta.encoder.layer.0.attention.self.query.weight holds 1000000.000000 at element "
       "7, beyond float16's range"},
      {"no-number-matrix", "model.safetensors",
       with_value("roberta.embeddings.word_embeddings.weight", 40, std::nanf("")),
       "tensor roberta.embeddings.word_embeddings.weight holds nan at element 40"},
      {"no-number-bias", "model.safetensors",
       with_value("roberta.encoder.layer.1.output.dense.bias", 3, HUGE_VALF),
       "tensor roberta.encoder.layer.1.output.dense.bias holds inf at element 3"},
      {"damaged-tokenizer", "sentencepiece.bpe.model", "garbage", "sentencepiece.bpe.model"},
      {"no-weights", "model.safetensors", "", "model.safetensors"},
  };
  decoder::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = copy_with(dir, c.name, c.file, c.bytes);
    std::string why;
    EXPECT_EQ(MaskedLm::open(folder, &why), nullptr);
    // The message must hold the full path of the file at fault, which for some config.json edits
    // is the weights file that no longer fits.
    EXPECT_NE(why.find(folder + "/" + (c.named != nullptr ? c.named : c.file)), std::string::npos)
        << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // For a folder that does not exist, the message names config.json inside it.
  std::string why;
  EXPECT_EQ(MaskedLm::open(dir.path() + "/absent", &why), nullptr);
  EXPECT_NE(why.find("absent/config.json"), std::string::npos) << why;
}

}  // namespace
}  // namespace rozu::host::neural
