/*
 * Runs the machine's stream and handle calls against real files in a temporary directory and
 * compares the bytes on disk with what the program sees. Reading turns CR LF into LF and stops at
 * 0x1A; writing goes through a buffer, and an existing file is replaced through a temporary beside
 * it when its stream closes. The first file opened for reading is the run's input: it decides the
 * line ends of later output and feeds the progress counts, so tests that depend on it build a
 * Machine of their own. The second fixture repeats the work with UTF-8 files, where the program
 * still handles Shift_JIS.
 */
#include "host/machine/dos_streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/sjis_variants.h"
#include "host/machine/text_cells.h"
#include "tests/host/machine/fake_front.h"

namespace rozu::host {
namespace {

// Each test gets its own directory, console and machine, so the choice of the input file starts
// afresh as well.
class DosStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "dos_streams_XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern holds the real name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The standard streams end up in console_, where a test can compare them.
    machine_.set_console(&console_);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Binary mode, here and in get, keeps CR, LF and 0x1A exactly as given. The stream is a
  // temporary, so the file is closed, and its bytes written, by the end of the statement.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // A missing file gives an empty string just as an empty one does; tests that care about the
  // difference use is_open.
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every line of the file, read with a buffer of `capacity` bytes, then how the reading ended.
  std::vector<std::string> lines(StreamId s, int capacity, ReadResult* end) {
    // The loop leaves on the first result that is not kLine, and `end` receives it, so a caller
    // can tell the end of the file from an error.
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

TEST_F(DosStreamsTest, TheInputsProgressAndTheLastOpenedName) {
  put("in.txt",
      "ab\r\ncd\n\x1A"
      "after");
  put("other.txt", "x\n");
  EXPECT_FALSE(machine_.streams().input_progress().opened);
  StreamId in = machine_.stream_open(path("in.txt").c_str(), "rt");
  // The progress belongs to the first file opened for reading. This second one changes
  // last_opened, but reading a line from it must not be counted.
  StreamId other = machine_.stream_open(path("other.txt").c_str(), "rt");  // not the input
  EXPECT_EQ(machine_.streams().last_opened(), path("other.txt"));
  char buf[16];
  machine_.stream_read_line(other, buf, sizeof buf);
  machine_.stream_read_line(in, buf, sizeof buf);
  InputProgress first = machine_.streams().input_progress();
  EXPECT_TRUE(first.opened && first.size_known);
  // The whole file counts: 4 + 3 bytes of lines, the 0x1A and the 5 bytes of "after".
  EXPECT_EQ(first.size, 13u);
  EXPECT_EQ(first.bytes, 4u);  // "ab\r\n" as stored
  EXPECT_EQ(first.lines, 1);
  ReadResult end;
  lines(in, 16, &end);
  InputProgress last = machine_.streams().input_progress();
  EXPECT_EQ(last.bytes, 7u);  // the text ends at 0x1A
  EXPECT_EQ(last.lines, 2);
}

// Conversion happens only for the pair CR LF; a CR followed by anything else, or by the end of the
// file, stays in the line.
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
    // 0 to 2 are the standard streams, so an opened file starts at 3.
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
  // A buffer of 512 bytes holds 511 characters and the terminating NUL. The remaining 600 - 511 =
  // 89 come next with the line end, and the following line is not joined to them.
  EXPECT_EQ(got[0], std::string(511, 'x'));
  EXPECT_EQ(got[1], std::string(89, 'x') + "\n");
  EXPECT_EQ(got[2], "end\n");
}

// A directory or /proc/self/mem can be opened for reading on Linux, and the failure comes with the
// first read. Opening therefore has to try a read to report it at once.
TEST_F(DosStreamsTest, WhatCannotBeReadDoesNotOpen) {
  const struct {
    std::string path;
    int error;
  } cases[] = {{dir_, EISDIR}, {"/proc/self/mem", EIO}, {path("missing"), ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared so that an error left by the case before cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(machine_.stream_open(c.path.c_str(), "rt"), -1);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(machine_.stream_open(path("x").c_str(), "r+"), -1);
  // A failed open must not take the place of the input.
  EXPECT_FALSE(machine_.streams().input_progress().opened);
}

TEST_F(DosStreamsTest, ReadErrorIsNotTheEnd) {
  put("in.txt", "a\n");
  put("other.txt", "");
  StreamId s = machine_.stream_open(path("in.txt").c_str(), "rt");
  ASSERT_GE(s, 0);
  // The input's handle now leads to a file open for writing only: reading it fails.
  StreamId w = machine_.stream_open(path("other.txt").c_str(), "wt");
  // After this the stream's handle number is unchanged but leads to the write-only file, so the
  // read fails with EBADF, whose text appears in the message below.
  ASSERT_EQ(machine_.handle_dup2(machine_.stream_handle(w), machine_.stream_handle(s)), 0);
  char buf[16];
  EXPECT_EQ(machine_.stream_read_line(s, buf, sizeof buf), ReadResult::kError);
  EXPECT_EQ(machine_.streams().read_failure(), path("in.txt") + ": Bad file descriptor");
}

TEST_F(DosStreamsTest, AnExistingFileIsReplacedWhenItsStreamCloses) {
  struct Case {
    const char* mode;
    std::string written;  // the file after the stream closed
  };
  // In both modes the new bytes go to the temporary; for "at" it begins with a copy of the old
  // content.
  const Case cases[] = {{"wt", "new\n"}, {"at", "old\nnew\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    put("out.txt", "old\n");
    // 0604 is an unlikely default, so finding it again after the replacement shows that the
    // permissions were carried over.
    ASSERT_EQ(::chmod(path("out.txt").c_str(), 0604), 0);
    // What a killed run left beside it goes; a file of a process that still runs stays.
    put("out.txt.rozu-999999999.tmp", "stale");
    // Process 1 always exists, while 999999999 is above the highest process number Linux gives
    // out. The names thus stand for a running and a dead owner.
    put("out.txt.rozu-1.tmp", "of a running process");
    StreamId s = machine_.stream_open(path("out.txt").c_str(), c.mode);
    ASSERT_GE(s, 0);
    EXPECT_FALSE(std::ifstream(path("out.txt.rozu-999999999.tmp")).is_open());
    EXPECT_EQ(get("out.txt.rozu-1.tmp"), "of a running process");
    const std::string temporary = "out.txt.rozu-" + std::to_string(::getpid()) + ".tmp";
    EXPECT_TRUE(machine_.stream_write(s, "new\n", 4));
    EXPECT_TRUE(machine_.stream_flush(s));
    // A flush reaches the temporary alone. Until the close a reader of out.txt sees the complete
    // old file.
    EXPECT_EQ(get("out.txt"), "old\n");
    EXPECT_EQ(get(temporary), c.written);
    EXPECT_TRUE(machine_.stream_close(s));
    EXPECT_EQ(get("out.txt"), c.written);
    EXPECT_FALSE(std::ifstream(path(temporary)).is_open());
    struct stat st {};
    ASSERT_EQ(::stat(path("out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // Removed by hand because the machine rightly leaves it, and the next case starts with the
    // same names.
    std::remove(path("out.txt.rozu-1.tmp").c_str());
  }
}

// Renaming over a file needs write permission on its directory, not on the file itself. The
// refusal must therefore come from a check of the file before anything is written beside it.
TEST_F(DosStreamsTest, AFileThatMayNotBeWrittenIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to every file";
  put("out.txt", "old\n");
  ASSERT_EQ(::chmod(path("out.txt").c_str(), 0444), 0);
  EXPECT_EQ(machine_.stream_open(path("out.txt").c_str(), "wt"), -1);
  EXPECT_EQ(get("out.txt"), "old\n");
}

// Renaming a temporary over one name would leave the other hard link with the old content. Both
// names showing the new bytes proves that the file itself was written.
TEST_F(DosStreamsTest, AFileWithOtherNamesIsWrittenInPlace) {
  put("out.txt", "old\n");
  ASSERT_EQ(::link(path("out.txt").c_str(), path("other name").c_str()), 0);
  StreamId s = machine_.stream_open(path("out.txt").c_str(), "wt");
  ASSERT_GE(s, 0);
  EXPECT_TRUE(machine_.stream_write(s, "new\n", 4));
  EXPECT_TRUE(machine_.stream_close(s));
  EXPECT_EQ(get("out.txt"), "new\n");
  EXPECT_EQ(get("other name"), "new\n");
}

TEST_F(DosStreamsTest, LineEndsFollowTheFirstFileRead) {
  struct Case {
    const char* name;
    std::string first;   // the first file opened for reading
    std::string second;  // opened for reading later
    std::string written;
  };
  // The first line end in the first file decides, even if later ones differ: "a\r\nb\n" gives CR
  // LF. A first file without any line end gives LF, and the second file has no say in it.
  const std::vector<Case> cases = {
      {"DOS file", "a\r\nb\n", "c\n", "x\r\ny\r\n"},
      {"Linux file", "a\nb\r\n", "c\r\n", "x\ny\n"},
      {"no line end", "a", "c\r\n", "x\ny\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, since the choice is made once and kept for the run.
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
    // Finding the line end means looking ahead in the input; the first line must still be there to
    // read afterwards.
    EXPECT_EQ(m.stream_read_line(in, buf, sizeof buf),
              ReadResult::kLine);  // look-ahead kept the place
    EXPECT_STREQ(buf, c.first == "a" ? "a" : "a\n");
  }
}

TEST_F(DosStreamsTest, WritesAreBufferedUntilFlush) {
  // (A new file: an existing one is written beside and replaced at close.)
  StreamId s = machine_.stream_open(path("out.txt").c_str(), "at");
  ASSERT_GE(s, 0);
  EXPECT_TRUE(machine_.stream_write(s, "new\n", 4));
  // Four bytes fit in the buffer, so nothing has reached the file yet.
  EXPECT_EQ(get("out.txt"), "");
  EXPECT_TRUE(machine_.stream_flush(s));
  EXPECT_EQ(get("out.txt"), "new\n");
  std::string big(600, 'z');
  // 600 bytes do not fit, and they arrive without a flush.
  EXPECT_TRUE(machine_.stream_write(s, big.data(), big.size()));  // fills the buffer
  EXPECT_EQ(get("out.txt"), "new\n" + big);
  // Opening with "w" and closing without a write leaves an empty file.
  StreamId w = machine_.stream_open(path("out.txt").c_str(), "w");
  EXPECT_TRUE(machine_.stream_close(w));
  EXPECT_EQ(get("out.txt"), "");
}

TEST_F(DosStreamsTest, FailedWritesAreReported) {
  // Each write to /dev/full fails with "no space left", which makes the point of the failure
  // predictable.
  StreamId s = machine_.stream_open("/dev/full", "wt");
  ASSERT_GE(s, 0);
  // Succeeds because the bytes merely enter the buffer. The failure appears at the flush, and the
  // close reports it too, so a caller who checks just the close still learns of it.
  EXPECT_TRUE(machine_.stream_write(s, "abc\n", 4));
  EXPECT_FALSE(machine_.stream_flush(s));
  EXPECT_FALSE(machine_.stream_close(s));
  StreamId t = machine_.stream_open("/dev/full", "w");
  std::string big(600, 'z');
  // Too large for the buffer, so this write itself meets the device and fails.
  EXPECT_FALSE(machine_.stream_write(t, big.data(), big.size()));
  EXPECT_FALSE(machine_.stream_close_all());
  // The stream is closed even though closing it reported a failure.
  EXPECT_EQ(machine_.stream_handle(t), -1);
}

// The device name is matched without regard to case. Writes to it succeed and vanish, and a read
// finds the end at once.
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

// The sequence a program uses to silence its output for a while: duplicate handle 1, reopen stdout
// on NUL, then put the duplicate back on handle 1 and close it.
TEST_F(DosStreamsTest, ParkingAndRestoringStandardOutput) {
  EXPECT_TRUE(machine_.stream_write(kStdout, "before\n", 7));
  EXPECT_EQ(console_.out, "before\n");  // unchanged bytes, at once
  int out = machine_.stream_handle(kStdout);
  EXPECT_EQ(out, 1);
  int saved = machine_.handle_dup(out);
  EXPECT_GE(saved, 3);
  EXPECT_TRUE(machine_.stream_reopen(kStdout, "NUL", "w"));
  // Reopening has to keep the number 1, because the restoring dup2 below aims at it.
  EXPECT_EQ(machine_.stream_handle(kStdout), 1);
  EXPECT_TRUE(machine_.stream_write(kStdout, "parked\n", 7));
  // stderr has its own handle and still reaches the console while stdout is parked.
  EXPECT_TRUE(machine_.stream_write(kStderr, "\033[>1h", 5));
  EXPECT_EQ(machine_.handle_dup2(saved, out), 0);
  EXPECT_EQ(machine_.handle_close(saved), 0);
  // A handle can be closed once; the second attempt finds it free and returns -1.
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
  // "one " has to be flushed before stdout writes to the same file, otherwise the order of the two
  // parts would depend on the buffers.
  EXPECT_TRUE(machine_.stream_write(s, "one ", 4));
  EXPECT_TRUE(machine_.stream_flush(s));
  EXPECT_EQ(machine_.handle_dup2(copy, 1), 0);  // stdout into the file
  // The duplicate shares the file position, so "two" lands behind "one " and does not overwrite
  // it.
  EXPECT_TRUE(machine_.stream_write(kStdout, "two", 3));
  EXPECT_TRUE(machine_.stream_flush(kStdout));
  EXPECT_EQ(get("out.txt"), "one two");
  EXPECT_EQ(machine_.handle_dup(-1), -1);
  EXPECT_EQ(machine_.handle_dup2(42, 1), -1);
}

TEST_F(DosStreamsTest, TerminateFlushesAndClosesFiles) {
  StreamId s = machine_.stream_open(path("out.txt").c_str(), "wt");
  EXPECT_TRUE(machine_.stream_write(s, "kept\n", 5));
  // terminate leaves by throwing ProgramTerminated. It is caught here so that the state left
  // behind can be checked: files flushed and closed, standard handles still open.
  try {
    machine_.terminate(0);
  } catch (const ProgramTerminated&) {
  }
  EXPECT_EQ(get("out.txt"), "kept\n");
  EXPECT_EQ(machine_.stream_handle(s), -1);
  EXPECT_EQ(machine_.stream_handle(kStdout), 1);
}

// UTF-8 files: the program reads and writes Shift_JIS.
class Utf8StreamsTest : public DosStreamsTest {
 protected:
  Machine utf8_{MachineConfig{.utf8_files = true}};
};

TEST_F(Utf8StreamsTest, LinesArriveInShiftJis) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The \xFF behind the 0x1A is not valid UTF-8. It must raise no error, because nothing past the
  // end mark is decoded.
  const std::vector<Case> cases = {
      // かな漢字 and a passage marker: 82A9 82C8 8ABF 8E9A
      {"kana and kanji", "%%かな漢字%%\n", {"%%\x82\xA9\x82\xC8\x8A\xBF\x8E\x9A%%\n"}},
      {"CR LF becomes LF", "a\r\nｶﾅ\r\n", {"a\n", "\xB6\xC5\n"}},
      {"a byte order mark is no text",
       "\xEF\xBB\xBF"
       "ab\n",
       {"ab\n"}},
      {"a byte order mark alone", "\xEF\xBB\xBF", {}},
      {"0x1A ends the file",
       "ab\n\x1A"
       "\xFF\n",
       {"ab\n"}},
      {"NEC rows and the CP932 forms", "①～\n", {"\x87\x40\x81\x60\n"}},
      {"both forms of the ambiguous codes", "〜～¬￢\n", {"\x81\x60\x81\x60\x81\xCA\x81\xCA\n"}},
      {"no line end", "xy", {"xy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("in.txt", c.bytes);
    StreamId s = utf8_.stream_open(path("in.txt").c_str(), "rt");
    ASSERT_GE(s, 3);
    std::vector<std::string> got;
    char buf[512];
    ReadResult r;
    while ((r = utf8_.stream_read_line(s, buf, sizeof buf)) == ReadResult::kLine) {
      got.emplace_back(buf);
    }
    EXPECT_EQ(r, ReadResult::kEndOfFile);
    EXPECT_EQ(got, c.lines);
    utf8_.stream_close(s);
  }
}

TEST_F(Utf8StreamsTest, LongLinesComeInPiecesThatCutNoCharacter) {
  std::string kanji;  // 300 x 漢: 900 bytes of UTF-8, 600 of Shift_JIS
  for (int i = 0; i < 300; ++i) kanji += "漢";
  struct Case {
    const char* name;
    std::string line;
    std::vector<size_t> sizes;  // of the pieces read with a 512-byte buffer
  };
  // 漢 takes two Shift_JIS bytes and a piece holds at most 511. Alone, 255 characters make 510 and
  // a 256th would be cut, so the piece ends there; with "x" in front the same 255 end exactly on
  // 511. Either way 45 characters and the LF remain: 91.
  const std::vector<Case> cases = {
      {"511 would cut a character", kanji + "\n", {510, 91}},
      {"511 ends on a character", "x" + kanji + "\n", {511, 91}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("in.txt", c.line + "end\n");
    StreamId s = utf8_.stream_open(path("in.txt").c_str(), "rt");
    char buf[512];
    std::string joined;
    for (size_t size : c.sizes) {
      ASSERT_EQ(utf8_.stream_read_line(s, buf, sizeof buf), ReadResult::kLine);
      EXPECT_EQ(std::string(buf).size(), size);
      joined += buf;
    }
    // Converting the joined pieces back shows that no character was lost or split at the seam.
    EXPECT_EQ(sjis_to_utf8(joined), c.line);
    ASSERT_EQ(utf8_.stream_read_line(s, buf, sizeof buf), ReadResult::kLine);
    EXPECT_STREQ(buf, "end\n");
    utf8_.stream_close(s);
  }
}

TEST_F(Utf8StreamsTest, WritesBecomeUtf8WithTheInputsLineEnds) {
  struct Case {
    const char* name;
    std::string input;
    std::string old_output;  // "" for a new file
    const char* mode;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"new DOS file", "a\r\n", "", "wt", "漢字\r\nｶﾅ\r\n"},
      {"new Linux file", "a\n", "", "wt", "漢字\nｶﾅ\n"},
      {"appended", "a\r\n", "前の行\r\n", "at", "前の行\r\n漢字\r\nｶﾅ\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(MachineConfig{.utf8_files = true});
    put("in.txt", c.input);
    // Removes the output of the case before, so that "wt" meets a new file unless the case
    // supplies an old one.
    std::remove(path("out.txt").c_str());
    if (!c.old_output.empty()) put("out.txt", c.old_output);
    // Opened first so that its line ends are known before the output is written.
    ASSERT_GE(m.stream_open(path("in.txt").c_str(), "rt"), 3);
    StreamId out = m.stream_open(path("out.txt").c_str(), c.mode);
    ASSERT_GE(out, 3);
    EXPECT_TRUE(m.stream_write(out, "\x8A\xBF", 2));  // 漢, then 字 cut across a flush
    // A lead byte alone has no UTF-8 form. It must be held back through the flush and joined with
    // the 0x9A that starts the next write.
    EXPECT_TRUE(m.stream_write(out, "\x8E", 1));
    EXPECT_TRUE(m.stream_flush(out));
    EXPECT_TRUE(m.stream_write(out, "\x9A\n\xB6\xC5\n", 5));
    EXPECT_TRUE(m.stream_close(out));
    EXPECT_EQ(get("out.txt"), c.written);
  }
}

// The forms of kAmbiguousCodes that a sample text uses.
SjisVariants forms_in(std::string_view sample) {
  SjisVariants variants;
  note_variants(sample, &variants);
  return variants;
}

// Several Unicode characters share one Shift_JIS code, so the code alone does not say which to
// write. The run's form comes first, then the form already in the file being appended to, then
// CP932's. With the run naming ¬ and the file holding 〜 and —, 0x8160 becomes 〜, 0x81CA becomes ¬
// and 0x815C becomes —.
TEST_F(Utf8StreamsTest, TheAmbiguousCodesAreWrittenInTheRunsFormsOrInTheAppendedFilesOwn) {
  struct Case {
    const char* name;
    SjisVariants run;
    std::string old_output;  // "" for a new file
    std::string written;
  };
  // Written: 0x8160, 0x81CA and its duplicate 0xFA54, 0x815C.
  const std::vector<Case> cases = {
      {"nothing decided: CP932's forms", {}, "", "～￢￢―\n"},
      {"the run's forms", forms_in("〜¬―"), "", "〜¬¬―\n"},
      {"appended: the file's forms where the run names none", forms_in("¬"), "〜—\n",
       "〜—\n〜¬¬—\n"},
      {"appended: the run's form wins", forms_in("～"), "〜\n", "〜\n～￢￢―\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(MachineConfig{.utf8_files = true, .sjis_variants = c.run});
    std::remove(path("out.txt").c_str());
    if (!c.old_output.empty()) put("out.txt", c.old_output);
    StreamId out = m.stream_open(path("out.txt").c_str(), c.old_output.empty() ? "wt" : "at");
    ASSERT_GE(out, 3);
    // Four two-byte codes and the LF: 9 bytes.
    EXPECT_TRUE(m.stream_write(out, "\x81\x60\x81\xCA\xFA\x54\x81\x5C\n", 9));
    EXPECT_TRUE(m.stream_close(out));
    EXPECT_EQ(get("out.txt"), c.written);
  }
}

TEST_F(Utf8StreamsTest, ALineWithoutAShiftJisFormEndsTheProgram) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // after the path
  };
  // Columns count characters, not bytes: かな takes six bytes, yet the emoji stands in column 3.
  // 0xC3 needs a continuation byte and "(" is none. The last case encodes U+D800, which UTF-8
  // excludes.
  const std::vector<Case> cases = {
      {"an emoji", "ok\nかな😀\n", ": line 2, column 3: 😀 (U+1F600) has no Shift_JIS code"},
      {"invalid UTF-8", "a\xC3(\n", ": line 1, column 2: invalid UTF-8 (byte 0xC3)"},
      {"a surrogate", "\xED\xA0\x80\n", ": line 1, column 1: invalid UTF-8 (byte 0xED)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(MachineConfig{.utf8_files = true});
    put("in.txt", c.bytes);
    StreamId s = m.stream_open(path("in.txt").c_str(), "rt");
    StreamId out = m.stream_open(path("out.txt").c_str(), "wt");
    EXPECT_TRUE(m.stream_write(out, "kept\n", 5));
    char buf[512];
    // No exit status used here is -1, so the value would show that the program was not ended.
    int status = -1;
    try {
      while (m.stream_read_line(s, buf, sizeof buf) == ReadResult::kLine) {
      }
    } catch (const ProgramTerminated& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m.streams().fault_message(), path("in.txt") + c.message);
    // Output written before the fault survives, because ending the program flushes and closes its
    // files.
    EXPECT_EQ(get("out.txt"), "kept\n");
  }
}

}  // namespace
}  // namespace rozu::host
