// What the fuzz targets share: a scratch folder of the process, the input taken apart byte by
// byte, the process's standard streams caught while the project's code writes to them, and the
// way a target reports a finding.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace rozu::fuzz {

// The standard error stream as the process had it at start, for findings and sanitizer reports
// while a target has fd 2 caught.
inline int original_stderr() {
  static const int fd = [] {
    int saved = ::dup(2);
    if (saved < 0) saved = 2;
    ::fcntl(saved, F_SETFD, FD_CLOEXEC);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved)));
    return saved;
  }();
  return fd;
}

// A finding that no sanitizer sees: says what and aborts, so that libFuzzer keeps the input.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void finding(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  dprintf(original_stderr(), "\n==fuzz finding== %s\n", text);
  std::abort();
}

#define FUZZ_CHECK(condition, ...)                                           \
  do {                                                                       \
    if (!(condition)) ::rozu::fuzz::finding("" #condition ": " __VA_ARGS__); \
  } while (0)

// A folder of this process (in ROZU_FUZZ_SCRATCH when set, else in /dev/shm where it can, so
// that writes and fsync cost little), removed at exit. libFuzzer ends a timed run without the
// exit handlers, so scripts/fuzz gives each run a folder of its own and removes it after.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    const char* given = std::getenv("ROZU_FUZZ_SCRATCH");
    std::string base = given != nullptr && given[0] == '/' ? given : "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    }
    std::string pattern = base + "/rozu-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      finding("cannot make a scratch folder in %s", base.c_str());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_dir(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline std::string scratch(const std::string& name) { return (scratch_dir() / name).string(); }

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) finding("cannot write %s", path.c_str());
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void remove_file(const std::string& path) { ::unlink(path.c_str()); }

// The input taken from the front: bytes and small numbers, zeros once it has run out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return bytes_.empty(); }
  uint8_t byte() {
    if (bytes_.empty()) return 0;
    auto b = static_cast<uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }
  uint16_t u16() {
    uint16_t lo = byte();
    return static_cast<uint16_t>(lo | byte() << 8);
  }
  // The bytes up to the first `separator` (which is taken too), or all that is left.
  std::string_view until(char separator) {
    size_t at = bytes_.find(separator);
    std::string_view part = bytes_.substr(0, at);
    bytes_.remove_prefix(at == std::string_view::npos ? bytes_.size() : at + 1);
    return part;
  }
  std::string_view rest() {
    std::string_view part = bytes_;
    bytes_ = {};
    return part;
  }

 private:
  std::string_view bytes_;
};

// While it lives, file descriptors 1 and 2 write into scratch files, so that what the project's
// code says on the process's streams is neither noise in the fuzzer's output nor lost; sanitizer
// reports and findings still go to the original standard error.
class CaughtStreams {
 public:
  CaughtStreams() {
    original_stderr();
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    int out = ::open(scratch(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(scratch(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved_out_ < 0 || saved_err_ < 0 || out < 0 || err < 0) finding("cannot catch the streams");
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
  }
  CaughtStreams(const CaughtStreams&) = delete;
  CaughtStreams& operator=(const CaughtStreams&) = delete;
  ~CaughtStreams() { release(); }

  // Gives the streams back (once) and reads what was written to them.
  void release() {
    if (saved_out_ < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
    out_ = read_file(scratch(".stdout"));
    err_ = read_file(scratch(".stderr"));
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  int saved_out_ = -1;
  int saved_err_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace rozu::fuzz
