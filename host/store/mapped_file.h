// Read-only memory mapping of a whole file, and the check value and layout of the cache images
// mapped so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rozu::host::store {

// Identity of a file's contents as far as the cache cares: size and
// modification time in nanoseconds.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// Size and modification time of `path`, or nothing when it cannot be stat'ed.
std::optional<FileStamp> stamp_of(const std::string& path);

// A file mapped read-only into memory; move-only, unmapped on destruction.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps `path`, which must be a regular file (a link to one is followed); on failure returns
  // nothing and sets `error` to the reason. The file is opened without waiting, so that a FIFO
  // or a device in its place is refused at once. Pages are read as they are touched.
  static std::optional<MappedFile> open(const std::string& path, std::string& error);

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  const FileStamp& stamp() const { return stamp_; }
  // Gives the pages read so far back to the system (they are read again when touched).
  void drop_pages() const;
  // The check value of the file's bytes (image_check_value, with the same header and field). Each
  // chunk's pages are given back to the system once it is read, so that a file checked whole
  // keeps mapped only the pages its look-ups touch. `meanwhile`, when given, runs on the calling
  // thread while the others start on the chunks.
  std::uint64_t check_value(std::size_t header_bytes, std::size_t field_at, std::size_t field_bytes,
                            const std::function<void()>& meanwhile = {}) const;

 private:
  void release();

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  FileStamp stamp_;
};

// Where the sections of a cache image go: one after another from the end of its header, each
// at a multiple of 8 bytes.
class ImageLayout {
 public:
  explicit ImageLayout(std::size_t header_bytes) : at_(align8(header_bytes)) {}
  // The offset of the next section, of `bytes` bytes.
  std::size_t place(std::size_t bytes) {
    const std::size_t here = at_;
    at_ = align8(at_ + bytes);
    return here;
  }
  // The image's size so far.
  std::size_t total() const { return at_; }

 private:
  static std::size_t align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
  std::size_t at_;
};

// Copies `values` into an image at byte `at`.
template <typename T>
void put_section(std::uint8_t* base, std::size_t at, const std::vector<T>& values) {
  if (!values.empty()) std::memcpy(base + at, values.data(), values.size() * sizeof(T));
}

// The check value of a cache image, so that a damaged file is told from a good one. The image is
// cut into chunks of kCheckChunkBytes; each chunk's 64-bit words are mixed multiplicatively in
// four lanes (a changed word always changes its lane), which start from the chunk's offset; the
// chunks' values are mixed in order with the image's size, and the whole mixed once more. The
// chunks are independent, so up to kCheckThreads threads compute them at once (one thread does
// not use up the memory's bandwidth); the value is the same however many there are. The header
// (the first `header_bytes`) holds the value itself, in the `field_bytes` at `field_at`, which
// count as zero. It guards against damage, not against a forger: whoever writes the check value
// of altered bytes gets them trusted.
inline constexpr std::size_t kCheckChunkBytes = std::size_t{1} << 20;
inline constexpr std::size_t kCheckThreads = 8;
std::uint64_t image_check_value(std::span<const std::uint8_t> image, std::size_t header_bytes,
                                std::size_t field_at, std::size_t field_bytes);

}  // namespace rozu::host::store
