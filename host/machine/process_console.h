// The process's own standard output and error as the program's console. In the style
// ConsoleStyle::kProgramBytes (--keys) they receive the program's bytes unchanged; in
// ConsoleStyle::kUser (--batch and the terminal front) they receive them as a Linux tool's
// output (ConsoleTransform), each stream by whether it is a terminal.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "host/machine/front.h"

namespace rozu::host {

// What reaches a Linux stream of the bytes the program writes to its console, as a pure byte
// transform:
// - ESC [ > ... h and ESC [ > ... l (the PC-9801 console's mode switches: the function-key line
//   "\033[>1h" / "\033[>1l", the 20-line mode, the cursor) never pass;
// - other escape sequences (colours, attributes, "\033[2J") pass only to a terminal, where
//   "\033[2J" also puts the cursor home, as the PC-9801 console does; a file or pipe gets none;
// - text (Shift_JIS) is shown in `charset` (an iconv name, the locale's character set) through
//   CP932, a byte or pair without a character as U+FFFD (or "?" outside UTF-8); a charset that
//   holds no Japanese but ASCII (the C locale's), or that iconv does not know, keeps the
//   program's Shift_JIS bytes, as the files do there.
// A sequence or two-byte character cut between two writes is held back and joined with the next.
class ConsoleTransform {
 public:
  ConsoleTransform(bool terminal, const std::string& charset);
  ~ConsoleTransform();
  ConsoleTransform(const ConsoleTransform&) = delete;
  ConsoleTransform& operator=(const ConsoleTransform&) = delete;

  // The bytes to show for the next `n` bytes written.
  std::string feed(const char* bytes, size_t n);
  std::string feed(const std::string& bytes) { return feed(bytes.data(), bytes.size()); }

 private:
  void end_sequence(std::string& out);
  void emit_text(const std::string& sjis, std::string& out);

  bool terminal_;
  void* iconv_ = nullptr;    // iconv_t from CP932 to the charset; null: the bytes are kept
  std::string replacement_;  // what a byte without a character becomes
  std::string sequence_;     // an unfinished escape sequence
  std::string lead_;         // a lead byte waiting for its second byte
};

class ProcessConsole : public ConsoleSink {
 public:
  explicit ProcessConsole(ConsoleStyle style = ConsoleStyle::kProgramBytes,
                          std::string charset = "UTF-8");
  ~ProcessConsole() override;
  void write(int fd, const char* bytes, size_t n) override;

 private:
  ConsoleStyle style_;
  std::string charset_;
  std::array<std::unique_ptr<ConsoleTransform>, 3> transforms_;  // kUser: by fd, at first write
};

}  // namespace rozu::host
