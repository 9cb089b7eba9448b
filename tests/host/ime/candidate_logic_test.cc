// The candidate logic the converters share, with expectations worked out by hand: merging and
// the kana forms (converter.h), the clause converter's clauses, katakana-first rule and candidate
// lists over a decoder and dictionary of the test's own, the table converter, and the guide
// line's pages of nine. The agreement tests run this code on both sides, so they cannot see a
// fault in it; these can.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/conversion/clause_converter.h"
#include "host/conversion/converter.h"
#include "host/conversion/table_converter.h"
#include "host/ime/guide.h"
#include "tests/host/ime/ime_driver.h"

namespace rozu::host {
namespace {

using Strings = std::vector<std::string>;

std::vector<Strings> candidates_of(const std::vector<Clause>& clauses) {
  std::vector<Strings> out;
  for (const Clause& clause : clauses) out.push_back(clause.candidates);
  return out;
}

Strings readings_of(const std::vector<Clause>& clauses) {
  Strings out;
  for (const Clause& clause : clauses) out.push_back(clause.reading);
  return out;
}

// --- Merging and the kana forms

TEST(CandidateMerging, ACandidateIsAddedOnceAndNeverEmpty) {
  Strings candidates;
  for (const char* c : {"私", "", "渡し", "私", "わたし", "渡し"}) add_candidate(candidates, c);
  EXPECT_EQ(candidates, (Strings{"私", "渡し", "わたし"}));
}

TEST(CandidateMerging, KanaFormsComeLastWhereMissing) {
  struct Case {
    const char* reading;
    Strings before;
    Strings after;
  };
  const Case cases[] = {
      {"かんじ", {"漢字"}, {"漢字", "かんじ", "カンジ"}},
      {"かんじ", {"カンジ", "漢字"}, {"カンジ", "漢字", "かんじ"}},
      {"かんじ", {"かんじ"}, {"かんじ", "カンジ"}},
      {"ゔぁーじょん", {}, {"ゔぁーじょん", "ヴァージョン"}},  // the long vowel mark stays
      {"abc", {}, {"abc"}},                                    // no kana: both forms are the same
      {"、", {"，"}, {"，", "、"}},
      {"", {"x"}, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    Strings candidates = c.before;
    add_kana_forms(c.reading, candidates);
    EXPECT_EQ(candidates, c.after);
  }
}

// --- The clause converter over a decoder and dictionary of the test's own

using decoder::Path;

// Gives the paths and words it was given for a reading (at most `nbest` paths, whatever the
// constraint), and records every decode call.
class FakeClauseConverter : public ClauseConverter {
 public:
  struct Call {
    std::string reading;
    int nbest;
    std::vector<int> constraint;
    DocumentContext context;
  };

  std::map<std::string, std::vector<Path>> paths;
  std::map<std::string, Strings> words;
  std::vector<Call> calls;

 protected:
  std::vector<Path> decode(const std::string& reading, int nbest,
                           const std::vector<int>& constraint,
                           const DocumentContext& context) override {
    calls.push_back({reading, nbest, constraint, context});
    std::vector<Path> out;
    auto it = paths.find(reading);
    if (it == paths.end()) return out;
    for (const Path& path : it->second) {
      if (static_cast<int>(out.size()) == nbest) break;
      out.push_back(path);
    }
    return out;
  }
  Strings dictionary_words(const std::string& reading) override {
    auto it = words.find(reading);
    return it == words.end() ? Strings() : it->second;
  }
};

TEST(ClauseConverter, ClausesAreTheFirstPathsSegments) {
  FakeClauseConverter converter;
  converter.paths["わたしはがくせい"] = {
      {{"わたし", "私"}, {"は", "は"}, {"がくせい", "学生"}},
      {{"わたし", "渡し"}, {"はがくせい", "葉学生"}},
  };
  std::vector<Clause> clauses =
      converter.convert("わたしはがくせい", {}, Segmentation::kMultiClause);
  EXPECT_EQ(readings_of(clauses), (Strings{"わたし", "は", "がくせい"}));
  EXPECT_EQ(candidates_of(clauses), (std::vector<Strings>{{"私"}, {"は"}, {"学生"}}));
  for (const Clause& clause : clauses) EXPECT_FALSE(clause.complete);
  ASSERT_EQ(converter.calls.size(), 1u);
  EXPECT_EQ(converter.calls[0].nbest, 1);
  EXPECT_EQ(converter.calls[0].constraint, std::vector<int>{});
}

TEST(ClauseConverter, FixedEndsBecomeTheConstraint) {
  struct Case {
    std::vector<size_t> fixed_ends;
    std::vector<int> constraint;
  };
  const Case cases[] = {{{3}, {3}}, {{3, 4}, {3, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraint.size());
    FakeClauseConverter converter;
    converter.convert("わたしはがくせい", c.fixed_ends, Segmentation::kMultiClause);
    ASSERT_EQ(converter.calls.size(), 1u);
    EXPECT_EQ(converter.calls[0].constraint, c.constraint);
  }
}

TEST(ClauseConverter, ASingleClauseIsTheBestPathOfEachFixedPieceJoined) {
  // わたしはがくせい with its first three characters fixed: わたし, then はがくせい after it.
  struct Case {
    const char* name;
    std::vector<size_t> fixed_ends;
    Strings readings;
    std::vector<Strings> candidates;
    // Each piece decoded, in order, with the outputs of the words before it.
    std::vector<std::pair<std::string, std::string>> decoded;
  };
  const Case cases[] = {
      {"nothing fixed", {}, {"わたしはがくせい"}, {{"私は学生"}}, {{"わたしはがくせい", ""}}},
      {"a fixed end",
       {3},
       {"わたし", "はがくせい"},
       {{"私"}, {"は学生"}},
       {{"わたし", ""}, {"はがくせい", "私"}}},
      {"a fixed end at the end",
       {3, 8},
       {"わたし", "はがくせい"},
       {{"私"}, {"は学生"}},
       {{"わたし", ""}, {"はがくせい", "私"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClauseConverter converter;
    converter.paths["わたしはがくせい"] = {{{"わたし", "私"}, {"は", "は"}, {"がくせい", "学生"}}};
    converter.paths["わたし"] = {{{"わたし", "私"}}};
    converter.paths["はがくせい"] = {{{"は", "は"}, {"がくせい", "学生"}}};
    std::vector<Clause> clauses =
        converter.convert("わたしはがくせい", c.fixed_ends, Segmentation::kSingleClause);
    EXPECT_EQ(readings_of(clauses), c.readings);
    EXPECT_EQ(candidates_of(clauses), c.candidates);
    for (const auto& call : converter.calls) EXPECT_TRUE(call.constraint.empty());
    // Each piece is decoded after the words of the pieces before it.
    ASSERT_EQ(converter.calls.size(), c.decoded.size());
    for (size_t i = 0; i < c.decoded.size(); ++i) {
      std::string before;
      for (const auto& word : converter.calls[i].context.words) {
        before += (before.empty() ? "" : "/") + word.output;
      }
      EXPECT_EQ(converter.calls[i].reading, c.decoded[i].first);
      EXPECT_EQ(before, c.decoded[i].second) << c.decoded[i].first;
    }
  }
}

TEST(ClauseConverter, CommitsAreTheContextOfWhatFollows) {
  FakeClauseConverter converter;
  converter.paths["わたしは"] = {{{"わたし", "私"}, {"は", "は"}}};
  converter.paths["がくせい。"] = {{{"がくせい", "学生"}, {"。", "。"}}};
  auto words_before = [&converter](const std::string& reading) {
    converter.calls.clear();
    converter.convert(reading, {}, Segmentation::kMultiClause);
    std::string s;
    for (const auto& w : converter.calls.at(0).context.words) s += w.input + "/" + w.output + " ";
    return s + (converter.calls.at(0).context.ends_sentence ? "." : "");
  };
  EXPECT_EQ(words_before("わたしは"), "");
  std::vector<Clause> clauses = converter.convert("わたしは", {}, Segmentation::kMultiClause);
  converter.commit(clauses, {0, 0});
  EXPECT_EQ(words_before("がくせい。"), "わたし/私 は/は .");
  clauses = converter.convert("がくせい。", {}, Segmentation::kMultiClause);
  clauses[0].candidates.push_back("楽生");
  converter.commit(clauses, {1, 0});
  // A sentence-final mark: what follows begins a sentence.
  EXPECT_EQ(words_before("わたしは"), "");
  converter.take_back();
  EXPECT_EQ(words_before("わたしは"), "わたし/私 は/は ");
  converter.set_document_reading(DocumentReading::kSentences);
  EXPECT_EQ(words_before("わたしは"), ".");
}

TEST(ClauseConverter, ASegmentWithoutOutputShowsItsReading) {
  FakeClauseConverter converter;
  converter.paths["ぬはがくせい"] = {{{"ぬ", ""}, {"は", "は"}, {"がくせい", "学生"}}};
  std::vector<Clause> clauses = converter.convert("ぬはがくせい", {}, Segmentation::kMultiClause);
  EXPECT_EQ(candidates_of(clauses), (std::vector<Strings>{{"ぬ"}, {"は"}, {"学生"}}));
}

TEST(ClauseConverter, WithoutAPathTheReadingIsOneClauseOfItsKanaForms) {
  FakeClauseConverter converter;
  converter.words["ぬぬ"] = {"奴奴"};  // not asked: the first candidate is not katakana
  std::vector<Clause> clauses = converter.convert("ぬぬ", {}, Segmentation::kMultiClause);
  EXPECT_EQ(readings_of(clauses), (Strings{"ぬぬ"}));
  EXPECT_EQ(candidates_of(clauses), (std::vector<Strings>{{"ぬぬ", "ヌヌ"}}));
  EXPECT_TRUE(converter.convert("", {}, Segmentation::kMultiClause).empty());
}

TEST(ClauseConverter, KatakanaFirstRule) {
  // A reading that comes out as one clause in katakana gets the dictionary's first word before
  // it; in any other case the decoder's first candidate stands.
  struct Case {
    const char* name;
    std::string reading;
    std::vector<Path> paths;
    Strings words;
    std::vector<Strings> candidates;
  };
  const Case cases[] = {
      {"one clause in katakana: the first word ranks first",
       "かんじ",
       {{{"かんじ", "カンジ"}}},
       {"漢字", "感じ"},
       {{"漢字", "カンジ"}}},
      {"empty words are passed over",
       "かんじ",
       {{{"かんじ", "カンジ"}}},
       {"", "感じ", "漢字"},
       {{"感じ", "カンジ"}}},
      {"with a long vowel mark",
       "こーひー",
       {{{"こーひー", "コーヒー"}}},
       {"珈琲"},
       {{"珈琲", "コーヒー"}}},
      {"the word already among the candidates is not there twice",
       "てれび",
       {{{"てれび", "テレビ"}}},
       {"テレビ"},
       {{"テレビ"}}},
      {"no dictionary word: katakana stays first",
       "ぷろぐらむ",
       {{{"ぷろぐらむ", "プログラム"}}},
       {},
       {{"プログラム"}}},
      {"a first candidate in kanji stays first",
       "かんじ",
       {{{"かんじ", "幹事"}}},
       {"漢字"},
       {{"幹事"}}},
      {"partly katakana is not katakana",
       "かんじ",
       {{{"かんじ", "カンじ"}}},
       {"漢字"},
       {{"カンじ"}}},
      {"two clauses: the rule is for a reading alone",
       "かんじは",
       {{{"かんじ", "カンジ"}, {"は", "は"}}},
       {"漢字"},
       {{"カンジ"}, {"は"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClauseConverter converter;
    converter.set_document_reading(DocumentReading::kSentences);
    converter.paths[c.reading] = c.paths;
    converter.words[c.paths.front().front().input] = c.words;
    EXPECT_EQ(candidates_of(converter.convert(c.reading, {}, Segmentation::kMultiClause)),
              c.candidates);
    // The rule is for a reading that ends a sentence, where the sentence end favours katakana.
    FakeClauseConverter reading_on;
    reading_on.paths[c.reading] = c.paths;
    reading_on.words[c.paths.front().front().input] = c.words;
    std::vector<Clause> clauses = reading_on.convert(c.reading, {}, Segmentation::kMultiClause);
    EXPECT_EQ(clauses.front().candidates.front(), c.paths.front().front().output);
  }
}

TEST(ClauseConverter, CompletingAClauseMergesPathsWordsAndKanaForms) {
  FakeClauseConverter converter;
  // かんじをかく: clauses かんじ | を | かく. The n-best paths of the whole reading: a clause's
  // candidates come from the segments that cover exactly its characters (0-3 for かんじ, 4-6
  // for かく), whatever the rest of the path does, in the paths' order and each once; only the
  // first ten paths are asked for.
  std::vector<Path> paths = {
      {{"かんじ", "感じ"}, {"を", "を"}, {"かく", "書く"}},
      {{"かんじ", "漢字"}, {"を", "を"}, {"かく", "描く"}},
      {{"かん", "缶"}, {"じ", "字"}, {"を", "を"}, {"かく", "欠く"}},
      {{"かんじ", "幹事"}, {"をかく", "を書く"}},
      {{"かんじ", "感じ"}, {"を", "を"}, {"かく", "書く"}},
  };
  for (int i = 0; i < 5; ++i) paths.push_back({{"かんじを", "漢字を"}, {"かく", "核"}});
  paths.push_back({{"かんじ", "莞爾"}, {"を", "を"}, {"かく", "格"}});  // the eleventh
  converter.paths["かんじをかく"] = paths;
  converter.words["かんじ"] = {"漢字", "", "監事", "幹事"};
  converter.words["かく"] = {"書く", "画"};
  // The clauses as a conversion left them: the first candidate of each stays first.
  std::vector<Clause> clauses = {{"かんじ", {"漢字"}}, {"を", {"を"}}, {"かく", {"書く"}}};

  converter.complete(clauses, 0, Segmentation::kMultiClause);
  EXPECT_EQ(clauses[0].candidates, (Strings{"漢字", "感じ", "幹事", "監事", "かんじ", "カンジ"}));
  EXPECT_TRUE(clauses[0].complete);
  EXPECT_FALSE(clauses[2].complete);
  converter.complete(clauses, 2, Segmentation::kMultiClause);
  EXPECT_EQ(clauses[2].candidates, (Strings{"書く", "描く", "欠く", "核", "画", "かく", "カク"}));
  EXPECT_EQ(clauses[1].candidates, Strings{"を"});

  // Each asked for the ten best with the clauses up to its own end fixed.
  ASSERT_EQ(converter.calls.size(), 2u);
  EXPECT_EQ(converter.calls[0].reading, "かんじをかく");
  EXPECT_EQ(converter.calls[0].nbest, 10);
  EXPECT_EQ(converter.calls[0].constraint, std::vector<int>{3});
  EXPECT_EQ(converter.calls[1].nbest, 10);
  EXPECT_EQ(converter.calls[1].constraint, (std::vector<int>{3, 4, 6}));
}

// --- The table converter

TableConverter table_converter() {
  TableDictionary dictionary;
  dictionary.entries[U"わた"] = {"綿"};
  dictionary.entries[U"わたし"] = {"私", "渡し"};
  dictionary.entries[U"がくせい"] = {"学生"};
  dictionary.longest_reading = 4;
  return TableConverter(dictionary);
}

TEST(TableConverter, LongestReadingsWithTheKanaBetweenAsClausesOfTheirOwn) {
  struct Case {
    const char* name;
    std::vector<size_t> fixed_ends;
    Segmentation segmentation;
    Strings readings;
    std::vector<Strings> candidates;
  };
  const Case cases[] = {
      {"longest matches from the left",
       {},
       Segmentation::kMultiClause,
       {"わたし", "は", "がくせい", "です"},
       {{"私", "渡し", "わたし", "ワタシ"},
        {"は", "ハ"},
        {"学生", "がくせい", "ガクセイ"},
        {"です", "デス"}}},
      {"a fixed end, then the rest split again",
       {2},
       Segmentation::kMultiClause,
       {"わた", "しは", "がくせい", "です"},
       {{"綿", "わた", "ワタ"},
        {"しは", "シハ"},
        {"学生", "がくせい", "ガクセイ"},
        {"です", "デス"}}},
      {"fixed ends past the end are cut to it, ends that do not rise are left out",
       {3, 2, 3, 99},
       Segmentation::kMultiClause,
       {"わたし", "はがくせいです"},
       {{"私", "渡し", "わたし", "ワタシ"}, {"はがくせいです", "ハガクセイデス"}}},
      {"single clause: the rest is one clause",
       {3},
       Segmentation::kSingleClause,
       {"わたし", "はがくせいです"},
       {{"私", "渡し", "わたし", "ワタシ"}, {"はがくせいです", "ハガクセイデス"}}},
  };
  TableConverter converter = table_converter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Clause> clauses =
        converter.convert("わたしはがくせいです", c.fixed_ends, c.segmentation);
    EXPECT_EQ(readings_of(clauses), c.readings);
    EXPECT_EQ(candidates_of(clauses), c.candidates);
    for (const Clause& clause : clauses) EXPECT_TRUE(clause.complete);
  }
}

// --- The guide line's pages

TEST(GuidePages, NineToAPageAsFarAsTheLineHasRoom) {
  // The list has 54 columns (80 less 18 for the mode part and 8 for the page indicator); an
  // item takes "N:" and a blank and its candidate's width (2 for a full-width character).
  struct Case {
    const char* name;
    Strings candidates;
    std::vector<size_t> starts;
  };
  auto many = [](size_t n, const std::string& candidate) { return Strings(n, candidate); };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one", {"漢"}, {0}},
      {"one-character candidates, nine to a page", many(20, "漢"), {0, 9, 18}},
      {"nine of width 6", many(10, "abc"), {0, 9}},
      {"six of width 9 fill the 54 columns exactly", many(8, "abcdef"), {0, 6}},
      {"width 7: seven to a page", many(10, "abcd"), {0, 7}},
      {"five full-width characters: four to a page", many(10, "漢字漢字漢"), {0, 4, 8}},
      {"one too wide for the line has a page of its own",
       {"漢", std::string(30 * 3, 'x'), "漢"},
       {0, 1, 2}},
      {"half-width kana are narrow", many(10, "ｱｲｳ"), {0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(candidate_pages(c.candidates), c.starts);
  }
}

TEST(GuidePages, TheListShowsThePageOfTheChosenCandidateAndDigitsChooseOnIt) {
  // 12 candidates from the table, then あ and ア: pages of 9 and 5.
  const Strings kanji = {"亜", "阿", "哀", "愛", "挨", "姶", "逢", "葵", "茜", "穐", "悪", "握"};
  std::string line = "あ";
  for (const std::string& k : kanji) line += "\t" + k;
  testing::ImeSetup options;
  options.dict_path = testing::temporary_file("pages-of-nine.txt", line + "\n");
  testing::ImeDriver ime(options);
  ASSERT_TRUE(ime.installed()) << ime.why();
  const std::string mode = " ローマ字 連文節 ";
  ime.type("a{SPACE}");
  EXPECT_EQ(ime.guide(), mode) << "one press shows no list";
  ime.type("{SPACE}");
  EXPECT_EQ(ime.guide(), mode + " 1:亜 2:阿 3:哀 4:愛 5:挨 6:姶 7:逢 8:葵 9:茜 (1/2)");
  EXPECT_EQ(ime.composition(), "阿");
  ime.type("{SPACE}{SPACE}{SPACE}{SPACE}{SPACE}{SPACE}{SPACE}");
  EXPECT_EQ(ime.composition(), "茜");
  EXPECT_EQ(ime.guide(), mode + " 1:亜 2:阿 3:哀 4:愛 5:挨 6:姶 7:逢 8:葵 9:茜 (1/2)");
  ime.type("{SPACE}");
  EXPECT_EQ(ime.guide(), mode + " 1:穐 2:悪 3:握 4:あ 5:ア (2/2)");
  ime.type("6");  // past the end of the page: nothing
  EXPECT_EQ(ime.composition(), "穐");
  EXPECT_EQ(ime.commits(), "");
  ime.type("4");
  EXPECT_EQ(ime.composition(), "あ");
  EXPECT_EQ(ime.guide(), mode) << "a choice hides the list";
  ime.type("{SPACE}{SPACE}");  // from あ on: ア, then round to the first page
  EXPECT_EQ(ime.composition(), "亜");
  EXPECT_EQ(ime.guide(), mode + " 1:亜 2:阿 3:哀 4:愛 5:挨 6:姶 7:逢 8:葵 9:茜 (1/2)");
  ime.type("9{RET}");
  EXPECT_EQ(ime.commits(), "茜");
}

}  // namespace
}  // namespace rozu::host
