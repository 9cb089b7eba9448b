// The ncursesw terminal front.
//
// Drawing: the screen is drawn from the VRAM planes at every wait for a key and, between waits,
// at most every 30 ms (from the service-call tick); only cells whose look changed are handed to
// ncurses, which sends only what differs from the terminal's screen.
//
// Automatic commit: the front cannot see the program's options, so it tells an automatic-commit
// stretch from the way the shift state is read. In a dialogue every key read is followed at once
// by a shift-state read, which then reports the shift byte of that key. A shift-state read that
// does not follow a key read at once is the automatic-commit check: it opens a stretch (kept
// until the next wait for a key) and reports SHIFT held when the user has pressed SHIFT (kitty
// keyboard protocol, flag 8 pushed for the stretch) or, on other terminals, any key since the
// stretch began (that typed-ahead input is dropped).
//
// Signals: SIGTERM and SIGHUP give the terminal back at the next service call or while waiting,
// then end the program with status 128 + signal; SIGWINCH redraws at the new size; SIGABRT and an
// exit that bypasses close() put the terminal back in its shell mode on the spot.
#include "host/terminal/terminal_front.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/machine/layout.h"
#include "host/machine/machine.h"
#include "host/machine/process_console.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/kitty_keys.h"
#include "host/terminal/screen_model.h"

namespace rozu::host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDrawInterval = std::chrono::milliseconds(30);
constexpr auto kKittyAnswerWait = std::chrono::milliseconds(500);
constexpr int kPollWaitMs = 10;
// One beeper call stands for this long; the tones of the two patterns last 200 and 150 units.
constexpr auto kBeepUnit = std::chrono::microseconds(100);
constexpr auto kBeepSleepStep = std::chrono::milliseconds(5);

// What the signal handlers reach: they can reach nothing else, so this is the one piece of
// state outside the front. At most one front holds the terminal at a time.
struct SignalState {
  volatile sig_atomic_t pending = 0;  // SIGTERM or SIGHUP received
  volatile sig_atomic_t resized = 0;  // SIGWINCH received
  volatile sig_atomic_t held = 0;     // a front holds the terminal
  int wake_read = -1;                 // self-pipe: wakes a wait for input
  int wake_write = -1;
  termios shell_mode{};
  char leave[512] = {};  // what puts the terminal back: kitty pop, attributes, cursor, screen
  size_t leave_length = 0;
  struct sigaction old_term {
  }, old_hup{}, old_winch{}, old_abort{};
  bool atexit_registered = false;
};

SignalState g_signals;

void write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void emergency_restore() {
  if (g_signals.held == 0) return;
  g_signals.held = 0;
  ssize_t ignored = ::write(STDOUT_FILENO, g_signals.leave, g_signals.leave_length);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.shell_mode);
}

void wake() {
  if (g_signals.wake_write >= 0) {
    char byte = 1;
    ssize_t ignored = ::write(g_signals.wake_write, &byte, 1);
    (void)ignored;
  }
}

void on_end_signal(int sig) {
  g_signals.pending = sig;
  wake();
}

void on_resize(int) {
  g_signals.resized = 1;
  wake();
}

void on_abort(int sig) {
  emergency_restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, old);
}

void append_leave(const char* capability) {
  const char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(s);
  if (g_signals.leave_length + n >= sizeof g_signals.leave) return;
  std::memcpy(g_signals.leave + g_signals.leave_length, s, n);
  g_signals.leave_length += n;
}

// PC-9801 colour numbers (bit 0 blue, bit 1 red, bit 2 green) as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_RED,    COLOR_MAGENTA,
                                    COLOR_GREEN, COLOR_CYAN, COLOR_YELLOW, COLOR_WHITE};

// UTF-8 to code points (malformed bytes become U+FFFD).
std::wstring utf8_to_wide(const std::string& s) {
  std::wstring out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t extra = b < 0x80             ? 0
                   : (b & 0xE0) == 0xC0 ? 1
                   : (b & 0xF0) == 0xE0 ? 2
                   : (b & 0xF8) == 0xF0 ? 3
                                        : 4;
    if (extra == 4 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(L'\uFFFD');
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? b : (b & (0x3Fu >> extra));
    for (size_t k = 1; k <= extra; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    out.push_back(static_cast<wchar_t>(cp));
    i += extra + 1;
  }
  return out;
}

enum class InputState { kReady, kTimeout, kClosed, kWoken };

class CursesFront final : public TerminalFront, public ConsoleSink {
 public:
  explicit CursesFront(Machine& machine) : machine_(machine) {}
  ~CursesFront() override { close(); }
  CursesFront(const CursesFront&) = delete;
  CursesFront& operator=(const CursesFront&) = delete;

  bool open(std::string* why);

  // --- Front
  bool wait_for_key(Machine& machine, KeyWait why) override;
  bool poll_keys(Machine& machine) override;
  void refresh_shift(Machine& machine) override;
  void tick(Machine& machine) override;
  void beeper(Machine& machine, bool on) override;
  std::string keys_exhausted_message(KeyWait why) const override;

  // --- ConsoleSink: kept while the terminal is held, written out by close().
  void write(int fd, const char* bytes, size_t n) override;

  void close() override;
  void write_left_screen();

 private:
  void detect_kitty();
  void handle_signals();
  void draw();
  void draw_too_small();
  void put_cell(int row, int column, const ScreenCell& cell);
  void place_cursor();
  size_t read_keys(size_t most);
  void drop_escape_sequence();
  InputState wait_input(int timeout_ms);
  bool input_pending();
  std::string read_raw_input();
  void begin_stretch();
  void end_stretch();
  bool shift_pressed_in_stretch();

  Machine& machine_;
  bool open_ = false;
  SCREEN* screen_ = nullptr;
  bool utf8_ = false;
  bool colours_ = false;
  KeyDecoder decoder_;
  ScreenModel model_;
  std::vector<uint16_t> chars_;
  std::vector<uint16_t> attrs_;
  int drawn_rows_ = -1;
  bool too_small_ = false;
  int cursor_visibility_ = -1;
  Clock::time_point last_draw_{};
  // Shift-state bookkeeping.
  uint8_t last_key_shift_ = 0;
  bool key_waited_ = false;       // a key read since the last shift-state read
  unsigned ticks_since_key_ = 0;  // service calls since that key read
  bool in_stretch_ = false;
  bool kitty_ = false;
  bool kitty_pushed_ = false;
  // Beeper.
  bool beeper_on_ = false;
  Clock::duration beep_debt_{};
  // What the program wrote to its standard streams meanwhile: (fd, bytes) in order.
  std::vector<std::pair<int, std::string>> kept_;
};

bool CursesFront::open(std::string* why) {
  auto fail = [&](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (g_signals.held != 0) return fail("the terminal is already in use by another front");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail("standard input and output must be a terminal (use --keys=FILE or --batch)");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return fail("TERM is not set, so the terminal is unknown");
  if (std::strcmp(term, "dumb") == 0)
    return fail("the terminal (TERM=dumb) cannot show the screen");

  // The screen is drawn in UTF-8: take the user's locale, or C.UTF-8 when it is not UTF-8.
  setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8_ && setlocale(LC_CTYPE, "C.UTF-8") != nullptr) utf8_ = true;

  if (tcgetattr(STDIN_FILENO, &g_signals.shell_mode) != 0) {
    return fail("cannot read the terminal's settings");
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("cannot create a pipe");
  g_signals.wake_read = pipe_fds[0];
  g_signals.wake_write = pipe_fds[1];
  // Our own SIGWINCH handler, installed before ncurses starts so that it keeps out of the way.
  install(SIGWINCH, on_resize, &g_signals.old_winch);

  screen_ = newterm(term, stdout, stdin);
  if (screen_ == nullptr) {
    sigaction(SIGWINCH, &g_signals.old_winch, nullptr);
    ::close(g_signals.wake_read);
    ::close(g_signals.wake_write);
    g_signals.wake_read = g_signals.wake_write = -1;
    return fail(std::string("the terminal type ") + term + " is unknown");
  }
  set_term(screen_);
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    sigaction(SIGWINCH, &g_signals.old_winch, nullptr);
    ::close(g_signals.wake_read);
    ::close(g_signals.wake_write);
    g_signals.wake_read = g_signals.wake_write = -1;
    return fail(std::string("the terminal (TERM=") + term + ") cannot move its cursor");
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  typeahead(-1);
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    use_default_colors();
    colours_ = COLORS >= 8 && COLOR_PAIRS > 8;
    if (colours_) {
      for (short c = 0; c < 8; ++c) init_pair(static_cast<short>(c + 1), kCursesColour[c], -1);
    }
  }
  decoder_.bind_terminal_keys();
  detect_kitty();

  g_signals.leave_length = 0;
  if (kitty_) {
    std::memcpy(g_signals.leave, kKittyPop.data(), kKittyPop.size());
    g_signals.leave_length = kKittyPop.size();
  }
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_leave(cap);
  install(SIGTERM, on_end_signal, &g_signals.old_term);
  install(SIGHUP, on_end_signal, &g_signals.old_hup);
  install(SIGABRT, on_abort, &g_signals.old_abort);
  if (!g_signals.atexit_registered) {
    std::atexit(emergency_restore);
    g_signals.atexit_registered = true;
  }
  g_signals.pending = 0;
  g_signals.resized = 0;
  g_signals.held = 1;
  open_ = true;

  machine_.set_front(this);
  machine_.set_console(this);
  curs_set(0);
  cursor_visibility_ = 0;
  draw();
  return true;
}

void CursesFront::detect_kitty() {
  // The query goes out past ncurses; the answers come back in raw mode (set by raw()).
  refresh();
  ssize_t ignored = ::write(STDOUT_FILENO, kKittyQuery.data(), kKittyQuery.size());
  (void)ignored;
  std::string answer;
  Clock::time_point deadline = Clock::now() + kKittyAnswerWait;
  KittyAnswer result{};
  while (!result.attributes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int r = poll(&fd, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (fd.revents & POLLIN) == 0) break;
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    result = parse_kitty_answer(answer);
  }
  kitty_ = result.flags;
}

void CursesFront::handle_signals() {
  int sig = g_signals.pending;
  if (sig == 0) return;
  g_signals.pending = 0;
  close();
  machine_.terminate(128 + sig);
}

void CursesFront::close() {
  if (!open_) return;
  open_ = false;
  end_stretch();
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  g_signals.held = 0;
  sigaction(SIGTERM, &g_signals.old_term, nullptr);
  sigaction(SIGHUP, &g_signals.old_hup, nullptr);
  sigaction(SIGABRT, &g_signals.old_abort, nullptr);
  sigaction(SIGWINCH, &g_signals.old_winch, nullptr);
  ::close(g_signals.wake_read);
  ::close(g_signals.wake_write);
  g_signals.wake_read = g_signals.wake_write = -1;
  if (machine_.front() == this) machine_.set_front(nullptr);
  machine_.set_console(nullptr);
  write_left_screen();
  // The program's messages meanwhile follow, on the terminal in the encoding the screen was drawn
  // in (one run, one encoding on the terminal); a stream led elsewhere gets them as the console
  // writes them (the locale's).
  std::vector<std::pair<int, std::string>> kept = std::move(kept_);
  kept_.clear();
  std::array<std::unique_ptr<ConsoleTransform>, 3> on_terminal;
  for (const auto& [fd, bytes] : kept) {
    if (!utf8_ || fd < 1 || fd > 2 || ::isatty(fd) == 0) {
      machine_.console().write(fd, bytes.data(), bytes.size());
      continue;
    }
    std::unique_ptr<ConsoleTransform>& transform = on_terminal[static_cast<size_t>(fd)];
    if (!transform) transform = std::make_unique<ConsoleTransform>(true, "UTF-8");
    write_all(fd, transform->feed(bytes));
  }
}

// MS-DOS kept on its screen what a program left there; the terminal's own screen comes back
// instead, so the rows the program left (up to the last one with something on it) are written
// into it as the front drew them, and the program's closing messages follow them as they
// followed on the PC.
void CursesFront::write_left_screen() {
  const int rows = std::clamp(machine_.display().lines, 1, layout::kMaxTextRows);
  const Memory& memory = machine_.memory();
  std::string text;
  size_t end = 0;  // the end of the last row with something on it
  std::vector<uint16_t> chars(layout::kTextColumns);
  std::vector<uint16_t> attrs(layout::kTextColumns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < layout::kTextColumns; ++column) {
      auto offset = static_cast<uint16_t>((row * layout::kTextColumns + column) * 2);
      chars[static_cast<size_t>(column)] = memory.word(machine_.text_chars_segment(), offset);
      attrs[static_cast<size_t>(column)] = memory.word(machine_.text_attrs_segment(), offset);
    }
    std::string line;
    for (const ScreenCell& cell : render_row(chars.data(), attrs.data())) {
      // Outside UTF-8 the screen shows ASCII only (put_cell).
      const bool shown =
          utf8_ || cell.text.empty() || static_cast<unsigned char>(cell.text[0]) < 0x80;
      line += shown ? cell.text : cell.wide ? "? " : "?";
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    if (!line.empty()) end = text.size();
    text += '\n';
  }
  text.resize(std::min(text.size(), end + 1));
  write_all(STDOUT_FILENO, end == 0 ? std::string() : text);
}

void CursesFront::write(int fd, const char* bytes, size_t n) {
  if (!open_) {
    machine_.set_console(nullptr);
    machine_.console().write(fd, bytes, n);
    return;
  }
  if (kept_.empty() || kept_.back().first != fd) kept_.emplace_back(fd, std::string());
  kept_.back().second.append(bytes, n);
}

// --- Drawing

void CursesFront::draw() {
  last_draw_ = Clock::now();
  if (g_signals.resized != 0) {
    g_signals.resized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resize_term(ws.ws_row, ws.ws_col);
    }
    clearok(curscr, TRUE);
    drawn_rows_ = -1;
  }
  int rows = std::clamp(machine_.display().lines, 1, layout::kMaxTextRows);
  if (LINES < rows || COLS < layout::kTextColumns) {
    draw_too_small();
    return;
  }
  if (too_small_ || drawn_rows_ != rows) {
    too_small_ = false;
    werase(stdscr);
    model_.invalidate();
    drawn_rows_ = rows;
  }
  size_t words = static_cast<size_t>(rows * layout::kTextColumns);
  chars_.resize(words);
  attrs_.resize(words);
  const Memory& memory = machine_.memory();
  for (size_t i = 0; i < words; ++i) {
    auto offset = static_cast<uint16_t>(i * 2);
    chars_[i] = memory.word(machine_.text_chars_segment(), offset);
    attrs_[i] = memory.word(machine_.text_attrs_segment(), offset);
  }
  model_.update(chars_.data(), attrs_.data(), rows);
  for (int at : model_.changed()) {
    int row = at / layout::kTextColumns;
    int column = at % layout::kTextColumns;
    put_cell(row, column, model_.cell(row, column));
  }
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesFront::draw_too_small() {
  too_small_ = true;
  drawn_rows_ = -1;
  int rows = std::clamp(machine_.display().lines, 1, layout::kMaxTextRows);
  std::string text = "rozu needs a terminal of at least 80x" + std::to_string(rows) +
                     " (this one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ")";
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, text.c_str(), std::max(COLS - 1, 0));
  if (cursor_visibility_ != 0) {
    curs_set(0);
    cursor_visibility_ = 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesFront::put_cell(int row, int column, const ScreenCell& cell) {
  if (cell.text.empty()) return;  // covered by the full-width character to the left
  wchar_t wc = L'?';
  if (utf8_) {
    std::wstring wide = utf8_to_wide(cell.text);
    if (!wide.empty()) wc = wide[0];
  } else if (static_cast<unsigned char>(cell.text[0]) < 0x80) {
    wc = static_cast<wchar_t>(cell.text[0]);
  }
  // What the terminal cannot show in the columns the cell takes becomes a question mark.
  bool two_columns = cell.wide && wcwidth(wc) == 2;
  if (!two_columns && wcwidth(wc) != 1) wc = L'?';
  attr_t attrs = A_NORMAL;
  if (cell.reverse) attrs |= A_REVERSE;
  if (cell.underline) attrs |= A_UNDERLINE;
  if (cell.blink) attrs |= A_BLINK;
  auto pair = static_cast<short>(colours_ ? cell.colour + 1 : 0);
  wchar_t text[2] = {wc, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cc);
  if (cell.wide && !two_columns) {
    setcchar(&cc, L" ", attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, column + 1, &cc);
  }
}

void CursesFront::place_cursor() {
  const DisplayState& display = machine_.display();
  int row = display.cursor_cell / layout::kTextColumns;
  int column = display.cursor_cell % layout::kTextColumns;
  bool visible = display.cursor_shown && row < model_.rows();
  int visibility = visible ? (display.cursor_blinks ? 1 : 2) : 0;
  if (visibility != cursor_visibility_) {
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    cursor_visibility_ = visibility;
  }
  if (visible) wmove(stdscr, row, column);
}

// --- Keys

InputState CursesFront::wait_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
  int r = poll(fds, 2, timeout_ms);
  if (r < 0) return InputState::kWoken;  // EINTR: a signal
  if (r == 0) return InputState::kTimeout;
  if ((fds[1].revents & POLLIN) != 0) {
    char buf[64];
    while (::read(g_signals.wake_read, buf, sizeof buf) > 0) {
    }
  }
  if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return InputState::kClosed;
  if ((fds[0].revents & POLLIN) != 0) {
    int available = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available == 0)
      return InputState::kClosed;
    return InputState::kReady;
  }
  if ((fds[0].revents & POLLHUP) != 0) return InputState::kClosed;
  return InputState::kWoken;
}

bool CursesFront::input_pending() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

std::string CursesFront::read_raw_input() {
  std::string bytes;
  while (input_pending()) {
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

void CursesFront::drop_escape_sequence() {
  // After ESC and '[' or 'O': parameters up to a final byte.
  for (int i = 0; i < 32; ++i) {
    wint_t ch;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) return;
    if (r == OK && ch >= 0x40 && ch <= 0x7E) return;
  }
}

size_t CursesFront::read_keys(size_t most) {
  size_t pushed = 0;
  while (pushed < most) {
    wint_t ch;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) break;
    std::optional<KeyEvent> event;
    if (r == KEY_CODE_YES) {
      event = decoder_.decode_code(static_cast<int>(ch));
    } else if (ch == 0x1B) {
      // ESC alone is the ESC key; with something right behind it, a sequence the terminal
      // description does not know or an ALT chord: neither is a PC-9801 key. ESC right behind
      // ESC is the key pressed again before the first was read: each counts.
      wint_t next;
      int r2 = wget_wch(stdscr, &next);
      if (r2 == ERR) {
        event = decode_character(0x1B);
      } else if (r2 == OK && next == 0x1B) {
        event = decode_character(0x1B);
        unget_wch(static_cast<wchar_t>(next));
      } else if (r2 == OK && (next == '[' || next == 'O')) {
        drop_escape_sequence();
      }
    } else {
      event = decode_character(static_cast<uint32_t>(ch));
    }
    if (event) {
      machine_.keyboard().push(*event);
      last_key_shift_ = event->shift;
      ++pushed;
    }
  }
  return pushed;
}

bool CursesFront::wait_for_key(Machine&, KeyWait) {
  end_stretch();
  for (;;) {
    handle_signals();
    draw();
    if (read_keys(1) > 0) {
      key_waited_ = true;
      ticks_since_key_ = 0;
      return true;
    }
    if (wait_input(-1) == InputState::kClosed) {
      handle_signals();  // a hang-up ends with its signal's status
      return false;
    }
  }
}

bool CursesFront::poll_keys(Machine&) {
  end_stretch();
  handle_signals();
  draw();
  if (read_keys(SIZE_MAX) > 0) return true;
  InputState state = wait_input(kPollWaitMs);
  if (state == InputState::kClosed) {
    handle_signals();
    return false;
  }
  read_keys(SIZE_MAX);
  return true;
}

void CursesFront::refresh_shift(Machine&) {
  handle_signals();
  // The shift-state read that belongs to the key just read.
  bool paired = key_waited_ && ticks_since_key_ <= 1;
  key_waited_ = false;
  uint8_t shift = last_key_shift_;
  if (!paired) {
    begin_stretch();
    shift = shift_pressed_in_stretch() ? kShiftBit : 0;
  }
  machine_.memory().set_byte(layout::kBiosSegment, layout::kBiosShiftState, shift);
}

void CursesFront::begin_stretch() {
  if (in_stretch_) return;
  in_stretch_ = true;
  draw();
}

bool CursesFront::shift_pressed_in_stretch() {
  bool held;
  if (kitty_pushed_) {
    held = kitty_reports_shift(read_raw_input());
  } else {
    // Any key counts as SHIFT; what was typed ahead (in ncurses' hands too) is dropped.
    held = input_pending();
    wint_t ch;
    while (wget_wch(stdscr, &ch) != ERR) held = true;
    if (held) flushinp();
  }
  if (kitty_ && !kitty_pushed_) {
    ssize_t ignored = ::write(STDOUT_FILENO, kKittyPushAllKeys.data(), kKittyPushAllKeys.size());
    (void)ignored;
    kitty_pushed_ = true;
  }
  return held;
}

void CursesFront::end_stretch() {
  if (!in_stretch_) return;
  in_stretch_ = false;
  if (kitty_pushed_) {
    ssize_t ignored = ::write(STDOUT_FILENO, kKittyPop.data(), kKittyPop.size());
    (void)ignored;
    kitty_pushed_ = false;
    read_raw_input();  // keys reported in the stretch's encoding are not keys of the dialogue
  }
}

void CursesFront::tick(Machine&) {
  if (ticks_since_key_ < 0xFFFFFFFFu) ++ticks_since_key_;
  if (!open_) return;
  handle_signals();
  if (Clock::now() - last_draw_ >= kDrawInterval) draw();
}

void CursesFront::beeper(Machine&, bool on) {
  if (!open_) return;
  if (on && !beeper_on_) {
    draw();
    beep();
  }
  beeper_on_ = on;
  beep_debt_ += kBeepUnit;
  if (beep_debt_ >= kBeepSleepStep) {
    std::this_thread::sleep_for(beep_debt_);
    beep_debt_ = Clock::duration::zero();
  }
}

std::string CursesFront::keys_exhausted_message(KeyWait) const {
  return "rozu: the terminal closed while the program waited for a key";
}

}  // namespace

std::unique_ptr<TerminalFront> open_terminal_front(Machine& machine, std::string* why) {
  auto front = std::make_unique<CursesFront>(machine);
  if (!front->open(why)) return nullptr;
  return front;
}

}  // namespace rozu::host
