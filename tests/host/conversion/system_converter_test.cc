// Key scenarios over both system engines (our decoder and libkkc's), with SKK-JISYO.L.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/conversion/decoder_converter.h"
#include "tests/host/decoder/recorded_notice.h"
#include "tests/host/decoder/temp_dir.h"
#include "tests/host/ime/ime_driver.h"
#include "tests/host/mozc/synthetic_data_set.h"
#include "tools/decoder/kkc_converter.h"

namespace rozu::host::testing {
namespace {

struct Case {
  const char* name;
  const char* keys;
  const char* composition;  // after the keys
  const char* commits;      // everything committed on the way
  std::vector<const char*> guide_has;
};

const Case kCases[] = {
    {"a sentence", "watashihagakusei{SPACE}{RET}", "", "私は学生", {}},
    {"a short reading alone gives the dictionary word", "watashi{SPACE}", "私", "", {}},
    {"the candidate list of a clause",
     "kanji.{SPACE}{SPACE}",
     "感じ。",
     "",
     {"漢字", "感じ", "(1/"}},
    {"lengthening converts the rest again",
     "watashihagakusei{SPACE}{S-RIGHT}",
     "わたしは学生",
     "",
     {}},
    {"shortening the last clause",
     "watashihagakusei{SPACE}{S-RIGHT}{RIGHT}{S-LEFT}{RET}",
     "",
     "わたしはがくせい",
     {}},
    {"single clause mode joins the best path",
     "{MODE1}watashihagakusei{SPACE}{RET}",
     "",
     "私は学生",
     {}},
};

// Our decoder (the input method's own engine) and libkkc's, the reference.
enum class Engine { kDecoder, kLibkkc };

// Each scenario runs on an input method of its own, so that no scenario reads the document of
// the one before.
class SystemEngine : public ::testing::TestWithParam<Engine> {
 protected:
  std::unique_ptr<ImeDriver> new_ime() {
    ImeSetup options;
    options.learn_path = temporary_file("system-learning", "");
    options.kind = EngineKind::kTrigram;  // the engine whose first candidates are libkkc's
    if (GetParam() == Engine::kDecoder) return std::make_unique<ImeDriver>(options);
    std::string why;
    return std::make_unique<ImeDriver>(options, KkcConverter::create(&why));
  }
};

TEST_P(SystemEngine, Scenarios) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImeDriver> ime = new_ime();
    ImeDriver& driver = *ime;
    ASSERT_TRUE(driver.installed()) << driver.why();
    driver.call(6, 0);  // nothing learnt
    std::string keys = c.keys;
    driver.call(4, 0);
    if (keys.starts_with("{MODE1}")) {
      driver.call(4, 1);
      keys = keys.substr(7);
    }
    driver.type(keys);
    EXPECT_EQ(driver.composition(), c.composition);
    EXPECT_EQ(driver.commits(), c.commits);
    std::string guide = driver.guide();
    for (const char* part : c.guide_has)
      EXPECT_NE(guide.find(part), std::string::npos) << part << " in " << guide;
    driver.type("{ESC}{ESC}");
    EXPECT_EQ(driver.composition(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(, SystemEngine, ::testing::Values(Engine::kDecoder, Engine::kLibkkc),
                         [](const auto& info) {
                           return std::string(info.param == Engine::kDecoder ? "Decoder"
                                                                             : "Libkkc");
                         });

TEST(DecoderConverter, SaysWhyWhenTheModelCannotLoad) {
  decoder::ModelOptions options;
  options.model_dir = "/nonexistent/rozu/model";
  options.cache_dir = "";
  std::string why;
  EXPECT_EQ(DecoderConverter::create(options, &why), nullptr);
  EXPECT_NE(why.find("/nonexistent/rozu/model"), std::string::npos) << why;
}

// Both models build their indexes here (no cache folder; the second model over a small data set
// of the test's), and the notice hears of each build, then once that the models are open.
TEST(DecoderConverter, TellsTheNoticeOfBothBuildsThenThatTheModelsAreOpen) {
  decoder::TempDir dir;
  const std::string data_set = dir.path() + "/data";
  std::ofstream(data_set, std::ios::binary)
      << mozc::synthetic::block(mozc::synthetic::small::sections());
  decoder::RecordedNotice notice;
  EngineOptions options;
  options.model.cache_dir = "";
  options.second.data_path = data_set;
  options.second.cache_dir = "";
  options.notice = &notice;
  std::string why;
  std::string warning;
  std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, &why, &warning);
  ASSERT_NE(converter, nullptr) << why;
  EXPECT_TRUE(converter->combined()) << warning;
  EXPECT_EQ(notice.take(), "bbf");

  options.model.model_dir = "/nonexistent/rozu/model";  // a failure ends the notice as well
  EXPECT_EQ(DecoderConverter::create(options, &why), nullptr);
  EXPECT_EQ(notice.take(), "f");
}

// The whole candidate list of a one-clause reading, from the default engine of that kind; empty
// when the engine lacks the second model it was asked for.
std::vector<std::string> all_candidates(const std::string& reading, EngineKind kind) {
  EngineOptions options;
  options.kind = kind;
  std::string why;
  std::string warning;
  std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, &why, &warning);
  EXPECT_NE(converter, nullptr) << why;
  if (converter == nullptr || (kind == EngineKind::kCombined && !converter->combined())) return {};
  std::vector<Clause> clauses = converter->convert(reading, {}, Segmentation::kMultiClause);
  EXPECT_EQ(clauses.size(), 1u);
  if (clauses.size() != 1) return {};
  converter->complete(clauses, 0, Segmentation::kMultiClause);
  return clauses[0].candidates;
}

bool has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(DecoderConverter, TheSecondModelsWordsJoinTheCandidates) {
  const std::vector<std::string> combined = all_candidates("こうえん", EngineKind::kCombined);
  if (combined.empty()) GTEST_SKIP() << "no second model (install mozc-server)";
  const std::vector<std::string> trigram = all_candidates("こうえん", EngineKind::kTrigram);
  // Words the trigram and SKK-JISYO.L know, and the kana forms.
  for (const char* word : {"公園", "公演", "後援", "講演", "こうえん", "コウエン"}) {
    EXPECT_TRUE(has(combined, word)) << word;
    EXPECT_TRUE(has(trigram, word)) << word;
  }
  // Words only the second model's dictionary has.
  for (const char* word : {"高円", "香園"}) {
    EXPECT_TRUE(has(combined, word)) << word;
    EXPECT_FALSE(has(trigram, word)) << word;
  }
  for (size_t i = 0; i < combined.size(); ++i) {
    EXPECT_EQ(std::find(combined.begin() + static_cast<long>(i) + 1, combined.end(), combined[i]),
              combined.end())
        << combined[i] << " twice";
  }
}

}  // namespace
}  // namespace rozu::host::testing
