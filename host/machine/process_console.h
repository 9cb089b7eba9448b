// The process's own standard output and error as the program's console: where one is a terminal
// the bytes pass through the emulated MS-DOS console (its "\033[>1h" / "\033[>1l" switch the
// function-key line and send nothing; Shift_JIS is shown in the terminal's encoding); where it is a
// file or a pipe it receives the program's bytes unchanged.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "host/machine/front.h"

namespace rozu::host {

// What the MS-DOS console does to the bytes written to it, as a pure byte transform: the
// function-key line switches "\033[>1h" and "\033[>1l" disappear, Shift_JIS becomes UTF-8 (through
// CP932; a byte or pair without a character becomes U+FFFD), everything else passes. A sequence or
// two-byte character cut between two writes is held back and joined with the next write.
class ConsoleTransform {
 public:
  ConsoleTransform();
  ~ConsoleTransform();
  ConsoleTransform(const ConsoleTransform&) = delete;
  ConsoleTransform& operator=(const ConsoleTransform&) = delete;

  // The bytes to show for the next `n` bytes written.
  std::string feed(const char* bytes, size_t n);
  std::string feed(const std::string& bytes) { return feed(bytes.data(), bytes.size()); }

 private:
  void emit_sjis(const std::string& sjis, std::string& out);

  std::string held_;  // an unfinished escape sequence or a lead byte
  void* iconv_;       // iconv_t from CP932 to UTF-8
};

class ProcessConsole : public ConsoleSink {
 public:
  ProcessConsole();
  ~ProcessConsole() override;
  void write(int fd, const char* bytes, size_t n) override;

 private:
  struct Channel {
    bool terminal = false;
    std::unique_ptr<ConsoleTransform> transform;  // only for a terminal
  };
  std::array<std::optional<Channel>, 3> channels_;  // by fd, set up at the first write
};

}  // namespace rozu::host
