// The C runtime's buffered text streams and the MS-DOS handle table over Linux file descriptors.
//
// Handle table: 20 entries, as MS-DOS gives a process. An entry is either one of the process's
// own standard streams (0, 1, 2; never closed at the Linux level) or an owned Linux descriptor
// (dup'ed for every handle-table copy, so each entry is closed on its own). A new handle is always
// the lowest free entry, which is what makes freopen(stdout) land on handle 1 again.
//
// Streams: a stream names a handle by number and looks it up at every transfer, so dup2 onto
// its handle redirects it. Writes to a handle that leads to the process's standard output or
// error go straight to the machine's ConsoleSink, byte for byte; writes to files are buffered
// (512 bytes) and reach the file at flush, close or when the buffer fills.
//
// UTF-8 files (MachineConfig::utf8_files): a stream opened on a path transcodes at the file
// boundary. Reading takes one whole line of the file (up to its LF, after the text-mode rules),
// turns it into Shift_JIS and hands it out in pieces that fit the caller's buffer and never cut a
// two-byte character in two; a line that Shift_JIS cannot hold ends the program with status 1
// and the reason in fault_message(), since nothing may be dropped or replaced. Writing keeps the
// program's Shift_JIS bytes (and the CR LF line ends) in the buffer and turns them into UTF-8 as
// they go to the file, each code of kAmbiguousCodes in the form MachineConfig::sjis_variants
// names (the input's). A file opened for appending without --encoding is looked at first: its
// bytes decide whether it is UTF-8 (classify_text), and a plain ASCII file takes the run's. A
// UTF-8 file appended to keeps the forms it uses where the input uses neither form of a code; where
// both use one, the input's wins and the file's earlier text is left as it is.
#include "host/machine/dos_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine/file_encoding.h"
#include "host/machine/machine.h"

namespace rozu::host {

namespace {

constexpr int kHandleCount = 20;
constexpr size_t kWriteBufferSize = 512;
constexpr size_t kReadChunk = 4096;
constexpr char kEndOfText = 0x1A;

struct HandleEntry {
  bool process = false;  // one of the process's own fds 0, 1, 2 (not owned)
  int fd = -1;
};

struct Stream {
  int handle = -1;
  bool reading = false;
  std::string out;       // written bytes not yet at the file
  std::vector<char> in;  // read bytes not yet delivered, from in_pos on
  size_t in_pos = 0;
  bool at_end = false;  // the file's end or its 0x1A byte was reached
  bool error = false;   // a transfer failed; flush and close report it
  bool utf8 = false;    // the file is UTF-8: transcoded at the file boundary
  // utf8 writing: the forms of kAmbiguousCodes it is written in
  SjisVariants variants;
  std::string name;  // the path it was opened with, for messages
  std::string line;  // utf8 reading: the current line in Shift_JIS, handed out from line_pos on
  size_t line_pos = 0;
  long lines_read = 0;  // utf8 reading: lines taken from the file so far
  bool input = false;   // the program's input: the first file opened for reading
  bool output = false;  // the program's output: the first file opened for writing
  // Writing beside the file it replaces (see open_beside): this stream's bytes go to
  // `temporary`, which is renamed over `target` when the stream closes; both empty otherwise.
  std::string target;
  std::string temporary;
};

enum class Access { kRead, kWrite, kAppend };

std::optional<Access> parse_mode(const char* mode) {
  if (mode == nullptr) return std::nullopt;
  std::string m = mode;
  if (m == "r" || m == "rt") return Access::kRead;
  if (m == "w" || m == "wt") return Access::kWrite;
  if (m == "a" || m == "at") return Access::kAppend;
  return std::nullopt;
}

// The file boundary. Bytes cross between the program and Linux files only in these two
// functions; the transcoding of UTF-8 files happens just before them (Impl::flush and
// Impl::read_utf8_line).
ssize_t read_file(int fd, char* buf, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool write_file(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The start of the regular file at `path`, as a look at an existing file needs it: its first
// megabyte, a character the cut split in two left out; nullopt when it is no regular file or
// cannot be opened.
std::optional<std::string> file_start(const char* path) {
  constexpr size_t kLook = 1 << 20;
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(kLook, '\0');
  size_t got = 0;
  for (ssize_t r = 0; got < kLook; got += static_cast<size_t>(r)) {
    r = read_file(fd, text.data() + got, kLook - got);
    if (r <= 0) break;
  }
  ::close(fd);
  text.resize(got);
  if (got == kLook) {
    size_t start = text.size();
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    while (start > 0 && text.size() - start < 4 && (byte(start - 1) & 0xC0) == 0x80) --start;
    if (start > 0 && byte(start - 1) >= 0xC0) text.resize(start - 1);
  }
  return text;
}

// Whether a file whose start is `text` is UTF-8 as its bytes tell (classify_text); nullopt when
// they are plain ASCII.
std::optional<bool> text_is_utf8(std::string_view text) {
  switch (classify_text(text)) {
    case TextKind::kUtf8:
      return true;
    case TextKind::kShiftJis:
      return false;
    case TextKind::kAscii:
      break;
  }
  return std::nullopt;
}

// True when the first line of the file at fd (read from its start, without moving the file
// position) ends with CR LF.
bool first_line_ends_crlf(int fd) {
  char buf[kReadChunk];
  char last = 0;
  off_t at = 0;
  for (;;) {
    ssize_t r = ::pread(fd, buf, sizeof buf, at);
    if (r <= 0) return false;
    for (ssize_t i = 0; i < r; ++i) {
      if (buf[i] == kEndOfText) return false;
      if (buf[i] == '\n') return last == '\r';
      last = buf[i];
    }
    at += r;
  }
}

// A file opened for reading must give its bytes: a folder is refused as MS-DOS refuses it, and
// so is a file whose first read fails (a pipe or a terminal, which cannot be read at an offset,
// is taken as it is). False with errno set when the file cannot be read.
bool readable(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  char chunk[kReadChunk];  // as much as a read takes (some files take no less)
  return ::pread(fd, chunk, sizeof chunk, 0) >= 0 || errno == ESPIPE;
}

// The name of the file that a process writes beside `target` before it replaces it:
// "TARGET.rozu-PID.tmp".
constexpr std::string_view kTemporaryInfix = ".rozu-";
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string temporary_name(const std::string& target, long pid) {
  return target + std::string(kTemporaryInfix) + std::to_string(pid) +
         std::string(kTemporarySuffix);
}

// Removes what runs that were killed outright left beside `target`: the temporary files of
// processes that no longer run.
void remove_stale_temporaries(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1);
  prefix += kTemporaryInfix;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    std::string_view digits = name.substr(prefix.size());
    digits.remove_suffix(kTemporarySuffix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    long pid = std::strtol(std::string(digits).c_str(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((folder + std::string(name)).c_str());
    }
  }
  ::closedir(dir);
}

bool copy_contents(const char* from, int to) {
  int fd = ::open(from, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1 << 16];
  ssize_t r = 0;
  while ((r = read_file(fd, buf, sizeof buf)) > 0) {
    if (!write_file(to, buf, static_cast<size_t>(r))) break;
  }
  ::close(fd);
  return r == 0;
}

// Opens a file to write that replaces the existing regular file `path` (a link followed to the
// file it names) without touching it until the stream closes: a temporary file beside it, with
// its permissions and owner and, for appending, its contents. So a run that is killed outright
// leaves the old file whole. -1 when the file is to be written in place (or refused, as before):
// it does not exist yet or is no regular file, it may not be written to, it has other names
// (hard links, which a replacement would part from), or nothing can be made beside it with the
// same owner (a read-only folder).
int open_beside(const char* path, bool append, std::string* target, std::string* temporary) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return -1;
  if (::access(path, W_OK) != 0) return -1;
  char real[PATH_MAX];
  if (::realpath(path, real) == nullptr) return -1;
  *target = real;
  remove_stale_temporaries(*target);
  *temporary = temporary_name(*target, static_cast<long>(::getpid()));
  ::unlink(temporary->c_str());
  int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  bool ok = (st.st_uid == ::geteuid() && st.st_gid == ::getegid()) ||
            ::fchown(fd, st.st_uid, st.st_gid) == 0;
  ok = ok && ::fchmod(fd, st.st_mode & 07777) == 0;
  ok = ok && (!append || copy_contents(path, fd));
  if (!ok) {
    ::close(fd);
    ::unlink(temporary->c_str());
    return -1;
  }
  return fd;
}

}  // namespace

struct DosStreams::Impl {
  Machine& machine;
  std::array<std::optional<HandleEntry>, kHandleCount> handles;
  std::vector<std::optional<Stream>> streams;
  std::optional<bool> crlf_out;  // decided when the first file is opened for reading
  std::string fault;             // why a UTF-8 file could not be read, once that ended the program
  std::string read_failure;      // why a read of the input failed
  std::string last_opened;       // the name of the last successful open
  bool input_opened = false;     // the input (the first file opened for reading) is known
  InputProgress progress;        // of the input
  bool output_opened = false;    // the output (the first file opened for writing) is known
  OutputWatch* watch = nullptr;

  explicit Impl(Machine& m) : machine(m) {
    for (int fd = 0; fd < 3; ++fd) handles[static_cast<size_t>(fd)] = HandleEntry{true, fd};
    streams.resize(3);
    for (int id = 0; id < 3; ++id) {
      Stream s;
      s.handle = id;
      s.reading = id == kStdin;
      streams[static_cast<size_t>(id)] = std::move(s);
    }
  }

  ~Impl() {
    for (auto& s : streams) {
      if (s && !s->reading) close_stream(*s, flush(*s, true));
    }
    for (auto& h : handles) {
      if (h && !h->process) ::close(h->fd);
    }
  }

  Stream* stream(StreamId id) {
    if (id < 0 || static_cast<size_t>(id) >= streams.size() || !streams[static_cast<size_t>(id)]) {
      return nullptr;
    }
    return &*streams[static_cast<size_t>(id)];
  }

  HandleEntry* entry(int handle) {
    if (handle < 0 || handle >= kHandleCount || !handles[static_cast<size_t>(handle)])
      return nullptr;
    return &*handles[static_cast<size_t>(handle)];
  }

  int free_handle() const {
    for (int h = 0; h < kHandleCount; ++h) {
      if (!handles[static_cast<size_t>(h)]) return h;
    }
    return -1;
  }

  bool leads_to_console(int handle) {
    HandleEntry* e = entry(handle);
    return e != nullptr && e->process && (e->fd == 1 || e->fd == 2);
  }

  bool transfer_out(int handle, const char* bytes, size_t n) {
    HandleEntry* e = entry(handle);
    if (e == nullptr) return false;
    if (e->process) {
      if (e->fd != 1 && e->fd != 2) return false;
      machine.console().write(e->fd, bytes, n);
      return true;
    }
    return write_file(e->fd, bytes, n);
  }

  // Writes out the buffered bytes. A UTF-8 file keeps back a lead byte whose second byte has not
  // been written yet, unless `final` (the stream or its handle is going away).
  bool flush(Stream& s, bool final = false) {
    if (s.out.empty()) return !s.error;
    if (!s.utf8) {
      if (!transfer_out(s.handle, s.out.data(), s.out.size())) s.error = true;
      s.out.clear();
      return !s.error;
    }
    size_t n = final ? s.out.size() : sjis_whole_prefix(s.out, s.out.size());
    std::string text = sjis_file_text_to_utf8(std::string_view(s.out).substr(0, n), s.variants);
    s.out.erase(0, n);
    if (!text.empty() && !transfer_out(s.handle, text.data(), text.size())) s.error = true;
    return !s.error;
  }

  // Writes out what streams on `handle` hold, before the handle changes under them.
  void flush_streams_on(int handle) {
    for (auto& s : streams) {
      if (s && s->handle == handle) flush(*s, true);
    }
  }

  // Opens path into a new handle: the handle, or -1. A file that is written or appended to
  // replaces an existing one through a temporary file where it can (open_beside); `s` keeps the
  // names for close.
  int open_handle(const char* path, Access access, Stream* s) {
    int h = free_handle();
    if (h < 0 || path == nullptr) return -1;
    const char* linux_path = ::strcasecmp(path, "NUL") == 0 ? "/dev/null" : path;
    int flags = O_CLOEXEC;
    switch (access) {
      case Access::kRead:
        flags |= O_RDONLY;
        break;
      case Access::kWrite:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      case Access::kAppend:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    int fd = -1;
    if (access != Access::kRead) {
      fd = open_beside(linux_path, access == Access::kAppend, &s->target, &s->temporary);
    }
    if (fd < 0) {
      s->target.clear();
      s->temporary.clear();
      fd = ::open(linux_path, flags, 0666);
    }
    if (fd < 0) return -1;
    if (access == Access::kRead && !readable(fd)) {
      int why = errno;
      ::close(fd);
      errno = why;
      return -1;
    }
    if (access == Access::kRead && !crlf_out) crlf_out = first_line_ends_crlf(fd);
    handles[static_cast<size_t>(h)] = HandleEntry{false, fd};
    return h;
  }

  // Closes the stream's handle; a stream written beside the file it replaces then takes that
  // file's place, or, when a transfer failed (`ok` false), is dropped and the old file stays.
  // False when the stream failed or could not take its place.
  bool close_stream(Stream& s, bool ok) {
    if (!s.temporary.empty()) {
      HandleEntry* e = entry(s.handle);
      if (e != nullptr && ::fsync(e->fd) != 0) ok = false;
    }
    close_handle(s.handle);
    if (s.temporary.empty()) return ok;
    if (ok && std::rename(s.temporary.c_str(), s.target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(s.temporary.c_str());
    s.temporary.clear();
    return ok;
  }

  bool open_into(StreamId id, const char* path, const char* mode) {
    auto access = parse_mode(mode);
    if (!access) return false;
    Stream s;
    int h = open_handle(path, *access, &s);
    if (h < 0) return false;
    s.handle = h;
    s.reading = *access == Access::kRead;
    const MachineConfig& config = machine.config();
    s.utf8 = config.utf8_files;
    if (*access == Access::kAppend && (s.utf8 || config.appends_keep_file_encoding)) {
      std::optional<std::string> start = file_start(path);
      if (start && config.appends_keep_file_encoding) {
        s.utf8 = text_is_utf8(*start).value_or(s.utf8);
      }
      if (start && s.utf8) note_variants(*start, &s.variants);
    }
    s.variants = config.sjis_variants.over(s.variants);
    if (s.reading && !input_opened) {
      input_opened = true;
      s.input = true;
      progress.opened = true;
      struct stat st {};
      if (::fstat(entry(h)->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        progress.size = static_cast<uint64_t>(st.st_size);
        progress.size_known = true;
      }
    }
    s.name = path;
    last_opened = path;
    if (static_cast<size_t>(id) >= streams.size()) streams.resize(static_cast<size_t>(id) + 1);
    streams[static_cast<size_t>(id)] = std::move(s);
    return true;
  }

  int close_handle(int handle) {
    HandleEntry* e = entry(handle);
    if (e == nullptr) return -1;
    flush_streams_on(handle);
    if (!e->process) ::close(e->fd);
    handles[static_cast<size_t>(handle)].reset();
    return 0;
  }

  // The next byte of the file as stored, or -1 at its end, -2 on a read error.
  int peek_raw(Stream& s) {
    if (s.in_pos == s.in.size()) {
      HandleEntry* e = entry(s.handle);
      if (e == nullptr) return -2;
      s.in.resize(kReadChunk);
      s.in_pos = 0;
      ssize_t r = read_file(e->fd, s.in.data(), s.in.size());
      s.in.resize(r > 0 ? static_cast<size_t>(r) : 0);
      if (r < 0) {
        if (s.input && read_failure.empty()) read_failure = s.name + ": " + std::strerror(errno);
        return -2;
      }
      if (r == 0) return -1;
    }
    return static_cast<unsigned char>(s.in[s.in_pos]);
  }

  // Moves past the byte peek_raw gave.
  void take(Stream& s) {
    ++s.in_pos;
    if (s.input) ++progress.bytes;
  }

  // The next byte in text mode: CR LF as LF, the end at 0x1A; -1 at the end, -2 on an error.
  int next_text_byte(Stream& s) {
    if (s.at_end) return -1;
    int c = peek_raw(s);
    if (c < 0 || c == kEndOfText) {
      if (c != -2) s.at_end = true;
      return c < 0 ? c : -1;
    }
    take(s);
    if (c == '\r') {
      int d = peek_raw(s);
      if (d == '\n') {
        take(s);
        c = '\n';
      } else if (d == -2) {
        return -2;
      }
    }
    if (c == '\n' && s.input) ++progress.lines;
    return c;
  }

  // read_line for a UTF-8 file (see the top of this file).
  ReadResult read_utf8_line(Stream& s, char* buf, int capacity) {
    if (s.line_pos == s.line.size()) {
      std::string raw;
      int c = 0;
      while ((c = next_text_byte(s)) >= 0) {
        raw.push_back(static_cast<char>(c));
        if (c == '\n') break;
      }
      if (c == -2) {
        s.error = true;
        buf[0] = '\0';
        return ReadResult::kError;
      }
      std::string_view text = raw;
      if (s.lines_read == 0 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text.remove_prefix(kUtf8Bom.size());
      }
      if (text.empty()) {  // the end (a byte order mark alone is no line)
        buf[0] = '\0';
        return ReadResult::kEndOfFile;
      }
      ++s.lines_read;
      EncodingFault where;
      auto sjis = utf8_to_sjis(text, &where);
      if (!sjis) {
        fault = describe_fault(s.name, s.lines_read, text, where);
        machine.terminate(1);
      }
      s.line = std::move(*sjis);
      s.line_pos = 0;
    }
    std::string_view rest = std::string_view(s.line).substr(s.line_pos);
    size_t n = sjis_whole_prefix(rest, static_cast<size_t>(capacity - 1));
    if (n == 0 && capacity > 1) n = 1;  // a buffer too small for a two-byte character
    std::memcpy(buf, rest.data(), n);
    buf[n] = '\0';
    s.line_pos += n;
    return ReadResult::kLine;
  }
};

DosStreams::DosStreams(Machine& machine) : impl_(new Impl(machine)) {}
DosStreams::~DosStreams() { delete impl_; }

StreamId DosStreams::open(const char* path, const char* mode) {
  StreamId id = 3;
  while (static_cast<size_t>(id) < impl_->streams.size() &&
         impl_->streams[static_cast<size_t>(id)]) {
    ++id;
  }
  if (!impl_->open_into(id, path, mode)) return -1;
  Stream& s = *impl_->stream(id);
  if (!s.reading && !impl_->output_opened) {
    impl_->output_opened = true;
    s.output = true;
    if (impl_->watch != nullptr) impl_->watch->output_opened(s.name, s.utf8);
  }
  return id;
}

bool DosStreams::reopen(StreamId stream, const char* path, const char* mode) {
  if (stream < 0) return false;
  if (Stream* s = impl_->stream(stream)) {
    impl_->close_stream(*s, impl_->flush(*s, true));
    impl_->streams[static_cast<size_t>(stream)].reset();
  }
  return impl_->open_into(stream, path, mode);
}

ReadResult DosStreams::read_line(StreamId stream, char* buf, int capacity) {
  Stream* s = impl_->stream(stream);
  if (s == nullptr || !s->reading || capacity <= 0) return ReadResult::kError;
  if (s->input && impl_->watch != nullptr) impl_->watch->input_read();
  if (s->utf8) return impl_->read_utf8_line(*s, buf, capacity);
  int n = 0;
  int c = 0;
  while (n < capacity - 1) {
    c = impl_->next_text_byte(*s);
    if (c < 0) break;
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  if (c == -2) {
    s->error = true;
    return ReadResult::kError;
  }
  return n == 0 && c == -1 ? ReadResult::kEndOfFile : ReadResult::kLine;
}

bool DosStreams::write(StreamId stream, const char* bytes, size_t n) {
  Stream* s = impl_->stream(stream);
  if (s == nullptr || s->reading) return false;
  if (impl_->leads_to_console(s->handle)) {
    return impl_->flush(*s) && impl_->transfer_out(s->handle, bytes, n);
  }
  if (s->output && impl_->watch != nullptr) impl_->watch->output_written({bytes, n});
  bool crlf = impl_->crlf_out.value_or(false);
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\n' && crlf) s->out.push_back('\r');
    s->out.push_back(bytes[i]);
  }
  if (s->out.size() >= kWriteBufferSize) return impl_->flush(*s);
  return !s->error;
}

bool DosStreams::flush(StreamId stream) {
  Stream* s = impl_->stream(stream);
  return s != nullptr && impl_->flush(*s);
}

bool DosStreams::close(StreamId stream) {
  Stream* s = impl_->stream(stream);
  if (s == nullptr) return false;
  bool ok = impl_->close_stream(*s, impl_->flush(*s, true));
  impl_->streams[static_cast<size_t>(stream)].reset();
  return ok;
}

bool DosStreams::close_all() {
  bool ok = true;
  for (size_t id = 3; id < impl_->streams.size(); ++id) {
    if (impl_->streams[id] && !close(static_cast<StreamId>(id))) ok = false;
  }
  return ok;
}

int DosStreams::handle_of(StreamId stream) const {
  Stream* s = impl_->stream(stream);
  return s != nullptr ? s->handle : -1;
}

int DosStreams::dup(int handle) {
  HandleEntry* e = impl_->entry(handle);
  int h = impl_->free_handle();
  if (e == nullptr || h < 0) return -1;
  HandleEntry copy = *e;
  if (!copy.process) {
    copy.fd = ::fcntl(e->fd, F_DUPFD_CLOEXEC, 3);
    if (copy.fd < 0) return -1;
  }
  impl_->handles[static_cast<size_t>(h)] = copy;
  return h;
}

int DosStreams::dup2(int handle, int target) {
  HandleEntry* e = impl_->entry(handle);
  if (e == nullptr || target < 0 || target >= kHandleCount) return -1;
  if (handle == target) return 0;
  HandleEntry copy = *e;
  if (!copy.process) {
    copy.fd = ::fcntl(e->fd, F_DUPFD_CLOEXEC, 3);
    if (copy.fd < 0) return -1;
  }
  impl_->close_handle(target);
  impl_->handles[static_cast<size_t>(target)] = copy;
  return 0;
}

int DosStreams::close_handle(int handle) { return impl_->close_handle(handle); }

bool DosStreams::flush_all() {
  bool ok = true;
  for (auto& s : impl_->streams) {
    if (s && !s->reading && !impl_->flush(*s, true)) ok = false;
  }
  return ok;
}

const std::string& DosStreams::fault_message() const { return impl_->fault; }

const std::string& DosStreams::read_failure() const { return impl_->read_failure; }

const std::string& DosStreams::last_opened() const { return impl_->last_opened; }

InputProgress DosStreams::input_progress() const { return impl_->progress; }

void DosStreams::set_output_watch(OutputWatch* watch) { impl_->watch = watch; }

}  // namespace rozu::host
