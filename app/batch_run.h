// What a --batch run adds around the program: Ctrl-C and SIGTERM end it as the user's own abort
// does, and the closing messages of a failed run reach standard error.
#pragma once

#include <signal.h>

#include <array>
#include <string>

#include "host/machine/front.h"
#include "host/script/front_layers.h"

namespace rozu::host {

class Machine;

// While it lives, SIGINT and SIGTERM are caught: the first one received makes every later read
// of the shift state see SHIFT held, which ends a run of automatic commit as the user's abort
// does (the output keeps the finished lines, the report line says where it stopped); a second
// signal ends the process at once, as the signal would have done. A signal that was ignored when
// the run started stays ignored; the dispositions from before come back at destruction. One at a
// time.
class InterruptAbort : public FrontLayer {
 public:
  explicit InterruptAbort(Front& inner);
  ~InterruptAbort() override;
  InterruptAbort(const InterruptAbort&) = delete;
  InterruptAbort& operator=(const InterruptAbort&) = delete;

  void refresh_shift(Machine& machine) override;
  // The signal received, or 0.
  static int received();
  // The exit status of a run that the program ended with `status`: 128 + the signal when one
  // ended an otherwise successful run, `status` otherwise.
  static int exit_status(int status);

 private:
  std::array<struct sigaction, 2> before_;  // of SIGINT and SIGTERM
};

// Holds what the program writes to its standard output while it stands in the machine's console
// (from construction), and passes its standard error on. release() writes the held bytes out:
// to standard output after a run that succeeded, to standard error after one that failed (its
// closing messages are then diagnostics: an output file that cannot be opened or written).
class HeldStdout : public ConsoleSink {
 public:
  explicit HeldStdout(Machine& machine);
  ~HeldStdout() override;
  HeldStdout(const HeldStdout&) = delete;
  HeldStdout& operator=(const HeldStdout&) = delete;

  void write(int fd, const char* bytes, size_t n) override;
  // Writes out what was held and gives the machine its console back; `failed`: to stderr.
  void release(bool failed);

 private:
  Machine& machine_;
  ConsoleSink* below_;
  std::string held_;
  bool released_ = false;
};

}  // namespace rozu::host
