/*
 * Carries each program request to the part that answers it. Memory calls go straight to the memory
 * object, while interrupts and far calls are counted, give the front a tick, and then run the
 * handler found in one of two maps. Stream and handle calls pass to the stream object, whose
 * console can be swapped during the run. Ending the program flushes the streams and throws, so
 * control unwinds through the caller instead of returning.
 */
#include "host/machine/machine.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/machine/dos_streams.h"
#include "host/machine/key_settings.h"
#include "host/machine/layout.h"
#include "host/machine/process_console.h"
#include "host/machine/services.h"

namespace rozu::host {

namespace {

// Keys on the pair, not on the linear address: 1000:0010 and 1001:0000 name the same byte but give
// 0x10000010 and 0x10010000, so a handler is found only through the exact pair it was installed
// under.
uint32_t far_key(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 16) | offset;
}

// The near heap spans the upper half of the data segment; the lower half is the program's
// static data.
constexpr uint16_t kHeapStart = 0x8000;
// Exclusive end, held in 32 bits because 0x10000 does not fit an offset.
constexpr uint32_t kHeapEnd = 0x10000;

}  // namespace

// console_ is declared before process_console_, so it can only be pointed there in the body, once
// that object exists.
Machine::Machine(const MachineConfig& config)
    : config_(config),
      process_console_(
          std::make_unique<ProcessConsole>(config.console_style, config.console_charset)),
      streams_(std::make_unique<DosStreams>(*this)) {
  console_ = process_console_.get();
  boot();
  install_standard_services(*this);
}

// Defined here because the header only forward-declares DosStreams, and the unique_ptr needs the
// complete type to delete it.
Machine::~Machine() = default;

void Machine::boot() {
  using namespace layout;
  memory_.set_byte(kBiosSegment, kBiosAh2aGate, 0x00);
  memory_.set_byte(kBiosSegment, kBiosShiftState, 0x00);
  memory_.set_byte(kBiosSegment, kBiosResolution, config_.high_resolution ? 0x00 : 0x80);
  // A 25-line screen (31 in high resolution when 0113 says so) whose function-key line is shown.
  uint8_t line_mode = config_.twenty_lines ? 0 : 1;
  uint8_t lines = config_.high_resolution ? (line_mode ? 31 : 25) : (line_mode ? 25 : 20);
  memory_.set_byte(kDosSegment, kDosCursorRow, 0);
  memory_.set_byte(kDosSegment, kDosCursorColumn, 0);
  memory_.set_byte(kDosSegment, kDosFkeyShown, config_.fkey_line_shown ? 1 : 0);
  // Row numbers count from 0: 25 lines end scrolling at row 24, or at 23 when the function-key
  // line takes the bottom row.
  memory_.set_byte(kDosSegment, kDosScrollEnd,
                   static_cast<uint8_t>(config_.fkey_line_shown ? lines - 2 : lines - 1));
  memory_.set_byte(kDosSegment, kDosLineMode, line_mode);
  // Cleared text screens: blanks, attribute "white, shown".
  for (uint16_t cell = 0; cell < 80 * 31; ++cell) {
    // A cell is one word in each plane. The last one, 2479, lies at offset 4958, well inside the
    // 8192 bytes between the character and attribute segments.
    uint16_t off = static_cast<uint16_t>(cell * 2);
    memory_.set_word(kTextChars, off, 0x0020);
    memory_.set_word(kTextAttrs, off, 0x00E1);
    memory_.set_word(kTextCharsHigh, off, 0x0020);
    memory_.set_word(kTextAttrsHigh, off, 0x00E1);
  }
  install_factory_key_settings(memory_);
}

uint16_t Machine::text_chars_segment() const {
  return config_.high_resolution ? layout::kTextCharsHigh : layout::kTextChars;
}

uint16_t Machine::text_attrs_segment() const {
  return config_.high_resolution ? layout::kTextAttrsHigh : layout::kTextAttrs;
}

// Empty functions are erased, not stored, so has_service can simply count entries and interrupt
// can call what it finds without testing it.
void Machine::set_service(uint8_t vector, Service service) {
  if (service) {
    services_[vector] = std::move(service);
  } else {
    services_.erase(vector);
  }
}

bool Machine::has_service(uint8_t vector) const { return services_.count(vector) != 0; }

// Four bytes per vector, offset word first: vector 0x18 has its offset at 0x60 and its segment at
// 0x62. This changes memory only; interrupt() dispatches through services_ and does not read the
// table.
void Machine::set_vector(uint8_t vector, uint16_t segment, uint16_t offset) {
  memory_.set_word(layout::kVectorSegment, static_cast<uint16_t>(vector * 4), offset);
  memory_.set_word(layout::kVectorSegment, static_cast<uint16_t>(vector * 4 + 2), segment);
}

uint16_t Machine::vector_segment(uint8_t vector) const {
  return memory_.word(layout::kVectorSegment, static_cast<uint16_t>(vector * 4 + 2));
}

uint16_t Machine::vector_offset(uint8_t vector) const {
  return memory_.word(layout::kVectorSegment, static_cast<uint16_t>(vector * 4));
}

void Machine::set_far_handler(uint16_t segment, uint16_t offset, Service handler) {
  far_handlers_[far_key(segment, offset)] = std::move(handler);
}

void Machine::remove_far_handler(uint16_t segment, uint16_t offset) {
  far_handlers_.erase(far_key(segment, offset));
}

// The sink is not owned and must stay alive while it is set; null goes back to the process
// console.
void Machine::set_console(ConsoleSink* sink) {
  console_ = sink != nullptr ? sink : process_console_.get();
}

ConsoleSink& Machine::console() { return *console_; }

void Machine::keys_exhausted(KeyWait why) {
  std::string message =
      front_ != nullptr ? front_->keys_exhausted_message(why) : "rozu: no keyboard is connected";
  message += "\n";
  // Buffered program output has to go out first, or the message would appear ahead of it.
  streams_->flush_all();
  console_->write(2, message.data(), message.size());
  Machine::terminate(3);
}

uint8_t Machine::peek(uint16_t segment, uint16_t offset) const {
  return memory_.byte(segment, offset);
}

void Machine::poke(uint16_t segment, uint16_t offset, uint8_t value) {
  memory_.set_byte(segment, offset, value);
}

// The second byte's offset wraps within the segment: at 0xFFFF the high byte comes from offset 0,
// whereas Memory::word would read the next linear byte.
uint16_t Machine::peek_word(uint16_t segment, uint16_t offset) const {
  return static_cast<uint16_t>(memory_.byte(segment, offset) |
                               (memory_.byte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void Machine::poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  memory_.set_byte(segment, offset, static_cast<uint8_t>(value));
  memory_.set_byte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void Machine::read_block(uint16_t segment, uint16_t offset, void* dest, size_t n) const {
  memory_.read(segment, offset, dest, n);
}

void Machine::write_block(uint16_t segment, uint16_t offset, const void* src, size_t n) {
  memory_.write(segment, offset, src, n);
}

uint16_t Machine::data_segment() const { return layout::kProgramDataSegment; }

// First fit: the map is sorted by offset, and `at` is the end of the block before the gap being
// tried. With blocks 8000-800F and 8020-8027, a request for 16 bytes gets 8010.
uint16_t Machine::near_alloc(uint16_t size) {
  // A block of length 0 would share its offset, and so its map key, with the next allocation.
  if (size == 0) size = 1;
  uint32_t at = kHeapStart;
  for (const auto& [offset, length] : near_blocks_) {
    if (at + size <= offset) break;
    at = static_cast<uint32_t>(offset) + length;
  }
  // The sum is 32-bit and cannot wrap. Returning 0 is unambiguous, as blocks start at 0x8000 or
  // above.
  if (at + size > kHeapEnd) return 0;
  near_blocks_[static_cast<uint16_t>(at)] = size;
  return static_cast<uint16_t>(at);
}

void Machine::near_free(uint16_t offset) { near_blocks_.erase(offset); }

void Machine::step() {
  // With a limit of 3, three calls pass and the fourth throws before its handler runs.
  if (config_.step_limit != 0 && ++steps_ > config_.step_limit) {
    throw StepLimitReached("the machine reached its step limit of " +
                           std::to_string(config_.step_limit) + " service calls");
  }
}

void Machine::interrupt(uint8_t vector, Regs& regs) {
  step();
  if (front_ != nullptr) front_->tick(*this);
  // Looked up after the tick, so a service changed during the tick already applies to this call.
  auto it = services_.find(vector);
  if (it == services_.end()) {
    // An interrupt nobody serves returns with the registers unchanged, as an IRET stub would.
    return;
  }
  it->second(*this, regs);
}

void Machine::far_call(uint16_t segment, uint16_t offset, Regs& regs) {
  step();
  if (front_ != nullptr) front_->tick(*this);
  auto it = far_handlers_.find(far_key(segment, offset));
  if (it == far_handlers_.end()) {
    std::fprintf(stderr, "rozu: host error: far call to %04X:%04X, where nothing is installed\n",
                 segment, offset);
    std::abort();
  }
  it->second(*this, regs);
}

void Machine::terminate(int status) {
  // close_all leaves the three standard streams open, so flush_all must still write out what they
  // hold.
  streams_->close_all();
  streams_->flush_all();
  throw ProgramTerminated{status & 0xFF};
}

StreamId Machine::stream_open(const char* path, const char* mode) {
  return streams_->open(path, mode);
}
bool Machine::stream_reopen(StreamId stream, const char* path, const char* mode) {
  return streams_->reopen(stream, path, mode);
}
ReadResult Machine::stream_read_line(StreamId stream, char* buf, int capacity) {
  return streams_->read_line(stream, buf, capacity);
}
bool Machine::stream_write(StreamId stream, const char* bytes, size_t n) {
  return streams_->write(stream, bytes, n);
}
bool Machine::stream_flush(StreamId stream) { return streams_->flush(stream); }
bool Machine::stream_close(StreamId stream) { return streams_->close(stream); }
bool Machine::stream_close_all() { return streams_->close_all(); }
int Machine::stream_handle(StreamId stream) const { return streams_->handle_of(stream); }
int Machine::handle_dup(int handle) { return streams_->dup(handle); }
int Machine::handle_dup2(int handle, int target) { return streams_->dup2(handle, target); }
int Machine::handle_close(int handle) { return streams_->close_handle(handle); }

bool Machine::full_path(const char* path, char* out, size_t capacity) {
  if (path == nullptr || *path == '\0') return false;
  std::string result;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    result.append(cwd);
  }
  // Resolve "." and ".." lexically, as _fullpath does; links are left as they are.
  std::string rest = path;
  size_t pos = 0;
  // `<=` lets a path ending in '/' yield one last empty part, which is skipped. From /home/a,
  // "../b/./c" goes through /home and /home/b to /home/b/c.
  while (pos <= rest.size()) {
    size_t next = rest.find('/', pos);
    if (next == std::string::npos) next = rest.size();
    std::string part = rest.substr(pos, next - pos);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      size_t slash = result.rfind('/');
      // With nothing left to remove, ".." stays at the root.
      result.erase(slash == std::string::npos ? 0 : slash);
    } else {
      result += '/';
      result += part;
    }
    pos = next + 1;
  }
  if (result.empty()) result.push_back('/');  // (not "= \"/\"", which trips -Wrestrict)
  // The extra byte is the terminating zero; on failure `out` is left untouched.
  if (result.size() + 1 > capacity) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

void Machine::ignore_interrupt_signal() {
  // A handler the host set for the run stays: it ends the run the program's own way.
  struct sigaction current {};
  // Passing a null action only queries. A signal already ignored also returns here, needing no
  // change.
  if (::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler != SIG_DFL) return;
  std::signal(SIGINT, SIG_IGN);
}

bool Machine::file_identity(const char* path, uint64_t* device, uint64_t* inode) const {
  struct stat st {};
  // stat follows symbolic links, so a link and its target report the same identity.
  if (::stat(path, &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

}  // namespace rozu::host
