// Placeholder: only the standard output and error streams work; files come with the real layer.
#include "host/machine/dos_streams.h"

#include "host/machine/machine.h"

namespace rozu::host {

struct DosStreams::Impl {
  Machine& machine;
};

DosStreams::DosStreams(Machine& machine) : impl_(new Impl{machine}) {}
DosStreams::~DosStreams() { delete impl_; }

StreamId DosStreams::open(const char*, const char*) { return -1; }
bool DosStreams::reopen(StreamId, const char*, const char*) { return false; }
ReadResult DosStreams::read_line(StreamId, char*, int) { return ReadResult::kError; }
bool DosStreams::write(StreamId stream, const char* bytes, size_t n) {
  if (stream != kStdout && stream != kStderr) return false;
  impl_->machine.console().write(stream, bytes, n);
  return true;
}
bool DosStreams::flush(StreamId) { return true; }
bool DosStreams::close(StreamId) { return true; }
bool DosStreams::close_all() { return true; }
int DosStreams::handle_of(StreamId stream) const { return stream; }
int DosStreams::dup(int) { return -1; }
int DosStreams::dup2(int, int) { return -1; }
int DosStreams::close_handle(int) { return -1; }
bool DosStreams::flush_all() { return true; }

}  // namespace rozu::host
