/*
 * Passes what the program writes to handles 1 and 2 on to the process's own streams. Each handle
 * is tested for a terminal at its first write and the answer is kept. A terminal gets the bytes
 * through a ConsoleTransform, which drops the function-key line switches and turns CP932 text into
 * UTF-8; other outputs get them unchanged. An unfinished sequence or character waits in held_
 * between writes, so each handle needs a transform of its own.
 */
#include "host/machine/process_console.h"

#include <iconv.h>
#include <unistd.h>

#include <string_view>

#include "host/machine/file_encoding.h"

namespace rozu::host {

namespace {

constexpr std::string_view kFkeyLineOff = "\033[>1h";
constexpr std::string_view kFkeyLineOn = "\033[>1l";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool is_prefix_of(std::string_view held, std::string_view sequence) {
  return held.size() <= sequence.size() && sequence.substr(0, held.size()) == held;
}

// One write may take only part of the bytes, so the loop goes on from where it stopped; an error
// or a zero result ends it.
void write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, n);
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

ConsoleTransform::ConsoleTransform() {
  iconv_t cd = ::iconv_open("UTF-8", "CP932");
  // iconv_open reports failure as -1, stored here as null so that later checks have one value to
  // test.
  iconv_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

ConsoleTransform::~ConsoleTransform() {
  if (iconv_ != nullptr) ::iconv_close(static_cast<iconv_t>(iconv_));
}

void ConsoleTransform::emit_sjis(const std::string& sjis, std::string& out) {
  if (iconv_ == nullptr) {
    out += kReplacement;
    return;
  }
  std::string in = sjis;
  char buf[16];
  char* in_p = in.data();
  size_t in_left = in.size();
  char* out_p = buf;
  size_t out_left = sizeof buf;
  // The null call below resets the descriptor, so an earlier failed conversion cannot affect this
  // one.
  iconv_t cd = static_cast<iconv_t>(iconv_);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Success means that all the input was used and something came out; otherwise the whole
  // character becomes one U+FFFD.
  if (::iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left != 0 ||
      out_p == buf) {
    out += kReplacement;
    return;
  }
  out.append(buf, static_cast<size_t>(out_p - buf));
}

std::string ConsoleTransform::feed(const char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char c = bytes[i];
    auto u = static_cast<unsigned char>(c);
    // The first held byte tells which of the two is pending: ESC for a sequence, anything else for
    // a lead byte.
    if (!held_.empty() && held_[0] == '\033') {
      held_.push_back(c);
      if (held_ == kFkeyLineOff || held_ == kFkeyLineOn) {
        held_.clear();
      } else if (!is_prefix_of(held_, kFkeyLineOff) && !is_prefix_of(held_, kFkeyLineOn)) {
        // Not a console sequence: the bytes before this one pass, this one is looked at afresh.
        held_.pop_back();
        out += held_;
        held_.clear();
        // Steps back so the loop reads this byte again with held_ empty. At i == 0 the unsigned
        // index wraps, and ++i brings it back to 0.
        --i;
      }
    } else if (!held_.empty()) {  // the lead byte of a two-byte character
      if (is_sjis_trail_byte(u)) {
        held_.push_back(c);
        emit_sjis(held_, out);
      } else {
        // The lead byte had no valid partner: 0x82 before a line feed gives U+FFFD, then the line
        // feed itself.
        out += kReplacement;
        --i;
      }
      held_.clear();
    } else if (c == '\033' || is_sjis_lead_byte(u)) {
      held_.push_back(c);
    } else if (u < 0x80) {
      out.push_back(c);
    } else {
      emit_sjis(std::string(1, c), out);
    }
  }
  return out;
}

ProcessConsole::ProcessConsole() = default;
ProcessConsole::~ProcessConsole() = default;

void ProcessConsole::write(int fd, const char* bytes, size_t n) {
  if (fd < 1 || fd > 2) return;
  auto& channel = channels_[static_cast<size_t>(fd)];
  if (!channel) {
    channel = Channel{};  // (not emplace(): clang 14 refuses it for a member struct)
    channel->terminal = ::isatty(fd) != 0;
    if (channel->terminal) channel->transform = std::make_unique<ConsoleTransform>();
  }
  if (!channel->terminal) {
    write_all(fd, bytes, n);
    return;
  }
  std::string shown = channel->transform->feed(bytes, n);
  write_all(fd, shown.data(), shown.size());
}

}  // namespace rozu::host
