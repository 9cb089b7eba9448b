// Learning: a committed choice ranks first next time, kept in the learning file across runs.
#include "host/conversion/learning.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  options.dict_path = temporary_file("learn-dict.txt", "わたし\t私\t渡し\nかんじ\t漢字\t感じ\n");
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

TEST(Learning, ADamagedFileIsIgnoredWithAWarning) {
  const char* damaged[] = {
      "garbage\n",
      "# rozu learning 1\nわたし\n",
      "# rozu learning 1\n\xFF\xFE\t\x80\n",
      "# rozu learning 1\nわたし\t\t渡し\n",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    ImeSetup options = options_with("damaged");
    std::ofstream(options.learn_path, std::ios::binary) << text;
    ::testing::internal::CaptureStderr();
    ImeDriver ime(options);
    std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("damaged"), std::string::npos);
    ime.type("watashi{SPACE}");
    EXPECT_EQ(ime.composition(), "私");
  }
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
