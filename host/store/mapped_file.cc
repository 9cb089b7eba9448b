#include "host/store/mapped_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace rozu::host::store {
namespace {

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
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  MappedFile file;
  file.stamp_ = stamp_from(st);
  file.size_ = static_cast<std::size_t>(st.st_size);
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
  return file;
}

void MappedFile::drop_pages() const {
  if (data_ != nullptr && size_ > 0) {
    ::madvise(const_cast<std::uint8_t*>(data_), size_, MADV_DONTNEED);
  }
}

namespace {

constexpr std::uint64_t kCheckPrime = 0x9E3779B97F4A7C15ull;

// A 64-bit value's bits mixed both ways, so that a change in any bit changes about half of them.
std::uint64_t mix64(std::uint64_t v) {
  v ^= v >> 33;
  v *= 0xFF51AFD7ED558CCDull;
  v ^= v >> 33;
  v *= 0xC4CEB9FE1A85EC53ull;
  v ^= v >> 33;
  return v;
}

// How many CPUs this process may run on.
std::size_t usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// A chunk's 64-bit words mixed in four lanes, and the bytes past the last whole 32 into the
// first. A product only carries a change upwards, so each step also folds the high half down:
// otherwise changes in the top bytes of two words stay in the top byte and may cancel.
class Lanes {
 public:
  explicit Lanes(std::size_t chunk_at) : lane_{0xCBF29CE484222325ull ^ chunk_at, 1, 2, 3} {}

  void mix(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      for (int k = 0; k < 4; ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + i + 8 * k, 8);
        step(lane_[k], w);
      }
    }
    for (; i < n; ++i) step(lane_[0], p[i]);
  }
  std::uint64_t value() const {
    std::uint64_t v = 0;
    for (const std::uint64_t lane : lane_) v = mix64(v ^ lane);
    return v;
  }

 private:
  static void step(std::uint64_t& lane, std::uint64_t w) {
    lane = (lane ^ w) * kCheckPrime;
    lane ^= lane >> 32;
  }
  std::uint64_t lane_[4];
};

// image_check_value; with `give_back`, each chunk's pages are given back to the system once it
// is read (the image must then be a file mapping, whose pages are read again when touched). The
// chunks are shared out as they come among up to kCheckThreads threads: the calling thread runs
// `meanwhile` (when given), then takes its part; a thread that cannot be started leaves its part
// to the others.
std::uint64_t check_value_of(std::span<const std::uint8_t> image, std::size_t header_bytes,
                             std::size_t field_at, std::size_t field_bytes, bool give_back,
                             const std::function<void()>& meanwhile) {
  header_bytes = std::min({header_bytes, image.size(), kCheckChunkBytes});
  std::vector<std::uint8_t> header(image.begin(), image.begin() + static_cast<long>(header_bytes));
  if (field_at < header.size()) {
    std::fill_n(header.begin() + static_cast<long>(field_at),
                std::min(field_bytes, header.size() - field_at), std::uint8_t{0});
  }
  const std::size_t chunks = (image.size() + kCheckChunkBytes - 1) / kCheckChunkBytes;
  std::vector<std::uint64_t> values(chunks);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
      const std::size_t from = c * kCheckChunkBytes;
      const std::size_t to = std::min(image.size(), from + kCheckChunkBytes);
      Lanes lanes(from);
      if (c == 0) lanes.mix(header.data(), header.size());
      const std::size_t skip = c == 0 ? header.size() : 0;
      lanes.mix(image.data() + from + skip, to - from - skip);
      values[c] = lanes.value();
      if (give_back)
        ::madvise(const_cast<std::uint8_t*>(image.data() + from), to - from, MADV_DONTNEED);
    }
  };
  const std::size_t wanted = std::min<std::size_t>({kCheckThreads, usable_cpus(), chunks});
  std::vector<std::thread> helpers;
  helpers.reserve(wanted);  // so that only starting a thread can fail once one runs
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  std::exception_ptr failed;  // what `meanwhile` threw, thrown once the helpers are done
  if (meanwhile) {
    try {
      meanwhile();
    } catch (...) {
      failed = std::current_exception();
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (failed) std::rethrow_exception(failed);
  std::uint64_t v = 0xCBF29CE484222325ull ^ image.size();
  for (const std::uint64_t c : values) v = mix64(v ^ c);
  return v;
}

}  // namespace

std::uint64_t image_check_value(std::span<const std::uint8_t> image, std::size_t header_bytes,
                                std::size_t field_at, std::size_t field_bytes) {
  return check_value_of(image, header_bytes, field_at, field_bytes, false, {});
}

std::uint64_t MappedFile::check_value(std::size_t header_bytes, std::size_t field_at,
                                      std::size_t field_bytes,
                                      const std::function<void()>& meanwhile) const {
  return check_value_of({data_, size_}, header_bytes, field_at, field_bytes, true, meanwhile);
}

}  // namespace rozu::host::store
