// Learning: a committed choice ranks first next time, kept in the learning file across runs.
#include "host/conversion/learning.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/host/ime/ime_driver.h"

namespace rozu::host::testing {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ImeSetup options_with(const std::string& learn_name) {
  ImeSetup options;
  options.dict_path = temporary_file("learn-dict.txt",
                                     "わたし\t私\t渡し\nかんじ\t漢字\t感じ\nにほん\t日本\t二本\n");
  options.learn_path = temporary_file(learn_name, "");
  std::filesystem::remove(options.learn_path);
  return options;
}

TEST(Learning, RoundTripThroughTheFile) {
  ImeSetup options = options_with("round-trip");
  {
    ImeDriver ime(options);
    ime.type("watashi{SPACE}{SPACE}{RET}");
    EXPECT_EQ(ime.commits(), "渡し");
    ime.type("watashi{SPACE}");
    EXPECT_EQ(ime.composition(), "渡し");  // ranks first at once
    ime.type("{ESC}{ESC}");
    ime.ime().save_learning();
  }
  EXPECT_EQ(read_file(options.learn_path), "# rozu learning 1\nわたし\t渡し\n");
  EXPECT_FALSE(std::filesystem::exists(options.learn_path + ".tmp"));
  ImeDriver again(options);
  again.type("watashi{SPACE}");
  EXPECT_EQ(again.composition(), "渡し");
  again.type("{SPACE}{SPACE}{RET}");  // 渡し, 私, わたし: the latest commit ranks first
  again.type("watashi{SPACE}");
  EXPECT_EQ(again.composition(), "わたし");
}

TEST(Learning, FirstCandidatesAreNotLearnt) {
  ImeSetup options = options_with("first");
  ImeDriver ime(options);
  ime.type("watashi{SPACE}{RET}kanji{SPACE}{SPACE}{RET}");
  EXPECT_EQ(ime.commits(), "私感じ");
  ime.ime().save_learning();
  EXPECT_EQ(read_file(options.learn_path), "# rozu learning 1\nかんじ\t感じ\n");
}

TEST(Learning, TheFileIsWrittenThroughLinksAndOtherFilesAreNeverReplaced) {
  namespace fs = std::filesystem;
  // A link to the learning file stays a link; the file it names gets the text.
  ImeSetup options = options_with("linked");
  std::string target = options.learn_path + ".target";
  fs::remove(target);
  fs::create_symlink(target, options.learn_path);
  {
    ImeDriver ime(options);
    ime.type("watashi{SPACE}{SPACE}{RET}");
    ime.ime().save_learning();
  }
  EXPECT_TRUE(fs::is_symlink(options.learn_path));
  EXPECT_EQ(read_file(target), "# rozu learning 1\nわたし\t渡し\n");
  fs::remove(options.learn_path);
  fs::remove(target);
  // What is not a regular file (a FIFO here, made in a folder of the test's own; a device node
  // is the same case) is written in place, not renamed over.
  fs::path fifo = fs::path(options.learn_path).parent_path() / "learning.fifo";
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  options.learn_path = fifo.string();
  // Reading it at start: a writer that closes at once gives it an end.
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });
  ImeDriver ime(options);
  writer.join();
  ime.type("watashi{SPACE}{SPACE}{RET}");
  // Writing it at exit: a reader waits at the other end.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  ime.ime().save_learning();
  std::string text(256, '\0');
  ssize_t n = ::read(reader, text.data(), text.size());
  ::close(reader);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(text, "# rozu learning 1\nわたし\t渡し\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  fs::remove(fifo);
}

TEST(Learning, NothingLearntOrWrittenWithLearningOff) {
  ImeSetup options = options_with("off");
  ImeDriver ime(options);
  ime.call(6, 0);
  ime.type("watashi{SPACE}{SPACE}{RET}");
  ime.type("watashi{SPACE}");
  EXPECT_EQ(ime.composition(), "私");
  ime.ime().save_learning();
  EXPECT_FALSE(std::filesystem::exists(options.learn_path));
}

TEST(Learning, DamagedFilesKeepTheirSoundEntriesAndOtherFilesAreNeverWritten) {
  const std::string header = "# rozu learning 1\n";
  struct Case {
    const char* name;
    std::string text;
    const char* warning;  // what standard error says at start ("" for nothing)
    const char* first;    // the first candidate of わたし
    bool learning_file;   // written at exit with what was learnt (else left as it is)
    bool damaged;         // kept beside it before it is written
    std::string written;  // what it then holds
  };
  const std::string taught = "にほん\t二本\n";  // what the run below learns
  const Case cases[] = {
      {"sound", header + "わたし\t渡し\n", "", "渡し", true, false,
       header + taught + "わたし\t渡し\n"},
      {"written by hand, without the header", "わたし\t渡し\r\n", "", "渡し", true, false,
       header + taught + "わたし\t渡し\n"},
      {"a bad line", header + "わたし\t渡し\nbroken\nかんじ\t\t感じ\nかんじ\t感じ\n",
       "the learning file LEARN is damaged (2 lines cannot be read); its other entries are kept",
       "渡し", true, true, header + "かんじ\t感じ\n" + taught + "わたし\t渡し\n"},
      {"a cut UTF-8 tail", header + "わたし\t渡し\nかんじ\t感じ\t漢\xE5\xAD",
       "the learning file LEARN is damaged (1 line cannot be read)", "渡し", true, true,
       header + "かんじ\t感じ\n" + taught + "わたし\t渡し\n"},
      {"a cut header", "# rozu le", "the learning file LEARN is damaged", "私", true, true,
       header + taught},
      {"a memo given by mistake", "watashi ha gakusei desu.\nわたし\t渡し\n",
       "LEARN is not a learning file; nothing learnt is written to it", "私", false, false, ""},
      {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "LEARN is not a learning file",
       "私", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImeSetup options = options_with("damaged");
    const std::string kept = options.learn_path + ".damaged";
    std::filesystem::remove(kept);
    std::ofstream(options.learn_path, std::ios::binary) << c.text;
    auto named = [&](std::string text) {
      for (size_t at; (at = text.find("LEARN")) != std::string::npos;)
        text.replace(at, 5, options.learn_path);
      return text;
    };
    ::testing::internal::CaptureStderr();
    std::string warning;
    {
      ImeDriver ime(options);
      warning = ::testing::internal::GetCapturedStderr();
      ime.type("watashi{SPACE}");
      EXPECT_EQ(ime.composition(), c.first);
      ime.type("{ESC}{ESC}nihon{SPACE}{SPACE}{RET}");
      EXPECT_EQ(ime.commits(), "二本");
      ::testing::internal::CaptureStderr();
      ime.ime().save_learning();
      warning += ::testing::internal::GetCapturedStderr();
    }
    if (*c.warning == '\0') {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_NE(warning.find(named(c.warning)), std::string::npos) << warning;
    }
    EXPECT_EQ(read_file(options.learn_path), c.learning_file ? c.written : c.text);
    EXPECT_EQ(std::filesystem::exists(kept), c.damaged);
    if (c.damaged) {
      EXPECT_EQ(read_file(kept), c.text);
      EXPECT_NE(warning.find(named("the damaged learning file LEARN is kept as LEARN.damaged")),
                std::string::npos)
          << warning;
    }
    std::filesystem::remove(kept);
  }
}

TEST(Learning, RunsSharingTheFileKeepEachOthersChoices) {
  // Every run reads the file before any of them writes it; each learns a reading of its own.
  const std::string path = temporary_file("shared-learning", "# rozu learning 1\nかんじ\t感じ\n");
  const std::vector<std::string> readings = {"あ", "い", "う", "え", "お", "か", "き", "く"};
  LearningStore first(path);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> runs;
  for (const std::string& reading : readings) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      LearningStore store(path);
      store.learn(reading, reading + "!");
      char byte = 0;
      const bool released = ::read(go[0], &byte, 1) == 0;  // the parent closes its end
      ::_exit(released && store.save() ? 0 : 1);
    }
    runs.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // all of them write at once
  for (pid_t pid : runs) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  first.learn("かんじ", "幹事");  // the first run ends last, with what it read at its start
  ASSERT_TRUE(first.save());
  std::string expected = "# rozu learning 1\n";
  LearntEntries all = {{"かんじ", {"幹事", "感じ"}}};
  for (const std::string& reading : readings) all[reading] = {reading + "!"};
  EXPECT_EQ(read_file(path), format_learning_file(all));
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

// An engine of three clauses, は|し|は, whose evidence tells what it was asked about: each clause
// as committed, its other candidates, and whether the models agree (not on し).
class ThreeClauses : public Converter {
 public:
  std::vector<Clause> convert(const std::string&, const std::vector<size_t>&,
                              Segmentation) override {
    return {{"は", {"は", "葉"}, true}, {"し", {"し", "師"}, true}, {"は", {"葉", "は"}, true}};
  }
  void complete(std::vector<Clause>&, size_t, Segmentation) override {}
  std::vector<ClauseEvidence> evidence(const std::vector<Clause>& clauses,
                                       const std::vector<size_t>& chosen) override {
    std::vector<ClauseEvidence> out;
    for (size_t i = 0; i < clauses.size(); ++i) {
      ClauseEvidence e;
      e.text = clauses[i].candidates[chosen[i]];
      e.compared = true;
      e.models_agree = clauses[i].reading != "し";
      e.margin = 1.0;
      for (const std::string& c : clauses[i].candidates) {
        if (c != e.text) e.alternatives.push_back(c);
      }
      out.push_back(std::move(e));
    }
    return out;
  }
};

TEST(Learning, ALearntChoiceIsJudgedAsTheEnginesOwnTextWouldBe) {
  ThreeClauses engine;
  LearningStore store("");
  LearningConverter converter(engine, store);
  const std::vector<size_t> firsts = {0, 0, 0};
  // Nothing learnt: the engine's evidence as it is, a reading met twice with two firsts included.
  std::vector<Clause> clauses = converter.convert("はしは", {}, Segmentation::kMultiClause);
  EXPECT_EQ(converter.evidence(clauses, firsts), engine.evidence(clauses, firsts));

  store.learn("は", "刃");
  store.learn("し", "死");
  clauses = converter.convert("はしは", {}, Segmentation::kMultiClause);
  ASSERT_EQ(clauses[0].candidates.front(), "刃");
  const std::vector<ClauseEvidence> e = converter.evidence(clauses, firsts);
  ASSERT_EQ(e.size(), 3u);
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].text, clauses[i].candidates.front());
    EXPECT_TRUE(std::isinf(e[i].margin)) << "the engine's margin is no evidence on the learnt text";
  }
  // Both models prefer the engine's text: the learnt choice says so, the engine's text first.
  EXPECT_TRUE(e[0].learnt_over_models);
  EXPECT_EQ(e[0].alternatives, (std::vector<std::string>{"は", "葉"}));
  EXPECT_EQ(e[2].alternatives, (std::vector<std::string>{"葉", "は"}));
  // The models disagree on し: one of them may prefer the learnt text.
  EXPECT_FALSE(e[1].learnt_over_models);
  EXPECT_TRUE(e[1].compared);
  EXPECT_FALSE(e[1].models_agree);
  // A candidate chosen by hand is the engine's to judge.
  const std::vector<size_t> by_hand = {1, 0, 0};
  EXPECT_EQ(converter.evidence(clauses, by_hand)[0], engine.evidence(clauses, by_hand)[0]);
}

TEST(Learning, ACommitTakenBackTakesBackWhatItTaught) {
  ThreeClauses engine;
  LearningStore store("");
  store.learn("は", "刃");
  LearningConverter converter(engine, store);
  std::vector<Clause> clauses = converter.convert("はしは", {}, Segmentation::kMultiClause);
  converter.learn("は", "葉");
  converter.learn("し", "師");
  converter.commit(clauses, {1, 1, 0});
  EXPECT_EQ(store.learnt("は"), (std::vector<std::string>{"葉", "刃"}));
  converter.take_back();
  EXPECT_EQ(store.learnt("は"), (std::vector<std::string>{"刃"}));
  EXPECT_TRUE(store.learnt("し").empty());
  converter.take_back();  // nothing more to take back
  EXPECT_EQ(store.learnt("は"), (std::vector<std::string>{"刃"}));
}

TEST(Learning, StoreRanksLatestFirst) {
  LearningStore store("");
  store.learn("かんじ", "感じ");
  store.learn("かんじ", "幹事");
  std::vector<std::string> candidates = {"漢字", "感じ"};
  store.rank("かんじ", candidates);
  EXPECT_EQ(candidates, (std::vector<std::string>{"幹事", "感じ", "漢字"}));
  EXPECT_TRUE(store.changed());
}

}  // namespace
}  // namespace rozu::host::testing
