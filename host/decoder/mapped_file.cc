/*
 * Maps a whole file read-only into memory and keeps its size and modification time beside the
 * mapping. A move hands the mapping over and leaves the source empty, so release() unmaps it once,
 * on assignment or destruction.
 */
#include "host/decoder/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rozu::host::decoder {
namespace {

// Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
FileStamp stamp_from(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_from(st);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      stamp_(other.stamp_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The mapping held so far must go before data_ is overwritten, or nothing could unmap it any
    // more.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    stamp_ = other.stamp_;
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (data_ != nullptr && size_ > 0) {
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  data_ = nullptr;
  size_ = 0;
}

std::optional<MappedFile> MappedFile::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // Asking the descriptor, not the path, keeps stamp and mapping on the same file even if the path
  // is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  MappedFile file;
  file.stamp_ = stamp_from(st);
  file.size_ = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file opens successfully without a mapping.
  if (file.size_ > 0) {
    void* p = ::mmap(nullptr, file.size_, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      file.size_ = 0;
      return std::nullopt;
    }
    file.data_ = static_cast<const std::uint8_t*>(p);
  }
  ::close(fd);
  // The mapping outlives its closed descriptor.
  return file;
}

void MappedFile::drop_pages() const {
  // The addresses stay valid: a dropped page is read in again at its next use.
  if (data_ != nullptr && size_ > 0) {
    ::madvise(const_cast<std::uint8_t*>(data_), size_, MADV_DONTNEED);
  }
}

}  // namespace rozu::host::decoder
