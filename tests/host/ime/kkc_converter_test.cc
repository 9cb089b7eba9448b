// A few scenarios over the system converter (libkkc with SKK-JISYO.L).
#include "host/ime/kkc_converter.h"

#include <gtest/gtest.h>

#include "tests/host/ime/ime_driver.h"

namespace rozu::host::testing {
namespace {

class KkcScenario : public ::testing::Test {
 protected:
  // One driver serves the whole suite, so a scenario must not leave a composition for the next
  // one.
  static void SetUpTestSuite() {
    ImeOptions options;
    options.learn_path = temporary_file("kkc-learning", "");
    ime_ = new ImeDriver(options);
  }
  static void TearDownTestSuite() {
    delete ime_;
    ime_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, which would otherwise call through a link that
    // does not exist.
    ASSERT_TRUE(ime_->installed()) << ime_->why();
    ime_->call(6, 0);  // nothing learnt between scenarios
    ime_->commits().clear();
  }
  static ImeDriver* ime_;
};

ImeDriver* KkcScenario::ime_ = nullptr;

TEST_F(KkcScenario, ConvertsASentence) {
  EXPECT_EQ(ime_->type("watashihagakusei{SPACE}{RET}"), 2);
  EXPECT_EQ(ime_->commits(), "私は学生");
  EXPECT_EQ(ime_->composition(), "");
}

TEST_F(KkcScenario, AShortReadingAloneGivesTheDictionaryWord) {
  ime_->type("watashi{SPACE}");
  EXPECT_EQ(ime_->composition(), "私");
  // The first ESC goes back to composing, the second drops the composition.
  ime_->type("{ESC}{ESC}");
}

TEST_F(KkcScenario, CandidateListOfAClause) {
  ime_->type("kanji{SPACE}{SPACE}");
  std::string guide = ime_->guide();
  EXPECT_NE(guide.find("漢字"), std::string::npos) << guide;
  EXPECT_NE(guide.find("感じ"), std::string::npos) << guide;
  // Just the page number is checked, as the number of pages depends on the installed dictionary.
  EXPECT_NE(guide.find("(1/"), std::string::npos) << guide;
  ime_->type("{ESC}{ESC}");
}

TEST_F(KkcScenario, ResizingConvertsTheRestAgain) {
  ime_->type("watashihagakusei{SPACE}{S-RIGHT}");
  EXPECT_EQ(ime_->composition(), "わたしは学生");
  ime_->type("{RIGHT}{S-LEFT}");  // がくせ|い
  // Four hiragana of three UTF-8 bytes each make the 12 bytes.
  EXPECT_EQ(ime_->composition().substr(0, 12), "わたしは");
  EXPECT_EQ(ime_->type("{RET}"), 2);
  EXPECT_EQ(ime_->commits(), "わたしはがくせい");
}

}  // namespace
}  // namespace rozu::host::testing
