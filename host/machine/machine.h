// The emulated PC-9801: memory with its boot contents, interrupt services, the far-call table,
// the keyboard queue, the program's near heap and the C runtime's text streams.
//
// Host parts (services, the input method, fronts) install themselves on a Machine; the program
// reaches it only through MachinePort.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/machine/front.h"
#include "host/machine/keyboard.h"
#include "host/machine/memory.h"
#include "host/machine/port.h"
#include "host/machine/sjis_variants.h"

namespace rozu::host {

class DosStreams;

// How a machine is built.
struct MachineConfig {
  bool high_resolution = false;  // 0000:053C bit 7 clear, VRAM at E000/E200
  bool fkey_line_shown = true;   // 0060:0111 at boot
  bool twenty_lines = false;     // normal resolution with the 20-line mode (0060:0113 = 0)
  bool utf8_files = false;       // files are UTF-8 outside, Shift_JIS inside
  // UTF-8 files: the form each code of kAmbiguousCodes is written in (the input's, from its check).
  SjisVariants sjis_variants{};
  // A file opened for appending keeps the encoding its own bytes tell (classify_text), where they
  // tell one (without --encoding).
  bool appends_keep_file_encoding = false;
  ConsoleStyle console_style = ConsoleStyle::kProgramBytes;
  std::string console_charset = "UTF-8";  // kUser: the locale's character set
  // At most this many steps (service calls: interrupts and far calls) in the machine's life, so
  // that a run ends whatever the program does; the step past it throws StepLimitReached, which
  // unwinds the program as a host error. 0: no limit (the program's own runs).
  uint64_t step_limit = 0;
};

// Thrown by the step after MachineConfig::step_limit.
struct StepLimitReached : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the BIOS display calls leave for a front to show: set by INT 18h, read by the fronts.
struct DisplayState {
  int lines = 25;             // rows of the text mode (INT 18h AH=0Ah)
  bool cursor_shown = false;  // INT 18h AH=11h / 12h
  bool cursor_blinks = true;  // INT 18h AH=10h AL=0
  uint16_t cursor_cell = 0;   // row * 80 + column, from INT 18h AH=13h
  bool beeper_on = false;     // INT 18h AH=17h / 18h
};

class Machine : public MachinePort {
 public:
  using Service = std::function<void(Machine&, Regs&)>;

  // Builds the machine with its boot contents and the standard services (INT 18h, INT 21h,
  // INT DCh). Standard output and error go to the process's own streams until set_console.
  explicit Machine(const MachineConfig& config = {});
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Keyboard& keyboard() { return keyboard_; }
  DisplayState& display() { return display_; }
  const DisplayState& display() const { return display_; }
  // Segments of the character and attribute planes the display shows.
  uint16_t text_chars_segment() const;
  uint16_t text_attrs_segment() const;

  // The service behind INT `vector` (replacing any before it); an empty function removes it.
  void set_service(uint8_t vector, Service service);
  bool has_service(uint8_t vector) const;
  // Writes the far pointer of interrupt vector `vector` into the vector table.
  void set_vector(uint8_t vector, uint16_t segment, uint16_t offset);
  uint16_t vector_segment(uint8_t vector) const;
  uint16_t vector_offset(uint8_t vector) const;

  // The handler of far address segment:offset in the far-call table.
  void set_far_handler(uint16_t segment, uint16_t offset, Service handler);
  void remove_far_handler(uint16_t segment, uint16_t offset);

  // The front supplies key strokes; null means none (every wait for a key ends the program).
  void set_front(Front* front) { front_ = front; }
  Front* front() const { return front_; }
  // Where the program's standard output and error go while they lead to the process's streams.
  void set_console(ConsoleSink* sink);
  ConsoleSink& console();

  DosStreams& streams() { return *streams_; }

  // Ends the program (status 3) with the front's message when no key will come.
  [[noreturn]] void keys_exhausted(KeyWait why);

  // --- MachinePort
  uint8_t peek(uint16_t segment, uint16_t offset) const override;
  void poke(uint16_t segment, uint16_t offset, uint8_t value) override;
  uint16_t peek_word(uint16_t segment, uint16_t offset) const override;
  void poke_word(uint16_t segment, uint16_t offset, uint16_t value) override;
  void read_block(uint16_t segment, uint16_t offset, void* dest, size_t n) const override;
  void write_block(uint16_t segment, uint16_t offset, const void* src, size_t n) override;
  uint16_t data_segment() const override;
  uint16_t near_alloc(uint16_t size) override;
  void near_free(uint16_t offset) override;
  void interrupt(uint8_t vector, Regs& regs) override;
  void far_call(uint16_t segment, uint16_t offset, Regs& regs) override;
  [[noreturn]] void terminate(int status) override;
  StreamId stream_open(const char* path, const char* mode) override;
  bool stream_reopen(StreamId stream, const char* path, const char* mode) override;
  ReadResult stream_read_line(StreamId stream, char* buf, int capacity) override;
  bool stream_write(StreamId stream, const char* bytes, size_t n) override;
  bool stream_flush(StreamId stream) override;
  bool stream_close(StreamId stream) override;
  bool stream_close_all() override;
  int stream_handle(StreamId stream) const override;
  int handle_dup(int handle) override;
  int handle_dup2(int handle, int target) override;
  int handle_close(int handle) override;
  bool full_path(const char* path, char* out, size_t capacity) override;
  void ignore_interrupt_signal() override;
  bool file_identity(const char* path, uint64_t* device, uint64_t* inode) const override;

 private:
  void boot();
  // Counts a step against config_.step_limit.
  void step();

  MachineConfig config_;
  Memory memory_;
  Keyboard keyboard_;
  DisplayState display_;
  std::map<uint8_t, Service> services_;
  std::map<uint32_t, Service> far_handlers_;
  std::map<uint16_t, uint16_t> near_blocks_;  // offset -> size
  Front* front_ = nullptr;
  ConsoleSink* console_ = nullptr;
  std::unique_ptr<ConsoleSink> process_console_;
  std::unique_ptr<DosStreams> streams_;
  uint64_t steps_ = 0;
};

}  // namespace rozu::host
