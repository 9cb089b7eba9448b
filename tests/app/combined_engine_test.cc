// The combined engine through the whole program: one search over the trigram and the second
// model (Mozc's dictionary and connection costs, from mozc-server's data set) changes choices
// the trigram alone gets wrong, and a data set that cannot be read leaves the trigram alone,
// said once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

constexpr const char* kDataSet = "/usr/lib/mozc/mozc_server";

class EngineRun : public AppTest {
 protected:
  // The UTF-8 output of an automatic-commit run over `source`, with the host options `host`.
  AppRun convert(const std::string& source, std::vector<std::string> host, std::string* output) {
    write("in.txt", source);
    std::filesystem::remove(dir_ / "out.txt");
    host.insert(host.end(),
                {"--batch", "--encoding=utf-8", "--learn=.learn", "-g", "-o=out.txt", "in.txt"});
    AppRun r = run(host);
    *output = read("out.txt");
    return r;
  }
};

// Runs with the data set mozc-server installs.
class CombinedEngine : public EngineRun {
 protected:
  void SetUp() override {
    struct stat info {};
    if (::stat(kDataSet, &info) != 0)
      GTEST_SKIP() << kDataSet << " is missing: install mozc-server";
    EngineRun::SetUp();
  }
};

TEST_F(CombinedEngine, TheSecondModelChangesWhatTheTrigramGetsWrong) {
  struct Case {
    const char* source;
    // The trigram's own output (--engine=trigram), copied from a run of it as it stands: not a
    // wanted conversion, but the choice the second model has to change.
    const char* trigram;
    const char* combined;
  };
  const Case cases[] = {
      {"kyou ha ame ga futte imasu.\n", "教は雨が降っています。\n", "今日は雨が降っています。\n"},
      {"kyouha iitenkidesune.\n", "卿はいい天気です根。\n", "今日はいい天気ですね。\n"},
      {"ame desu.\n", "雨デス。\n", "雨です。\n"},
      // Words of both models in one path, each scored by both.
      {"kyou ha tenki ga yoi node kouen de sanpo shimashita.\n",
       "教は天気が良いので公演で散歩しました。\n", "今日は天気が良いので公園で散歩しました。\n"},
      // A symbol entry for a word's reading does not stand inside a sentence.
      {"opushonnhakuuhakudekugitteshiteishimasu.\n", "オプションは　で区切って指定します。\n",
       "オプションは空白で区切って指定します。\n"},
      {"ru-rugakouryokuwomotsutsukinonamaewoshiteisuru.\n",
       "ルールが効力を持つ付きの名前を指定する。\n", "ルールが効力を持つ月の名前を指定する。\n"},
      {"jissouniyori,paipunoyouryounojougennhakotonaru.\n",
       "実相により、パイプの要領の上限は異なる。\n", "実装により、パイプの容量の上限は異なる。\n"},
      {"fairumeichikannwosannshoushitekudasai.\n", "ファイル名痴漢を参照してください。\n",
       "ファイル名置換を参照してください。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string output;
    EXPECT_EQ(convert(c.source, {"--engine=trigram"}, &output).status, 0);
    EXPECT_EQ(output, c.trigram);
    AppRun r = convert(c.source, {}, &output);  // combined: the default
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(output, c.combined);
  }
}

// Conversions the trigram already gets right, which the combined engine keeps.
TEST_F(CombinedEngine, KeepsWhatTheTrigramGetsRight) {
  struct Case {
    const char* source;
    const char* combined;
  };
  const Case cases[] = {
      {"kore ha hon desu.\n", "これは本です。\n"},
      // A number read out is one word before a counter, and only there.
      {"gogatsu juugonichi ni kaigi ga aru.\n", "五月十五日に会議がある。\n"},
      {"kare ha nijuu no imi wo motsu.\n", "彼は二重の意味を持つ。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string output;
    AppRun r = convert(c.source, {}, &output);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(output, c.combined);
  }
}

// Each with a data set of its own that cannot be read, so that they hold whether mozc-server is
// installed or not.
TEST_F(EngineRun, AnUnreadableDataSetLeavesTheTrigramAlone) {
  write("not-a-data-set", "MZ\x90 nothing of the kind\n");
  std::filesystem::create_directory(dir_ / "a-folder");
  for (const char* data_set : {"not-a-data-set", "a-folder", "missing"}) {
    SCOPED_TRACE(data_set);
    std::string output;
    AppRun r =
        convert("kyou ha ame ga futte imasu.\n", {std::string("--mozc-data=") + data_set}, &output);
    EXPECT_EQ(r.status, 0);
    const std::string said = "rozu: converting with the trigram alone: ";
    const size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;  // said once
    EXPECT_NE(r.err.find(data_set), std::string::npos) << r.err;
    EXPECT_EQ(output, "教は雨が降っています。\n");
    // Asked for the trigram alone, nothing is read and nothing said.
    r = convert("ame desu.\n", {"--engine=trigram", std::string("--mozc-data=") + data_set},
                &output);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(output, "雨デス。\n");
  }
}

}  // namespace
}  // namespace rozu::testing
