// What connects the machine to the world: where key strokes come from and where the program's
// standard streams go while the machine runs. The terminal front and the script front implement it.
#pragma once

#include <cstddef>
#include <string>

namespace rozu::host {

class Machine;

// What the program was doing when it asked for a key.
enum class KeyWait {
  kBiosRead,     // INT 18h AH=00h: a key code (dialogue, existing-file prompt)
  kConsoleRead,  // INT 21h AH=07h: a console byte, waiting (second byte of a character)
  kConsolePoll,  // INT 21h AH=06h DL=FFh: console bytes polled in a loop (line editor)
};

class Front {
 public:
  virtual ~Front() = default;

  // The keyboard queue is empty and the program waits for a key: push at least one key event
  // into machine.keyboard() and return true, or return false when no key will ever come.
  virtual bool wait_for_key(Machine& machine, KeyWait why) = 0;

  // The program polls for a key without waiting (console poll): push what has arrived, if
  // anything; a front may wait a few milliseconds here so that polling loops do not spin.
  // Returns false when no key will ever come.
  virtual bool poll_keys(Machine& machine) = 0;

  // The shift state (0000:053A) is about to be read: bring it up to date.
  virtual void refresh_shift(Machine& machine) = 0;

  // Called at every service call; a front may redraw the screen here during long stretches
  // without a wait for a key.
  virtual void tick(Machine& /*machine*/) {}

  // The beeper was switched on or off (INT 18h AH=17h/18h).
  virtual void beeper(Machine& /*machine*/, bool /*on*/) {}

  // Said on standard error before the program is ended with status 3 when wait_for_key or
  // poll_keys returned false. One line, without its line feed.
  virtual std::string keys_exhausted_message(KeyWait why) const = 0;
};

// How the program's standard output and error reach the process's own streams (ProcessConsole).
enum class ConsoleStyle {
  kProgramBytes,  // byte for byte as the program wrote them (--keys, and machines built in tests)
  kUser,          // as a Linux tool's: in the locale's character set, without the PC-9801's own
                  // escape sequences, other escape sequences only where the stream is a terminal
};

// Where the bytes the program writes to its standard output and standard error (when they still
// lead to the process's own streams) end up.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // fd is 1 or 2; bytes are the program's, Shift_JIS and escape sequences as written.
  virtual void write(int fd, const char* bytes, size_t n) = 0;
};

}  // namespace rozu::host
