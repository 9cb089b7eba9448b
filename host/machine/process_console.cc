#include "host/machine/process_console.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host/machine/file_encoding.h"

namespace rozu::host {

namespace {

constexpr char kEsc = '\033';
constexpr size_t kLongestSequence = 32;  // longer is no sequence the console knows

void write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

std::string folded_name(std::string_view charset) {
  std::string out;
  for (char c : charset) {
    if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

// Character sets in which the program's Shift_JIS bytes stay as they are: Shift_JIS itself, and
// the sets that hold nothing but ASCII (the C locale's "ANSI_X3.4-1968").
bool keeps_program_bytes(std::string_view charset) {
  const std::string name = folded_name(charset);
  for (const char* keep : {"shiftjis", "sjis", "cp932", "windows31j", "mskanji", "ansix341968",
                           "ascii", "usascii", "646", ""}) {
    if (name == keep) return true;
  }
  return false;
}

}  // namespace

ConsoleTransform::ConsoleTransform(bool terminal, const std::string& charset)
    : terminal_(terminal), replacement_(is_utf8_charset(charset) ? "\xEF\xBF\xBD" : "?") {
  if (keeps_program_bytes(charset)) return;
  iconv_t cd = ::iconv_open(charset.c_str(), "CP932");
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_ = cd;
}

ConsoleTransform::~ConsoleTransform() {
  if (iconv_ != nullptr) ::iconv_close(static_cast<iconv_t>(iconv_));
}

// sequence_ holds a whole escape sequence (or one cut short by a byte that cannot go on it).
void ConsoleTransform::end_sequence(std::string& out) {
  const std::string& s = sequence_;
  const bool csi = s.size() >= 2 && s[1] == '[';
  const bool pc98_mode =
      csi && s.size() >= 4 && s[2] == '>' && (s.back() == 'h' || s.back() == 'l');
  if (!pc98_mode && terminal_) {
    if (s == "\033[2J") out += "\033[H";  // the PC-9801 console clears and puts the cursor home
    out += s;
  }
  sequence_.clear();
}

void ConsoleTransform::emit_text(const std::string& sjis, std::string& out) {
  if (iconv_ == nullptr) {
    out += sjis;
    return;
  }
  std::string in = sjis;
  char buf[16];
  char* in_p = in.data();
  size_t in_left = in.size();
  char* out_p = buf;
  size_t out_left = sizeof buf;
  iconv_t cd = static_cast<iconv_t>(iconv_);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (::iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left != 0 ||
      out_p == buf) {
    out += replacement_;
    return;
  }
  out.append(buf, static_cast<size_t>(out_p - buf));
}

std::string ConsoleTransform::feed(const char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char c = bytes[i];
    auto u = static_cast<unsigned char>(c);
    if (!sequence_.empty()) {
      // ESC, then '[' and parameter bytes up to a final byte 0x40-0x7E (CSI), or intermediate
      // bytes up to a final byte 0x30-0x7E.
      bool csi = sequence_.size() >= 2 && sequence_[1] == '[';
      bool room = sequence_.size() < kLongestSequence;
      if (sequence_.size() == 1 && c == '[') {
        sequence_.push_back(c);
      } else if (room && u >= 0x20 && u <= (csi ? 0x3F : 0x2F)) {
        sequence_.push_back(c);
      } else if (u >= (csi ? 0x40 : 0x30) && u <= 0x7E) {
        sequence_.push_back(c);
        end_sequence(out);
      } else {  // no byte of a sequence: what was held ends there, this byte is looked at afresh
        end_sequence(out);
        --i;
      }
    } else if (!lead_.empty()) {  // the lead byte of a two-byte character
      if (is_sjis_trail_byte(u)) {
        lead_.push_back(c);
        emit_text(lead_, out);
      } else {
        out += replacement_;
        --i;
      }
      lead_.clear();
    } else if (c == kEsc) {
      sequence_.push_back(c);
    } else if (iconv_ != nullptr && is_sjis_lead_byte(u)) {
      lead_.push_back(c);
    } else if (u < 0x80 || iconv_ == nullptr) {
      out.push_back(c);
    } else {
      emit_text(std::string(1, c), out);
    }
  }
  return out;
}

ProcessConsole::ProcessConsole(ConsoleStyle style, std::string charset)
    : style_(style), charset_(std::move(charset)) {}
ProcessConsole::~ProcessConsole() = default;

void ProcessConsole::write(int fd, const char* bytes, size_t n) {
  if (fd < 1 || fd > 2) return;
  if (style_ == ConsoleStyle::kProgramBytes) {
    write_all(fd, bytes, n);
    return;
  }
  auto& transform = transforms_[static_cast<size_t>(fd)];
  if (!transform) transform = std::make_unique<ConsoleTransform>(::isatty(fd) != 0, charset_);
  std::string shown = transform->feed(bytes, n);
  write_all(fd, shown.data(), shown.size());
}

}  // namespace rozu::host
