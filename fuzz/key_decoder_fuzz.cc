// The terminal's key decoding (host/terminal/key_decoder.h, kitty_keys.h): the input's first
// part, up to a zero byte, is typed into a pseudo-terminal that ncurses reads with the key codes
// the decoder taught it (bind_terminal_keys: the description's extended keys and the xterm
// sequences of the modified cursor keys), each key it reports decoded as the terminal front
// decodes it; the rest of the input is a terminal's answer to the kitty query and a stretch of
// kitty key reports.
//
// Checks: a printable ASCII character types the key of that character; a key code the decoder
// taught itself decodes to a key; the kitty answer and SHIFT readers only ever learn more from
// more bytes (a prefix never says yes where the whole says no); the same bytes (UTF-8) typed
// twice give the same keys.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/machine/file_encoding.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/kitty_keys.h"

namespace {

using rozu::host::KeyEvent;

struct Terminal {
  int master = -1;
  int slave = -1;
  rozu::host::KeyDecoder decoder;
};

Terminal& terminal() {
  static Terminal* t = [] {
    auto* term = new Terminal;
    std::setlocale(LC_ALL, "C.UTF-8");
    int& slave = term->slave;
    if (openpty(&term->master, &slave, nullptr, nullptr, nullptr) != 0) {
      rozu::fuzz::finding("no pseudo-terminal");
    }
    struct termios modes;
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
    ::fcntl(term->master, F_SETFL, O_NONBLOCK);
    FILE* in = fdopen(slave, "r");
    FILE* out = std::fopen("/dev/null", "w");
    SCREEN* screen = newterm("xterm-256color", out, in);
    if (screen == nullptr) rozu::fuzz::finding("ncurses knows no xterm-256color");
    set_term(screen);
    raw();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(5);
    term->decoder.bind_terminal_keys();
    return term;
  }();
  return *t;
}

struct Key {
  int result;
  wint_t ch;
  std::optional<KeyEvent> event;
  bool operator==(const Key&) const = default;
};

std::vector<Key> type(std::string_view bytes) {
  Terminal& t = terminal();
  flushinp();  // nothing of the bytes typed before
  if (!bytes.empty() &&
      ::write(t.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    rozu::fuzz::finding("the pseudo-terminal took less than %zu bytes", bytes.size());
  }
  // The pseudo-terminal hands the bytes on to its other side in the background: wait until they
  // are all there, so that ncurses sees whole sequences as a terminal sends them.
  for (int waited = 0; waited < 2000; ++waited) {
    int there = 0;
    if (::ioctl(t.slave, FIONREAD, &there) != 0 || static_cast<size_t>(there) >= bytes.size())
      break;
    ::usleep(50);
  }
  std::vector<Key> keys;
  for (int i = 0; i < 4096; ++i) {
    wint_t ch = 0;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) {
      int left = 0;
      if (::ioctl(t.slave, FIONREAD, &left) == 0 && left > 0) continue;  // ncurses gave up early
      break;
    }
    Key key{r, ch, std::nullopt};
    if (r == KEY_CODE_YES) {
      key.event = t.decoder.decode_code(static_cast<int>(ch));
    } else {
      key.event = rozu::host::decode_character(static_cast<uint32_t>(ch));
      if (ch > 0x20 && ch < 0x7F) {
        FUZZ_CHECK(key.event && (key.event->code & 0xFF) == ch,
                   "the character %c does not type its key", static_cast<int>(ch));
      }
    }
    keys.push_back(key);
  }
  char drain[256];
  while (::read(t.master, drain, sizeof drain) > 0) {
  }
  return keys;
}

void check_kitty(std::string_view bytes) {
  const rozu::host::KittyAnswer whole = rozu::host::parse_kitty_answer(bytes);
  const bool shift = rozu::host::kitty_reports_shift(bytes);
  const size_t step = bytes.size() / 16 + 1;
  for (size_t n = 0; n < bytes.size(); n += step) {
    const rozu::host::KittyAnswer part = rozu::host::parse_kitty_answer(bytes.substr(0, n));
    FUZZ_CHECK((!part.flags || whole.flags) && (!part.attributes || whole.attributes),
               "the first %zu bytes say more of the kitty answer than all of them", n);
    FUZZ_CHECK(!rozu::host::kitty_reports_shift(bytes.substr(0, n)) || shift,
               "the first %zu bytes report SHIFT, all of them do not", n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  terminal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  std::string_view typed = in.until('\0');
  if (typed.size() > 512) typed = typed.substr(0, 512);
  std::string_view answer = in.rest();

  const std::vector<Key> first = type(typed);
  for (const Key& k : first) {
    if (k.result == KEY_CODE_YES && k.ch >= 0x4000 && k.ch < 0x4100) {
      FUZZ_CHECK(k.event.has_value(), "the taught key code %#x decodes to nothing", k.ch);
    }
  }
  const std::vector<Key> second = type(typed);
  // (Malformed UTF-8 leaves ncurses in the middle of a character, which the next bytes finish.)
  FUZZ_CHECK(first == second || !rozu::host::is_utf8(typed),
             "the same bytes typed again give other keys (%zu, then %zu)", first.size(),
             second.size());

  check_kitty(answer);
  std::string name(typed.substr(0, 16));
  name = name.c_str();
  if (auto key = rozu::host::extended_key_name(name.c_str())) {
    FUZZ_CHECK(name.size() >= 2 && name[0] == 'k', "the extended key name %s", name.c_str());
  }
  if (typed.size() >= 2) {
    rozu::host::fixed_curses_key(static_cast<int>(static_cast<uint8_t>(typed[0])) << 8 |
                                 static_cast<uint8_t>(typed[1]));
  }
  return 0;
}
