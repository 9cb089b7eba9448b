#include "host/conversion/learning_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/conversion/converter.h"
#include "host/text/utf8.h"

namespace rozu::host {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Far more than any learning file holds (16 candidates for each of a dictionary's readings).
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find(at, from);
    parts.push_back(text.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) return parts;
    from = end + 1;
  }
}

enum class Line { kSound, kCut, kBad };

// One entry line into `entries`. The last line of a file cut short (`cut`) may end inside a
// character: its last field, which the cut shortened, is left out and the rest read (kCut).
Line read_entry(std::string_view line, bool cut, LearntEntries& entries) {
  Line kind = Line::kSound;
  if (cut && !valid_utf8(line)) {
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos) return Line::kBad;
    line = line.substr(0, tab);
    kind = Line::kCut;
  }
  // A carriage return is part of no reading or candidate (none is learnt with one).
  if (!valid_utf8(line) || line.find('\r') != std::string_view::npos) return Line::kBad;
  const std::vector<std::string_view> fields = split(line, '\t');
  if (fields.size() < 2) return Line::kBad;
  for (std::string_view field : fields) {
    if (field.empty()) return Line::kBad;
  }
  std::vector<std::string>& learnt = entries[std::string(fields[0])];
  for (std::size_t i = 1; i < fields.size(); ++i) add_candidate(learnt, std::string(fields[i]));
  return kind;
}

}  // namespace

LearningFileText parse_learning_file(std::string_view bytes) {
  LearningFileText out;
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  if (bytes.empty()) return out;
  const std::string header = std::string(kLearningHeader) + '\n';
  if (bytes.size() < kLearningHeader.size() && header.starts_with(bytes)) {
    out.kind = LearningFileKind::kDamaged;  // cut inside its header
    out.bad_lines = 1;
    return out;
  }
  std::vector<std::string_view> lines = split(bytes, '\n');
  const bool cut = !lines.back().empty();  // the last line has no line end
  if (!cut) lines.pop_back();
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);  // a line end written as CR LF
  }
  const bool has_header = lines.front() == kLearningHeader;
  for (std::size_t i = has_header ? 1 : 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Without the header, only a file of sound lines is taken for a learning file.
    const bool cut_here = has_header && cut && i + 1 == lines.size();
    if (read_entry(lines[i], cut_here, out.entries) != Line::kSound) ++out.bad_lines;
  }
  if (out.bad_lines > 0) {
    out.kind = has_header ? LearningFileKind::kDamaged : LearningFileKind::kForeign;
    if (!has_header) out.entries.clear();
  }
  return out;
}

std::string format_learning_file(const LearntEntries& entries) {
  std::string text(kLearningHeader);
  text += '\n';
  for (const auto& [reading, learnt] : entries) {
    if (learnt.empty()) continue;
    text += reading;
    for (const std::string& c : learnt) text += '\t' + c;
    text += '\n';
  }
  return text;
}

LearningFileRead read_learning_file(const std::string& path) {
  LearningFileRead read;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      read.error = std::strerror(errno);
      read.text.kind = LearningFileKind::kForeign;
    }
    return read;  // nothing learnt yet
  }
  if (S_ISDIR(info.st_mode)) {
    read.error = std::strerror(EISDIR);
    read.text.kind = LearningFileKind::kForeign;
    return read;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    read.error = std::strerror(errno);
    read.text.kind = LearningFileKind::kForeign;
    return read;
  }
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    read.bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (read.bytes.size() > kMaxFileBytes) {
      read.error = "larger than any learning file";
      read.text.kind = LearningFileKind::kForeign;
      return read;
    }
  }
  if (in.bad()) {
    read.error = "a read error";
    read.text.kind = LearningFileKind::kForeign;
    return read;
  }
  read.text = parse_learning_file(read.bytes);
  return read;
}

std::string resolved_path(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target(path);
  for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++links) {
    fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

LearningFileLock::LearningFileLock(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(resolved_path(path));
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) return;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  const std::string lock = target.string() + ".lock";
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

LearningFileLock::~LearningFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

}  // namespace rozu::host
