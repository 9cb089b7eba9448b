// The narrow machine interface: everything the program may reach of the emulated PC-9801.
//
// The program (src/) includes this header and no other from host/. It sees the machine as the
// original saw its platform: registers and interrupt calls, far calls, bytes of memory addressed
// as segment:offset, and the MS-DOS C runtime's buffered text streams and handles.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rozu::host {

// The 8086 register file as a service sees it on entry and leaves it on return.
struct Regs {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  bool carry = false;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};

// Thrown by MachinePort::terminate (INT 21h AH=4Ch) to unwind to whoever started the program.
// The program never catches it; the Linux entry and the tests do.
struct ProgramTerminated {
  int status;  // the exit status as MS-DOS sees it: 0 to 255 (-1 arrives as 255)
};

// Identifies a buffered text stream of the C runtime. 0, 1 and 2 are stdin, stdout, stderr.
using StreamId = int;
inline constexpr StreamId kStdin = 0;
inline constexpr StreamId kStdout = 1;
inline constexpr StreamId kStderr = 2;

// Result of a line read (fgets): a line, the end of the file, or a read error.
enum class ReadResult { kLine, kEndOfFile, kError };

class MachinePort {
 public:
  virtual ~MachinePort() = default;

  // --- Memory: 1 MiB + 64 KiB of bytes; linear address = segment * 16 + offset.
  virtual uint8_t peek(uint16_t segment, uint16_t offset) const = 0;
  virtual void poke(uint16_t segment, uint16_t offset, uint8_t value) = 0;
  virtual void read_block(uint16_t segment, uint16_t offset, void* dest, size_t n) const = 0;
  virtual void write_block(uint16_t segment, uint16_t offset, const void* src, size_t n) = 0;
  // A word, low byte first: the two bytes at offset and offset + 1.
  virtual uint16_t peek_word(uint16_t segment, uint16_t offset) const = 0;
  virtual void poke_word(uint16_t segment, uint16_t offset, uint16_t value) = 0;

  // The program's data segment (DS = ES at start). Data that services must see by address
  // (parameter blocks, buffers passed in DS:DX, ES:DI ...) lives there.
  virtual uint16_t data_segment() const = 0;
  // malloc/free on the program's near heap inside the data segment: the offset of a block of
  // `size` bytes, or 0 when there is no room.
  virtual uint16_t near_alloc(uint16_t size) = 0;
  virtual void near_free(uint16_t offset) = 0;

  // --- Control transfer.
  // INT n with the registers of the call; returns with the registers the service left.
  virtual void interrupt(uint8_t vector, Regs& regs) = 0;
  // CALL FAR segment:offset. Calling an address without a handler is a host error.
  virtual void far_call(uint16_t segment, uint16_t offset, Regs& regs) = 0;
  // INT 21h AH=4Ch: flushes and closes every stream and ends the program with `status`.
  [[noreturn]] virtual void terminate(int status) = 0;

  // --- The C runtime's buffered streams (text mode only, as the program uses them).
  // fopen with "rt", "wt", "at" (or "r", "w", "a"); -1 when the open fails.
  virtual StreamId stream_open(const char* path, const char* mode) = 0;
  // freopen: the stream keeps its id; false when the reopen failed.
  virtual bool stream_reopen(StreamId stream, const char* path, const char* mode) = 0;
  // fgets into buf of `capacity` bytes (at most capacity - 1 bytes and a zero; the line feed kept).
  virtual ReadResult stream_read_line(StreamId stream, char* buf, int capacity) = 0;
  // fwrite of n bytes; false when the write failed.
  virtual bool stream_write(StreamId stream, const char* bytes, size_t n) = 0;
  // fflush; false when writing out the buffer failed.
  virtual bool stream_flush(StreamId stream) = 0;
  // fclose; false when the final flush failed.
  virtual bool stream_close(StreamId stream) = 0;
  // fcloseall: closes every stream but stdin, stdout and stderr; false when a flush failed.
  virtual bool stream_close_all() = 0;
  // fileno.
  virtual int stream_handle(StreamId stream) const = 0;

  // --- Handles (INT 21h AH=45h and 46h, AH=3Eh).
  virtual int handle_dup(int handle) = 0;               // new handle, or -1
  virtual int handle_dup2(int handle, int target) = 0;  // 0, or -1
  virtual int handle_close(int handle) = 0;             // 0, or -1

  // --- The rest of the runtime the program relies on.
  // _fullpath: the absolute form of `path` into out (capacity bytes); false when it cannot be
  // made absolute or does not fit.
  virtual bool full_path(const char* path, char* out, size_t capacity) = 0;
  // signal(SIGINT, SIG_IGN).
  virtual void ignore_interrupt_signal() = 0;
  // Identity of an existing file (device and inode), for telling two names of one file apart;
  // false when the file does not exist.
  virtual bool file_identity(const char* path, uint64_t* device, uint64_t* inode) const = 0;
};

}  // namespace rozu::host
