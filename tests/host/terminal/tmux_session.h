// A program in a real terminal for the terminal tests: one tmux server of its own (its own
// socket), one pane of a given size running a shell command, keys sent with send-keys and the
// screen read back with capture-pane, polled until it shows what a test waits for or a generous
// deadline passes (the tests must hold on a slow, busy machine).
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace rozu::host::testing {

// Runs `command` through the shell; its standard output, and its exit status in *status.
std::string run_shell(const std::string& command, int* status = nullptr);

bool have_tmux();

// `text` quoted for the shell, in single quotes.
std::string shell_quoted(const std::string& text);

class TmuxSession {
 public:
  // Starts `command` (a shell command line) in a detached session of columns x rows. When it
  // ends, the pane shows "EXIT=<status>" and stays open, so its last screen can be read.
  explicit TmuxSession(const std::string& command, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The pane's screen, one line per row, trailing blanks cut.
  std::string screen();
  // send-keys with `keys` as its arguments (tmux key names, quoted for the shell as needed).
  void send(const std::string& keys);
  // send-keys -l: `text` typed character by character.
  void type(const std::string& text);
  void resize(int columns, int rows);

  // Polls the screen until `done` holds for it (wait_for: until it contains `text`); false once
  // the deadline has passed. last() is the screen seen last.
  bool wait_until(const std::function<bool(const std::string&)>& done);
  bool wait_for(const std::string& text);
  const std::string& last() const { return last_; }

  static constexpr std::chrono::seconds kDeadline{30};

 private:
  std::string tmux() const;

  std::string socket_;
  std::string last_;
};

}  // namespace rozu::host::testing
