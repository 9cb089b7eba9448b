#include "host/review/review_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "host/ime/whole_file.h"
#include "host/machine/file_encoding.h"

namespace rozu::host {
namespace {

namespace fs = std::filesystem;

// The output file's name as the user would give it: relative to the current folder when it lies
// inside it.
std::string shown_name(const std::string& path) {
  std::error_code error;
  const std::string here = fs::current_path(error).string();
  if (!error && path.size() > here.size() + 1 && path.compare(0, here.size(), here) == 0 &&
      path[here.size()] == '/') {
    return path.substr(here.size() + 1);
  }
  return path;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The review's lines for `log`, in the output file's encoding.
std::string review_text(const ReviewLog& log) {
  // UTF-8 text in the output's encoding; what Shift_JIS cannot hold is left out (an alternative
  // from the dictionary may have no Shift_JIS form).
  auto encoded = [&log](const std::string& utf8) -> std::optional<std::string> {
    if (log.output_utf8()) return utf8;
    EncodingFault fault;
    return utf8_to_sjis(utf8, &fault);
  };
  const std::string name = shown_name(log.output_path());
  std::string text;
  for (const ReviewEntry& e : log.doubts()) {
    text += name + ":" + std::to_string(e.place.line) + ":" + std::to_string(e.place.column) +
            ": " + encoded(e.text).value_or("?");
    std::string alternatives;
    for (const std::string& a : e.alternatives) {
      if (std::optional<std::string> bytes = encoded(a)) {
        alternatives += (alternatives.empty() ? " (" : ", ") + *bytes;
      }
    }
    if (!alternatives.empty()) text += alternatives + ")";
    text += ": " + e.confidence.reason + "\n";
  }
  return text;
}

}  // namespace

ReviewOutcome write_review(const ReviewLog& log, const std::string& path,
                           const std::vector<std::string>& keep) {
  ReviewOutcome outcome;
  if (!log.has_output()) return outcome;
  for (const std::string& file : keep) {
    if (same_file(path, file)) {
      outcome.message = "the review would replace " + file + ", so it is not written";
      outcome.failed = true;
      return outcome;
    }
  }
  outcome.doubts = log.doubts().size();
  if (outcome.doubts == 0) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error))) fs::remove(path, error);
    return outcome;
  }
  if (!write_whole_file(path, review_text(log))) {
    outcome.message = "cannot write the review to " + path;
    outcome.failed = true;
    return outcome;
  }
  outcome.message = std::to_string(outcome.doubts) +
                    (outcome.doubts == 1 ? " conversion" : " conversions") +
                    " to check, listed in " + path;
  return outcome;
}

}  // namespace rozu::host
