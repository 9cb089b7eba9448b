/*
 * Builds the machine the console tests run on and reads back what the console did to it. The two
 * interrupt handlers log the registers before they act on them, so the queries see each call as it
 * was made.
 */
#include "tests/console/console_fixture.h"

#include "host/machine/services.h"

namespace rozu {

void ConsoleTest::boot(const host::MachineConfig& config) {
  // Detached first, because the assignment below destroys the old machine.
  attach_machine(nullptr);
  machine_ = std::make_unique<host::Machine>(config);
  int18_.clear();
  int21_.clear();
  streams_ = CapturedStreams{};
  machine_->set_console(&streams_);
  machine_->set_service(0x18, [this](host::Machine& machine, host::Regs& r) {
    int18_.push_back(r);
    if (r.ah() == 0x00 || r.ah() == 0x02) {
      host::bios_int18(machine, r);
    } else if (r.ah() == 0x03) {
      machine.keyboard().clear();
    }
  });
  machine_->set_service(0x21, [this](host::Machine& machine, host::Regs& r) {
    int21_.push_back(r);
    if (r.ah() == 0x07 || (r.ah() == 0x06 && r.dl() == 0xFF)) {
      // front() needs an entry, so an empty queue ends the program with status 3 first.
      if (console_bytes_.empty()) machine.terminate(3);
      r.ax = console_bytes_.front();
      console_bytes_.erase(console_bytes_.begin());
    }
  });
  attach_machine(machine_.get());
  reset_console();
}

std::vector<host::Regs> ConsoleTest::bios_calls(uint8_t ah) const {
  std::vector<host::Regs> calls;
  for (const host::Regs& r : int18_) {
    if (r.ah() == ah) calls.push_back(r);
  }
  return calls;
}

std::vector<int> ConsoleTest::bios_functions() const {
  std::vector<int> functions;
  for (const host::Regs& r : int18_) functions.push_back(r.ah());
  return functions;
}

std::string ConsoleTest::text(int y, int x1, int x2) const {
  std::string s;
  // Just the low byte of the cell word is kept, so this suits single-byte characters alone.
  for (int x = x1; x <= x2; ++x) s += static_cast<char>(ch(x, y) & 0xFF);
  return s;
}

void ConsoleTest::fill_rows_with_letters() {
  for (int y = 1; y <= line_count(); ++y) {
    // Row 3, for example, gets the letter 'c' with attribute 0x0103.
    set_current_attribute(static_cast<uint16_t>(0x0100 + y));
    for (int x = 1; x <= 80; ++x) put_cell(x, y, static_cast<uint16_t>('a' + y - 1));
  }
  // The same attribute that console_init() leaves.
  set_current_attribute(0x00E1);
}

}  // namespace rozu
