/*
 * Finds the line and column at which committed text stands in the output file. committed() queues
 * each commit as Shift_JIS codes, output_opened() sets the starting place, and output_written()
 * records each code with its place. match() then compares the two queues from their ends, whenever
 * input is read and once more at the end of the run, and place() turns the hits into entries.
 */
#include "host/review/review_log.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "host/machine/file_encoding.h"
#include "host/text/utf8.h"

namespace rozu::host {

std::vector<uint16_t> sjis_codes(std::string_view sjis) {
  std::vector<uint16_t> codes;
  // Whole codes keep a trail byte from matching a letter: the bytes 83 41 give the one code
  // 0x8341, not 0x83 and an "A".
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    if (is_sjis_lead_byte(b) && i + 1 < sjis.size() &&
        is_sjis_trail_byte(static_cast<unsigned char>(sjis[i + 1]))) {
      codes.push_back(static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(sjis[++i])));
    } else {
      codes.push_back(b);
    }
  }
  return codes;
}

void ReviewLog::committed(std::string_view sjis, const std::vector<ClauseEvidence>& evidence) {
  Commit commit;
  commit.codes = sjis_codes(sjis);
  if (commit.codes.empty()) return;
  size_t offset = 0;
  for (const ClauseEvidence& e : evidence) {
    // A clause starts where the one before it ends: clauses of 2 and 3 characters get the offsets
    // 0 and 2. The place stays at its default until place() fills it in.
    commit.spans.push_back({offset, {{}, e.text, e.alternatives, assess(e)}});
    offset += utf8_to_u32(e.text).size();
  }
  // Evidence that does not spell the commit says nothing about its places.
  if (offset != commit.codes.size()) commit.spans.clear();
  // A commit without spans is queued too, as it still claims its stretch of the output in match().
  commits_.push_back(std::move(commit));
}

void ReviewLog::taken_back() {
  if (!commits_.empty()) commits_.pop_back();
}

void ReviewLog::output_opened(const std::string& path, bool utf8) {
  has_output_ = true;
  output_path_ = path;
  output_utf8_ = utf8;
  // What the file holds already: its line ends, and the characters after the last of them (a
  // device or a pipe holds nothing to count, and is not read).
  struct stat info {};
  end_ = {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  std::ifstream file(path, std::ios::binary);
  std::string tail;
  long lines = 0;
  bool at_start = true;
  // The last read usually fails for want of a full chunk, but gcount() still tells how many bytes
  // it got.
  for (char chunk[4096]; file.read(chunk, sizeof chunk) || file.gcount() > 0;) {
    std::string_view got(chunk, static_cast<size_t>(file.gcount()));
    if (at_start && utf8 && got.starts_with(kUtf8Bom)) got.remove_prefix(kUtf8Bom.size());
    at_start = false;
    const size_t last = got.rfind('\n');
    if (last != std::string_view::npos) {
      lines += std::count(got.begin(), got.end(), '\n');
      tail.assign(got.substr(last + 1));
    } else {
      tail.append(got);
    }
  }
  const size_t columns = utf8 ? utf8_to_u32(tail).size() : sjis_codes(tail).size();
  end_ = {lines + 1, static_cast<long>(columns) + 1};
}

void ReviewLog::output_written(std::string_view sjis) {
  for (uint16_t code : sjis_codes(sjis)) {
    written_.push_back({code, end_});
    if (code == '\n') {
      ++end_.line;
      end_.column = 1;
    } else {
      ++end_.column;
    }
  }
}

void ReviewLog::place(const Commit& commit, size_t at, std::vector<ReviewEntry>& found) {
  // Backwards, because found is in reverse order and match() turns it round as a whole.
  for (auto span = commit.spans.rbegin(); span != commit.spans.rend(); ++span) {
    ReviewEntry entry = span->entry;
    entry.place = written_[at + span->offset].place;
    // Done before the threshold test, so that lines with only confident clauses are in the map as
    // well.
    auto [it, added] = lowest_.try_emplace(entry.place.line, entry.confidence.value);
    if (!added) it->second = std::min(it->second, entry.confidence.value);
    if (entry.confidence.value < kReviewThreshold) found.push_back(std::move(entry));
  }
}

void ReviewLog::match() {
  // From the end: each commit at its last place before the one after it.
  std::vector<ReviewEntry> found;  // in reverse order
  size_t end = written_.size();
  for (auto commit = commits_.rbegin(); commit != commits_.rend(); ++commit) {
    const std::vector<uint16_t>& codes = commit->codes;
    if (codes.size() > end) continue;
    // The test lowers at before the body runs, so the unsigned index reaches 0 without wrapping:
    // with end 10 and 3 codes it tries 7 down to 0.
    for (size_t at = end - codes.size() + 1; at-- > 0;) {
      if (std::equal(codes.begin(), codes.end(), written_.begin() + static_cast<long>(at),
                     [](uint16_t c, const Written& w) { return c == w.code; })) {
        place(*commit, at, found);
        // The commit before this one must end by here, so matches never overlap. A commit that is
        // not found leaves end as it was.
        end = at;
        break;
      }
    }
  }
  doubts_.insert(doubts_.end(), found.rbegin(), found.rend());
  commits_.clear();
  written_.clear();
}

}  // namespace rozu::host
