// The C runtime's buffered text streams and the MS-DOS handle table, over Linux files.
//
// Text mode: reading turns CR LF into LF and ends at a 0x1A byte; writing turns LF into CR LF when
// the first file opened for reading had CR LF after its first line, and leaves LF alone otherwise.
// Handles 1 and 2 start on the process's standard output and error (through the machine's
// ConsoleSink); "NUL" opens the null device; dup and dup2 copy handle-table entries.
//
// Opening for reading refuses a folder and a file whose first read fails, as MS-DOS refuses what
// is no file. Writing or appending to an existing regular file goes to a temporary file beside
// it ("FILE.rozu-PID.tmp", which later opens remove once PID no longer runs) that takes the
// file's place when the stream closes, so the old file stays whole until then, and stays when a
// transfer of the stream failed.
//
// With MachineConfig::utf8_files the files are UTF-8 and the program still sees Shift_JIS: the
// streams transcode at the file boundary (details in the source). With
// MachineConfig::appends_keep_file_encoding a file opened for appending is in the encoding its
// own bytes tell (classify_text), and in the run's when they are plain ASCII. The codes that
// CP932 and JIS X 0213 read differently (kAmbiguousCodes) are written in the forms of
// MachineConfig::sjis_variants, and a UTF-8 file appended to keeps its own where those name none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/machine/port.h"

namespace rozu::host {

class Machine;

// How far the program has read its input: the first file it opened for reading.
struct InputProgress {
  bool opened = false;      // the input has been opened
  bool size_known = false;  // it is a regular file, of `size` bytes
  uint64_t size = 0;
  uint64_t bytes = 0;  // bytes of the file taken in (as stored: CR LF counts two)
  long lines = 0;      // line ends taken in
};

// Sees what the program writes to its output file, the first file it opens for writing or
// appending (its own bytes: Shift_JIS, LF line ends, before any transcoding), and each line it
// reads of its input.
class OutputWatch {
 public:
  virtual ~OutputWatch() = default;
  // The output file, opened as `path`; `utf8`: it is written as UTF-8.
  virtual void output_opened(const std::string& path, bool utf8) = 0;
  virtual void output_written(std::string_view sjis) = 0;
  virtual void input_read() = 0;
};

class DosStreams {
 public:
  explicit DosStreams(Machine& machine);
  ~DosStreams();
  DosStreams(const DosStreams&) = delete;
  DosStreams& operator=(const DosStreams&) = delete;

  StreamId open(const char* path, const char* mode);
  bool reopen(StreamId stream, const char* path, const char* mode);
  ReadResult read_line(StreamId stream, char* buf, int capacity);
  bool write(StreamId stream, const char* bytes, size_t n);
  bool flush(StreamId stream);
  bool close(StreamId stream);
  bool close_all();
  int handle_of(StreamId stream) const;
  int dup(int handle);
  int dup2(int handle, int target);
  int close_handle(int handle);
  // Flushes every stream (stdout and stderr included), as the runtime does at program exit.
  bool flush_all();
  // Empty, or (without "rozu: ") why a line of a UTF-8 file has no Shift_JIS form, when that
  // ended the program with status 1 ("FILE: line L, column C: ..."); said by whoever started it.
  const std::string& fault_message() const;
  // Empty, or (without "rozu: ") why a read of the input failed: "FILE: reason".
  const std::string& read_failure() const;
  // The name the program gave at its last successful open. (The program asks about an existing
  // output file right after it has opened that file for reading to see whether it exists.)
  const std::string& last_opened() const;
  InputProgress input_progress() const;
  // Where the output file's writes are reported (none by default).
  void set_output_watch(OutputWatch* watch);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace rozu::host
