// Test support for the ATOK8 link and the entry: a test machine with the program's modules reset,
// a small stand-in for the resident ATOK8 that records its calls, and a capture of the standard
// streams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "src/atok/atok_interface.h"
#include "src/atok/atok_modes.h"
#include "src/atok/ems_patch.h"
#include "src/atok/key_code_table.h"
#include "src/console/platform.h"
#include "src/driver/main.h"
#include "src/driver/options.h"

namespace rozu::testing {

// One call to ATOK8's entry, as the block at ES:BX held it on entry.
struct AtokCall {
  uint16_t code;
  uint16_t value;
  uint16_t key_code;
  uint16_t key_extra;
};

// A resident ATOK8 of the simplest kind: "ATOK8" at the vector's offset + 0x50, an entry at
// offset + 0x20 that logs each call and answers reads of settings and key calls.
class FakeAtok {
 public:
  FakeAtok(host::Machine& m, uint8_t vector, uint16_t segment = 0x0800, uint16_t offset = 0x0100)
      : segment_(segment), offset_(offset) {
    m.set_vector(vector, segment, offset);
    m.write_block(segment, static_cast<uint16_t>(offset + 0x50), "ATOK8", 5);
    m.set_far_handler(segment, static_cast<uint16_t>(offset + 0x20),
                      [this](host::Machine& machine, host::Regs& r) { answer(machine, r); });
  }

  uint16_t entry_segment() const { return segment_; }
  uint16_t entry_offset() const { return static_cast<uint16_t>(offset_ + 0x20); }

  std::vector<AtokCall> calls;
  std::vector<host::Regs> regs;           // registers of each call
  std::map<uint16_t, uint16_t> settings;  // what a read (value 0xFFFF) of a code gives
  uint16_t context_word = 0x5A5A;         // written into the context block by 0x400
  uint16_t key_status = ATOK_PASSED;      // value after 0x150
  uint16_t key_passed_back = 0x1C0D;      // key_extra after 0x150

 private:
  void answer(host::Machine& m, host::Regs& r) {
    uint16_t ds = r.es;
    calls.push_back({r.ax, m.peek_word(ds, r.bx), m.peek_word(ds, static_cast<uint16_t>(r.bx + 2)),
                     m.peek_word(ds, static_cast<uint16_t>(r.bx + 4))});
    regs.push_back(r);
    if (r.ax == ATOK_OPEN) {
      m.poke_word(ds, r.bx, context_word);
    } else if (r.ax == ATOK_KEY) {
      m.poke_word(ds, r.bx, key_status);
      m.poke_word(ds, static_cast<uint16_t>(r.bx + 4), key_passed_back);
    } else if (m.peek_word(ds, r.bx) == 0xFFFF && settings.count(r.ax) != 0) {
      m.poke_word(ds, r.bx, settings[r.ax]);
    }
  }

  uint16_t segment_;
  uint16_t offset_;
};

// Keeps what the program writes to its standard output (1) and standard error (2).
struct CapturedConsole : host::ConsoleSink {
  std::string out[3];
  void write(int fd, const char* bytes, size_t n) override { out[fd].append(bytes, n); }
};

// A fresh machine attached to the program, every module of the program reset.
struct ProgramMachine {
  ProgramMachine() {
    attach_machine(&machine);
    machine.set_console(&console);
    reset_key_code_table();
    reset_atok_interface();
    reset_atok_modes();
    reset_ems_patch();
    reset_options();
    reset_driver_state();
  }
  ~ProgramMachine() { attach_machine(nullptr); }

  host::Machine machine;
  CapturedConsole console;
};

}  // namespace rozu::testing
