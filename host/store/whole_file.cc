#include "host/store/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace rozu::host::store {
namespace {

namespace fs = std::filesystem;

// Writes all of `bytes` to `fd`: a write that a signal interrupts, or that writes only a part (a
// pipe, a signal once some bytes are out), is taken up where it stopped.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// open(2), tried again when a signal interrupts it (opening a FIFO waits for its reader).
int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The name that holds the file `path` names: the links on the way followed (relative ones from
// their own folder), at most 40 of them as the system does.
fs::path through_links(const std::string& path) {
  fs::path target(path);
  std::error_code error;
  for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++links) {
    fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// Writes `bytes` into what `path` already is (a device, a FIFO), without replacing it.
bool write_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write_all(fd, bytes);
  return ::close(fd) == 0 && ok;
}

// Flushes the folder `dir` (its entries: a rename into it) to the disk.
void sync_folder(const fs::path& dir) {
  const int fd = open_retrying(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string temporary_name(const std::string& target) {
  return target + ".tmp." + std::to_string(::getpid());
}

bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes,
                      OtherFiles others) {
  fs::path target = through_links(path);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (others == OtherFiles::kWrittenInPlace) return write_in_place(path, bytes);
    target = path;  // the name itself gives way to a regular file
  }
  std::error_code ignored;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ignored);
  const std::string temporary = temporary_name(target.string());
  ::unlink(temporary.c_str());  // a leftover of a process that had this one's id
  const int fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A file replaced keeps its permissions (a learning file made private stays so).
  bool ok = !exists || !S_ISREG(st.st_mode) || ::fchmod(fd, st.st_mode & 07777) == 0;
  ok = ok && write_all(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  sync_folder(target.parent_path());
  return true;
}

bool write_whole_file(const std::string& path, std::string_view text, OtherFiles others) {
  return write_whole_file(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                          others);
}

int remove_abandoned_temporaries(const std::string& folder, std::string_view suffix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const std::string marker = std::string(suffix) + ".tmp.";
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos || at == 0) continue;
    const std::string_view digits = name.substr(at + marker.size());
    pid_t pid = 0;
    const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (digits.empty() || failed != std::errc{} || end != digits.data() + digits.size() ||
        pid <= 0 || digits[0] == '0') {
      continue;
    }
    // Only a process that is gone for certain: kill(pid, 0) fails with ESRCH. A process id in
    // use again by another process keeps the file, which is no worse than before.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace rozu::host::store
