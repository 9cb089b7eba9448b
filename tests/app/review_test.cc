// The review of --review=FILE through the whole program: every entry names the place in the
// output file where its text stands (with joined lines, -r, copied two-byte text, passages,
// leading blanks and an appended output), in the output file's encoding; no file when nothing is
// in doubt; what was found before an abort. The table engine gives a doubt for every clause whose
// reading has more than one candidate in the table, so the places are known; the system engine
// gives its own, which must point at their texts as well.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host/machine/file_encoding.h"
#include "host/machine/text_cells.h"
#include "host/text/utf8.h"
#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

// Joined lines, then copied two-byte text and a passage on one line, then -r and leading blanks.
constexpr const char* kSource =
    "watashi ha kouen de asobu.\n"
    "kisha mo kita.\n"
    "\n"
    "日本語 kouen\n"
    "%%ROZU%% kisha\n"
    ".rozu -r\n"
    "kouen kisha\n"
    "  kouen\n";
constexpr const char* kOutput =
    "私は公園であそぶ。記者もきた。\n"
    "日本語公園ROZU記者公園記者\n"
    "　　公園\n";
constexpr const char* kPark = " 公園 (公演): another conversion scores as well\n";
constexpr const char* kReporter = " 記者 (汽車): another conversion scores as well\n";

// The review of a run of kSource whose output begins at line `first`.
std::string expected_review(int first) {
  std::string review;
  auto entry = [&](int line, int column, const char* rest) {
    review +=
        "out.txt:" + std::to_string(first + line - 1) + ":" + std::to_string(column) + ":" + rest;
  };
  entry(1, 3, kPark);
  entry(1, 10, kReporter);
  entry(2, 4, kPark);
  entry(2, 10, kReporter);
  entry(2, 12, kPark);
  entry(2, 14, kReporter);
  entry(3, 3, kPark);
  return review;
}

class Review : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    write("dict.txt", "わたし\t私\nこうえん\t公園\t公演\nきしゃ\t記者\t汽車\n");
  }

  // An automatic-commit run of in.txt into out.txt with the review in review.txt.
  AppRun convert(std::vector<std::string> host) {
    host.insert(host.end(),
                {"--batch", "--learn=.learn", "--review=review.txt", "-g", "-o=out.txt", "in.txt"});
    return run(host);
  }

  // Every entry of the review (UTF-8) names out.txt and a place in `output` (UTF-8) where its
  // text stands; returns how many there are.
  static size_t check_places(const std::string& review, const std::string& output) {
    std::vector<std::u32string> lines;
    std::istringstream out(output);
    for (std::string line; std::getline(out, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(host::utf8_to_u32(line));
    }
    size_t entries = 0;
    std::istringstream in(review);
    for (std::string entry; std::getline(in, entry); ++entries) {
      SCOPED_TRACE(entry);
      const std::string name = "out.txt:";
      EXPECT_EQ(entry.rfind(name, 0), 0u);
      size_t at = name.size();
      const size_t line = std::stoul(entry.substr(at), &at);
      const size_t after_line = name.size() + at + 1;
      const size_t column = std::stoul(entry.substr(after_line), &at);
      std::string text = entry.substr(after_line + at + 2);
      text = text.substr(0, std::min(text.find(" ("), text.find(": ")));
      if (line < 1 || line > lines.size() || column < 1) {
        ADD_FAILURE() << "no such place in the output";
        continue;
      }
      EXPECT_EQ(
          host::u32_to_utf8(lines[line - 1].substr(column - 1, host::utf8_to_u32(text).size())),
          text);
    }
    return entries;
  }
};

TEST_F(Review, EveryEntryStandsWhereTheOutputFileHoldsItsText) {
  struct Case {
    const char* name;
    std::string host;  // the encoding
    const char* line_end;
  };
  const Case cases[] = {{"UTF-8, LF", "--encoding=utf-8", "\n"},
                        {"Shift_JIS, CR LF", "--encoding=shift_jis", "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool sjis = c.host == "--encoding=shift_jis";
    host::EncodingFault fault;
    auto file_text = [&](const std::string& utf8) {
      std::string text;
      for (char ch : utf8) text += ch == '\n' ? std::string(c.line_end) : std::string(1, ch);
      return sjis ? host::utf8_to_sjis(text, &fault).value_or("") : text;
    };
    auto readable = [&](const std::string& bytes) {
      return sjis ? host::sjis_to_utf8(bytes) : bytes;
    };
    write("in.txt", file_text(kSource));
    std::filesystem::remove(dir_ / "out.txt");
    AppRun r = convert({"--dict=dict.txt", c.host});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "rozu: 7 conversions to check, listed in review.txt\n");
    EXPECT_EQ(read("out.txt"), file_text(kOutput));
    const std::string review = read("review.txt");
    EXPECT_EQ(readable(review), expected_review(1));  // in the output's encoding, LF line ends
    EXPECT_EQ(check_places(readable(review), readable(read("out.txt"))), 7u);

    // Appended to a file whose last line has no line end: its lines and that line's characters
    // are counted.
    write("out.txt", file_text("前からの行\n終わり"));
    r = convert({"--dict=dict.txt", c.host, "--existing=append"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(check_places(readable(read("review.txt")), readable(read("out.txt"))), 7u);
  }
}

TEST_F(Review, NothingInDoubtLeavesNoReviewAndRemovesAnOldOne) {
  write("in.txt", "watashi\n日本語 %%ROZU%%\n");
  write("review.txt", "out.txt:1:1: 前の: the models disagree\n");
  AppRun r = convert({"--dict=dict.txt", "--encoding=utf-8"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read("out.txt"), "私日本語ROZU\n");
  EXPECT_FALSE(exists("review.txt"));
}

TEST_F(Review, AnAbortedRunListsWhatItFoundBeforeTheAbort) {
  // SHIFT held stops the automatic-commit run after its first commit.
  write("in.txt", "kouen kisha\nkisha\n");
  AppRun r = run_keys("{SHIFT-DOWN}",
                      {"--encoding=utf-8", "--review=review.txt", "-g", "-o=out.txt", "in.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("out.txt"), "公園");
  EXPECT_EQ(read("review.txt"), std::string("out.txt:1:1:") + kPark);
  EXPECT_NE(r.err.find("rozu: 1 conversion to check, listed in review.txt\n"), std::string::npos)
      << r.err;
}

TEST_F(Review, TheReviewNeverReplacesTheInputOrTheOutput) {
  write("in.txt", "kouen\n");
  for (const char* name : {"in.txt", "out.txt"}) {
    SCOPED_TRACE(name);
    AppRun r = run({"--batch", "--learn=.learn", "--dict=dict.txt", "--encoding=utf-8",
                    std::string("--review=") + name, "-g", "-o=out.txt", "in.txt"});
    EXPECT_EQ(r.status, 74);
    EXPECT_NE(r.err.find("so it is not written"), std::string::npos) << r.err;
    EXPECT_EQ(read("in.txt"), "kouen\n");
    EXPECT_EQ(read("out.txt"), "公園\n");
    std::filesystem::remove(dir_ / "out.txt");
  }
}

TEST_F(Review, PlacesAfterATakeBackAndAfterAByteOrderMark) {
  // 公園 and 記者 committed, 記者 taken back and 汽車 chosen by hand (no doubt), which then ranks
  // first as learnt on the next line.
  write("in.txt", "kouen kisha\nkisha\n");
  AppRun r = run_keys("{RET}{RET}{S-XFER}{SPACE}{RET}{RET}{RET}{RET}",
                      {"--encoding=utf-8", "--review=review.txt", "-o=out.txt", "in.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("out.txt"), "公園汽車汽車\n");
  EXPECT_EQ(read("review.txt"), std::string("out.txt:1:1:") + kPark +
                                    "out.txt:1:5: 汽車 (記者): a learnt choice where the models "
                                    "prefer another\n");
  EXPECT_EQ(check_places(read("review.txt"), read("out.txt")), 2u);

  // Appended to a UTF-8 file that begins with a byte-order mark: the mark is no character.
  write("in.txt", "kouen kisha\n");
  std::filesystem::remove(dir_ / ".learn");
  for (const char* before : {"\xEF\xBB\xBF終わり", "\xEF\xBB\xBF前からの行\n終わり"}) {
    SCOPED_TRACE(before);
    write("out.txt", before);
    r = convert({"--dict=dict.txt", "--encoding=utf-8", "--existing=append"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string output = read("out.txt");
    ASSERT_TRUE(output.starts_with("\xEF\xBB\xBF"));
    const std::string line = std::string(before).find('\n') == std::string::npos ? "1" : "2";
    EXPECT_EQ(read("review.txt"),
              "out.txt:" + line + ":4:" + kPark + "out.txt:" + line + ":6:" + kReporter);
    EXPECT_EQ(check_places(read("review.txt"), output.substr(3)), 2u);
  }
}

TEST_F(Review, ALearntChoiceIsItsOwnReasonAndCastsNoDoubtAround) {
  write("in.txt", "kouen kisha\n");
  write(".learn", "# rozu learning 1\nこうえん\t公演\n");
  AppRun r = convert({"--dict=dict.txt", "--encoding=utf-8", "-n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("out.txt"), "公演記者\n");
  EXPECT_EQ(read("review.txt"),
            std::string("out.txt:1:1: 公演 (公園): a learnt choice where the models prefer "
                        "another\nout.txt:1:3:") +
                kReporter);
}

TEST_F(Review, ALearntChoiceLeavesTheSystemEnginesOtherDoubtsAsTheyWere) {
  struct stat info {};
  if (::stat("/usr/lib/mozc/mozc_server", &info) != 0) GTEST_SKIP() << "mozc-server is missing";
  write("in.txt",
        "kyouhatenkigayoinodekouendesanposhimashita.\n"
        "ashitahaamegafurusoudesu.\n"
        "tomodachitoeigawominiikitaitoomoimasu.\n");
  auto review_lines = [&](const std::string& learnt) {
    write(".learn", learnt);
    std::filesystem::remove(dir_ / "out.txt");
    std::filesystem::remove(dir_ / "review.txt");
    AppRun r = convert({"--encoding=utf-8", "-n"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(read("review.txt"));
    // Each entry without its place: a learnt choice of another length moves what follows it.
    for (std::string line; std::getline(in, line);) {
      size_t at = 0;
      for (int colon = 0; colon < 3 && at != std::string::npos; ++colon)
        at = line.find(':', at + 1);
      lines.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return lines;
  };
  std::vector<std::string> without = review_lines("");
  std::vector<std::string> with = review_lines("# rozu learning 1\nさんぽ\tサンポ\n");
  EXPECT_NE(read("out.txt").find("サンポ"), std::string::npos);
  const std::string learnt = "サンポ (散歩";
  auto it = std::find_if(with.begin(), with.end(),
                         [&](const std::string& l) { return l.find(learnt) != std::string::npos; });
  ASSERT_NE(it, with.end()) << "the learnt choice is not listed";
  EXPECT_NE(it->find(": a learnt choice where the models prefer another"), std::string::npos)
      << *it;
  with.erase(it);
  EXPECT_EQ(with, without);
}

TEST_F(Review, TheSystemEnginesDoubtsPointAtTheirTexts) {
  struct stat info {};
  if (::stat("/usr/lib/mozc/mozc_server", &info) != 0) GTEST_SKIP() << "mozc-server is missing";
  write("in.txt", kSource);
  AppRun r = convert({"--encoding=utf-8"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(check_places(read("review.txt"), read("out.txt")), 0u);
}

}  // namespace
}  // namespace rozu::testing
