/*
 * Lets a batch run end in order after a signal and sends its output where the outcome calls for.
 * The handler only stores the signal number; the next shift-state refresh turns it into a held
 * key, and the exit status is later derived from the same variable. Meanwhile, bytes for
 * descriptor 1 collect in memory until release picks their stream.
 */
#include "app/batch_run.h"

#include <signal.h>

#include <csignal>

#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {
namespace {

constexpr uint8_t kShiftBit = 0x01;
constexpr int kCaught[] = {SIGINT, SIGTERM};

// The signal handler's only way to the run.
volatile std::sig_atomic_t received_signal = 0;

extern "C" void on_signal(int signal) {
  if (received_signal != 0) {
    // A second signal: the process ends as it would have without the handler.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
    // The signal stays blocked while its own handler runs, so the raised one takes effect on
    // return.
    return;
  }
  received_signal = signal;
}

}  // namespace

InterruptAbort::InterruptAbort(Front& inner) : FrontLayer(inner) {
  // Cleared before the handler goes in; a leftover value would make the first signal count as the
  // second.
  received_signal = 0;
  struct sigaction catching {};
  catching.sa_handler = on_signal;
  ::sigemptyset(&catching.sa_mask);
  catching.sa_flags = SA_RESTART;
  for (size_t i = 0; i < before_.size(); ++i) {
    ::sigaction(kCaught[i], nullptr, &before_[i]);
    // A signal the run was started to ignore (a background job of a shell) stays ignored.
    if (before_[i].sa_handler != SIG_IGN) ::sigaction(kCaught[i], &catching, nullptr);
  }
}

InterruptAbort::~InterruptAbort() {
  for (size_t i = 0; i < before_.size(); ++i) ::sigaction(kCaught[i], &before_[i], nullptr);
}

void InterruptAbort::refresh_shift(Machine& machine) {
  // The inner front goes first, so its update cannot overwrite the bit set below.
  inner_.refresh_shift(machine);
  if (received_signal == 0) return;
  Memory& memory = machine.memory();
  memory.set_byte(
      layout::kBiosSegment, layout::kBiosShiftState,
      static_cast<uint8_t>(memory.byte(layout::kBiosSegment, layout::kBiosShiftState) | kShiftBit));
}

int InterruptAbort::received() { return received_signal; }

int InterruptAbort::exit_status(int status) {
  // SIGINT is 2, so status 0 becomes 130; a status of 1 stays 1.
  return received_signal != 0 && status == 0 ? 128 + received_signal : status;
}

HeldStdout::HeldStdout(Machine& machine) : machine_(machine), below_(&machine.console()) {
  machine_.set_console(this);
}

HeldStdout::~HeldStdout() { release(false); }

void HeldStdout::write(int fd, const char* bytes, size_t n) {
  if (fd == 1 && !released_) {
    held_.append(bytes, n);
    return;
  }
  below_->write(fd, bytes, n);
}

void HeldStdout::release(bool failed) {
  if (released_) return;
  // Makes the destructor's later call do nothing.
  released_ = true;
  if (!held_.empty()) below_->write(failed ? 2 : 1, held_.data(), held_.size());
  held_.clear();
  machine_.set_console(below_);
}

}  // namespace rozu::host
