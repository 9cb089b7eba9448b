// The review of a run (--review): what the input method commits, matched with what the program
// writes to its output file, so that each committed clause has its line and column there.
//
// The input method sees only keys and the machine only the program's writes, so the two are
// matched here. The program writes a source line's text after the line is done and before it
// reads the next one, so the commits made while a line was read are looked for in what was
// written for it; from its end backwards, as the text written last holds the commits that count
// (a line converted again, or skipped, leaves earlier commits that never reach the file, and a
// character deleted after its commit leaves that commit out). Copied text, passages and line
// breaks around them are only counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/conversion/confidence.h"
#include "host/ime/resident.h"
#include "host/machine/dos_streams.h"

namespace rozu::host {

// A place in the output file, both from 1; the column counts characters.
struct OutputPlace {
  long line = 1;
  long column = 1;
};

// A committed clause (or clauses taken together, see ClauseEvidence) at its place in the output.
struct ReviewEntry {
  OutputPlace place;
  std::string text;  // UTF-8
  std::vector<std::string> alternatives;
  Confidence confidence;
};

class ReviewLog : public CommitWatch, public OutputWatch {
 public:
  void committed(std::string_view sjis, const std::vector<ClauseEvidence>& evidence) override;
  void taken_back() override;
  // Counts the lines and characters the file already holds, which an append writes after.
  void output_opened(const std::string& path, bool utf8) override;
  void output_written(std::string_view sjis) override;
  void input_read() override { match(); }
  // Places the commits still waiting, at the end of the run.
  void finish() { match(); }

  bool has_output() const { return has_output_; }
  const std::string& output_path() const { return output_path_; }
  bool output_utf8() const { return output_utf8_; }
  // The clauses below kReviewThreshold, in output order.
  const std::vector<ReviewEntry>& doubts() const { return doubts_; }
  // The lowest confidence of the clauses placed on each output line that has one.
  const std::map<long, double>& lowest_by_line() const { return lowest_; }

 private:
  // One character of the program's output (its Shift_JIS code), where it stands.
  struct Written {
    uint16_t code;
    OutputPlace place;
  };
  struct Span {
    size_t offset;  // in characters, from the commit's start
    ReviewEntry entry;
  };
  struct Commit {
    std::vector<uint16_t> codes;
    std::vector<Span> spans;
  };

  // Places the waiting commits in what was written since the last match, and forgets both.
  void match();
  void place(const Commit& commit, size_t at, std::vector<ReviewEntry>& found);

  bool has_output_ = false;
  std::string output_path_;
  bool output_utf8_ = false;
  OutputPlace end_;  // where the next character written goes
  std::vector<Written> written_;
  std::vector<Commit> commits_;
  std::vector<ReviewEntry> doubts_;
  std::map<long, double> lowest_;
};

// The characters of Shift_JIS text, each as its code: a lead byte and the trail byte after it as
// one, any other byte (a lead byte without its trail byte too) as one of its own.
std::vector<uint16_t> sjis_codes(std::string_view sjis);

}  // namespace rozu::host
