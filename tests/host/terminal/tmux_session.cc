/*
 * Runs each test program inside a private tmux server and drives it through shell commands. The
 * constructor starts the server, and the destructor kills it along with whatever still runs in the
 * pane. Sending keys, resizing and capturing the screen are each one run of the tmux client, which
 * finds the server by the socket name. Waiting captures the screen again and again and keeps the
 * latest capture for failure messages.
 */
#include "tests/host/terminal/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace rozu::host::testing {

std::string run_shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int s = pclose(pipe);
  // A command ended by a signal has no exit status and gives -1.
  if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so close them, add an escaped quote and
      // open them again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
  static int serial = 0;
  // The process id keeps parallel test runs apart, the serial number the sessions within one run.
  socket_ = "rozu-terminal-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  // Quoted below, so that $? is expanded by the pane's shell and not by the one starting tmux.
  std::string inner = command + "; echo EXIT=$?; sleep 600";
  run_shell(tmux() + " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
            std::to_string(rows) + " " + shell_quoted(inner));
}

TmuxSession::~TmuxSession() { run_shell(tmux() + " kill-server 2>/dev/null"); }

std::string TmuxSession::screen() { return run_shell(tmux() + " capture-pane -p"); }

void TmuxSession::send(const std::string& keys) { run_shell(tmux() + " send-keys " + keys); }

void TmuxSession::type(const std::string& text) {
  run_shell(tmux() + " send-keys -l " + shell_quoted(text));
}

void TmuxSession::resize(int columns, int rows) {
  run_shell(tmux() + " resize-window -x " + std::to_string(columns) + " -y " +
            std::to_string(rows));
}

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& done) {
  auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    last_ = screen();
    if (done(last_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::wait_for(const std::string& text) {
  return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; });
}

std::string TmuxSession::tmux() const { return "tmux -L " + socket_; }

}  // namespace rozu::host::testing
