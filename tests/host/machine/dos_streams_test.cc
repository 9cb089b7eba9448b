#include "host/machine/dos_streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "tests/host/machine/fake_front.h"

namespace rozu::host {
namespace {

class DosStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "dos_streams_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    machine_.set_console(&console_);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every line of the file, read with a buffer of `capacity` bytes, then how the reading ended.
  std::vector<std::string> lines(StreamId s, int capacity, ReadResult* end) {
    std::vector<std::string> got;
    std::vector<char> buf(static_cast<size_t>(capacity));
    ReadResult r;
    while ((r = machine_.stream_read_line(s, buf.data(), capacity)) == ReadResult::kLine) {
      got.emplace_back(buf.data());
    }
    *end = r;
    return got;
  }

  std::string dir_;
  CapturingConsole console_;
  Machine machine_;
};

TEST_F(DosStreamsTest, TextReads) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF becomes LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
      {"LF stays", "ab\ncd", {"ab\n", "cd"}},
      {"a lone CR stays", "a\rb\r", {"a\rb\r"}},
      {"0x1A ends the file",
       "ab\r\n\x1A"
       "cd\r\n",
       {"ab\n"}},
      {"0x1A inside a line",
       "ab\x1A"
       "cd",
       {"ab"}},
      {"Shift_JIS bytes pass", "\x82\xA0\x0D\x0A", {"\x82\xA0\n"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("in.txt", c.bytes);
    StreamId s = machine_.stream_open(path("in.txt").c_str(), "rt");
    ASSERT_GE(s, 3);
    ReadResult end;
    EXPECT_EQ(lines(s, 512, &end), c.lines);
    EXPECT_EQ(end, ReadResult::kEndOfFile);
    EXPECT_TRUE(machine_.stream_close(s));
  }
}

TEST_F(DosStreamsTest, LongLineComesInPieces) {
  std::string line(600, 'x');
  put("in.txt", line + "\r\nend\r\n");
  StreamId s = machine_.stream_open(path("in.txt").c_str(), "r");
  ReadResult end;
  auto got = lines(s, 512, &end);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::string(511, 'x'));
  EXPECT_EQ(got[1], std::string(89, 'x') + "\n");
  EXPECT_EQ(got[2], "end\n");
}

TEST_F(DosStreamsTest, ReadErrorIsNotTheEnd) {
  StreamId s = machine_.stream_open(dir_.c_str(), "rt");  // a directory opens but cannot be read
  ASSERT_GE(s, 0);
  char buf[16];
  EXPECT_EQ(machine_.stream_read_line(s, buf, sizeof buf), ReadResult::kError);
  EXPECT_EQ(machine_.stream_open(path("missing").c_str(), "rt"), -1);
  EXPECT_EQ(machine_.stream_open(path("x").c_str(), "r+"), -1);
}

TEST_F(DosStreamsTest, LineEndsFollowTheFirstFileRead) {
  struct Case {
    const char* name;
    std::string first;   // the first file opened for reading
    std::string second;  // opened for reading later
    std::string written;
  };
  const std::vector<Case> cases = {
      {"DOS file", "a\r\nb\n", "c\n", "x\r\ny\r\n"},
      {"Linux file", "a\nb\r\n", "c\r\n", "x\ny\n"},
      {"no line end", "a", "c\r\n", "x\ny\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    put("first.txt", c.first);
    put("second.txt", c.second);
    StreamId in = m.stream_open(path("first.txt").c_str(), "rt");
    StreamId test = m.stream_open(path("second.txt").c_str(), "rt");
    ASSERT_GE(test, 0);
    m.stream_close(test);
    StreamId out = m.stream_open(path("out.txt").c_str(), "wt");
    ASSERT_GE(out, 0);
    EXPECT_TRUE(m.stream_write(out, "x\ny\n", 4));
    EXPECT_TRUE(m.stream_close(out));
    EXPECT_EQ(get("out.txt"), c.written);
    char buf[8];
    EXPECT_EQ(m.stream_read_line(in, buf, sizeof buf),
              ReadResult::kLine);  // look-ahead kept the place
    EXPECT_STREQ(buf, c.first == "a" ? "a" : "a\n");
  }
}

TEST_F(DosStreamsTest, WritesAreBufferedUntilFlush) {
  put("out.txt", "old\n");
  StreamId s = machine_.stream_open(path("out.txt").c_str(), "at");
  ASSERT_GE(s, 0);
  EXPECT_TRUE(machine_.stream_write(s, "new\n", 4));
  EXPECT_EQ(get("out.txt"), "old\n");
  EXPECT_TRUE(machine_.stream_flush(s));
  EXPECT_EQ(get("out.txt"), "old\nnew\n");
  std::string big(600, 'z');
  EXPECT_TRUE(machine_.stream_write(s, big.data(), big.size()));  // fills the buffer
  EXPECT_EQ(get("out.txt"), "old\nnew\n" + big);
  StreamId w = machine_.stream_open(path("out.txt").c_str(), "w");
  EXPECT_TRUE(machine_.stream_close(w));
  EXPECT_EQ(get("out.txt"), "");
}

TEST_F(DosStreamsTest, FailedWritesAreReported) {
  StreamId s = machine_.stream_open("/dev/full", "wt");
  ASSERT_GE(s, 0);
  EXPECT_TRUE(machine_.stream_write(s, "abc\n", 4));
  EXPECT_FALSE(machine_.stream_flush(s));
  EXPECT_FALSE(machine_.stream_close(s));
  StreamId t = machine_.stream_open("/dev/full", "w");
  std::string big(600, 'z');
  EXPECT_FALSE(machine_.stream_write(t, big.data(), big.size()));
  EXPECT_FALSE(machine_.stream_close_all());
  EXPECT_EQ(machine_.stream_handle(t), -1);
}

TEST_F(DosStreamsTest, NulInAnyCase) {
  for (const char* name : {"NUL", "nul", "Nul"}) {
    SCOPED_TRACE(name);
    StreamId w = machine_.stream_open(name, "wt");
    ASSERT_GE(w, 0);
    EXPECT_TRUE(machine_.stream_write(w, "gone\n", 5));
    EXPECT_TRUE(machine_.stream_close(w));
    StreamId r = machine_.stream_open(name, "rt");
    char buf[8];
    EXPECT_EQ(machine_.stream_read_line(r, buf, sizeof buf), ReadResult::kEndOfFile);
    machine_.stream_close(r);
  }
}

TEST_F(DosStreamsTest, ParkingAndRestoringStandardOutput) {
  EXPECT_TRUE(machine_.stream_write(kStdout, "before\n", 7));
  EXPECT_EQ(console_.out, "before\n");  // unchanged bytes, at once
  int out = machine_.stream_handle(kStdout);
  EXPECT_EQ(out, 1);
  int saved = machine_.handle_dup(out);
  EXPECT_GE(saved, 3);
  EXPECT_TRUE(machine_.stream_reopen(kStdout, "NUL", "w"));
  EXPECT_EQ(machine_.stream_handle(kStdout), 1);
  EXPECT_TRUE(machine_.stream_write(kStdout, "parked\n", 7));
  EXPECT_TRUE(machine_.stream_write(kStderr, "\033[>1h", 5));
  EXPECT_EQ(machine_.handle_dup2(saved, out), 0);
  EXPECT_EQ(machine_.handle_close(saved), 0);
  EXPECT_EQ(machine_.handle_close(saved), -1);
  EXPECT_TRUE(machine_.stream_write(kStdout, "after\n", 6));
  EXPECT_EQ(console_.out, "before\nafter\n");
  EXPECT_EQ(console_.err, "\033[>1h");
}

TEST_F(DosStreamsTest, DupOfAFileSharesIt) {
  StreamId s = machine_.stream_open(path("out.txt").c_str(), "w");
  int h = machine_.stream_handle(s);
  int copy = machine_.handle_dup(h);
  ASSERT_GE(copy, 0);
  EXPECT_TRUE(machine_.stream_write(s, "one ", 4));
  EXPECT_TRUE(machine_.stream_flush(s));
  EXPECT_EQ(machine_.handle_dup2(copy, 1), 0);  // stdout into the file
  EXPECT_TRUE(machine_.stream_write(kStdout, "two", 3));
  EXPECT_TRUE(machine_.stream_flush(kStdout));
  EXPECT_EQ(get("out.txt"), "one two");
  EXPECT_EQ(machine_.handle_dup(-1), -1);
  EXPECT_EQ(machine_.handle_dup2(42, 1), -1);
}

TEST_F(DosStreamsTest, TerminateFlushesAndClosesFiles) {
  StreamId s = machine_.stream_open(path("out.txt").c_str(), "wt");
  EXPECT_TRUE(machine_.stream_write(s, "kept\n", 5));
  try {
    machine_.terminate(0);
  } catch (const ProgramTerminated&) {
  }
  EXPECT_EQ(get("out.txt"), "kept\n");
  EXPECT_EQ(machine_.stream_handle(s), -1);
  EXPECT_EQ(machine_.stream_handle(kStdout), 1);
}

}  // namespace
}  // namespace rozu::host
