// The learning file: its text, how a text is told to be one (and how sound it is), and the lock
// that runs sharing one take while they write it.
//
// The text is a header line, then one line per reading: the reading and the candidates
// committed for it, latest first, separated by tabs, each line ending with a line feed. A file
// without the header is still read as one when every line is such an entry (a file written by
// hand); a file with the header whose lines are not all sound is damaged, and its sound lines
// are read; anything else is not a learning file.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host {

// Reading -> the candidates learnt for it, latest first.
using LearntEntries = std::map<std::string, std::vector<std::string>>;

inline constexpr std::string_view kLearningHeader = "# rozu learning 1";
inline constexpr std::size_t kMaxLearntPerReading = 16;

enum class LearningFileKind {
  kLearning,  // a learning file (an empty or missing file included)
  kDamaged,   // a learning file with lines that cannot be read; the others are in `entries`
  kForeign,   // not a learning file, or one that cannot be read: never written over
};

struct LearningFileText {
  LearningFileKind kind = LearningFileKind::kLearning;
  LearntEntries entries;
  std::size_t bad_lines = 0;  // of a damaged file
};

// What `bytes`, the whole contents of a file, hold.
LearningFileText parse_learning_file(std::string_view bytes);
// The text of a learning file holding `entries`; it parses back to them.
std::string format_learning_file(const LearntEntries& entries);

// A learning file as read from disk: its bytes and what they hold.
struct LearningFileRead {
  LearningFileText text;
  std::string bytes;
  std::string error;  // why a file that exists cannot be read (kind kForeign then)
};

// Reads `path`: a missing file holds nothing; a file larger than any learning file is foreign.
// A file that is not a regular one (a device, a pipe) is read as it is.
LearningFileRead read_learning_file(const std::string& path);

// The path a file is written to: `path` with its links followed.
std::string resolved_path(const std::string& path);

// An exclusive lock on `path`, held while the object lives: flock on the file `path`.lock beside
// it, since the file itself is replaced when written. None is taken for a file that is not a
// regular one, or where the lock file cannot be made (a writer then fails on its own).
class LearningFileLock {
 public:
  explicit LearningFileLock(const std::string& path);
  ~LearningFileLock();
  LearningFileLock(const LearningFileLock&) = delete;
  LearningFileLock& operator=(const LearningFileLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace rozu::host
