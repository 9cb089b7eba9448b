/*
 * Answers the program's question about an existing output file, draws the progress line of a batch
 * run and shows the notice of an index build. The first two are layers that hand what they do not
 * handle to inner_. Both terminal lines work alike: the text goes straight to the descriptor,
 * shown_ remembers that it stands there, and clearing it returns to the start of the row and
 * erases it. BatchProgress also takes the place of the machine's console while it lives, so the
 * machine and the earlier sink must outlive it.
 */
#include "host/script/front_layers.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "host/machine/machine.h"
#include "host/machine/pc98_keyboard.h"
#include "host/script/screen_dump.h"

namespace rozu::host {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Goes on after a short write and repeats an interrupted one; any other failure drops the rest
// silently.
void write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

// 1536 bytes give "1.5 KiB" and 122880 bytes "120 KiB": the decimal is shown below 10 KiB and
// again from 1 MiB on.
std::string size_text(uint64_t bytes) {
  char buf[32];
  double kib = static_cast<double>(bytes) / 1024.0;
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (kib < 1024.0) {
    std::snprintf(buf, sizeof buf, kib < 10.0 ? "%.1f KiB" : "%.0f KiB", kib);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MiB", kib / 1024.0);
  }
  return buf;
}

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and not "0:60"; 3725 gives
// "1:02:05".
std::string duration_text(double seconds) {
  auto s = static_cast<long long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  }
  return buf;
}

}  // namespace

ExistingOutputFront::ExistingOutputFront(Front& inner, ExistingAnswer answer, std::string prompt)
    : FrontLayer(inner), answer_(answer), prompt_(std::move(prompt)) {}

bool ExistingOutputFront::wait_for_key(Machine& machine, KeyWait why) {
  // The screen is searched last, so it is dumped only for BIOS reads while no answer has been
  // given.
  if (answered_ || why != KeyWait::kBiosRead ||
      screen_dump(machine).find(prompt_) == std::string::npos) {
    return inner_.wait_for_key(machine, why);
  }
  answered_ = true;
  if (answer_ == ExistingAnswer::kAsk) {
    // The reason is stored before the run is ended, so that refusal() can give it afterwards.
    refusal_ = "the output file " + machine.streams().last_opened() +
               " exists; --batch cannot answer the program's question, so give "
               "--existing=overwrite or --existing=append";
    machine.terminate(3);
  }
  // The answer goes into the machine's own keyboard, and the front beneath is not asked for this
  // read.
  machine.keyboard().push(*byte_key_event(answer_ == ExistingAnswer::kOverwrite ? 'o' : 'a'));
  return true;
}

BatchProgress::BatchProgress(Front& inner, Machine& machine, int fd)
    : FrontLayer(inner),
      machine_(machine),
      below_(&machine.console()),
      fd_(fd),
      start_(Clock::now()),
      last_draw_(start_) {
  // below_ was taken in the initializer list, before this call, so it holds the earlier console
  // and not this object.
  machine_.set_console(this);
}

BatchProgress::~BatchProgress() {
  finish();
  machine_.set_console(below_);
}

void BatchProgress::tick(Machine& machine) {
  // The front beneath gets its tick first and every time, also when no line is drawn or after
  // finish().
  inner_.tick(machine);
  if (finished_) return;
  Clock::time_point now = Clock::now();
  if (now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  InputProgress progress = machine_.streams().input_progress();
  if (!progress.opened) return;
  std::string text = progress_text(progress, std::chrono::duration<double>(now - start_).count());
  winsize ws{};
  size_t columns = ::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
  if (text.size() >= columns) text.resize(columns - 1);  // a line that wraps cannot be redrawn
  // The new text overwrites the old from the first column, and the escape sequence erases what a
  // longer old line leaves behind it.
  write_all(fd_, "\r" + text + "\033[K");
  shown_ = true;
}

// The program's bytes start on a cleared row; a later tick draws the line again.
void BatchProgress::write(int fd, const char* bytes, size_t n) {
  clear();
  below_->write(fd, bytes, n);
}

void BatchProgress::finish() {
  clear();
  finished_ = true;
}

void BatchProgress::clear() {
  if (!shown_) return;
  write_all(fd_, "\r\033[K");
  shown_ = false;
}

std::string progress_text(const InputProgress& progress, double seconds) {
  std::string text =
      "rozu: " + std::to_string(progress.lines) + (progress.lines == 1 ? " line" : " lines");
  if (progress.size_known) {
    // A file can grow while it is read, so the count is capped at the known size and the
    // percentage stays within 100. An empty file counts as fully read, which also avoids a
    // division by zero.
    uint64_t done = progress.bytes < progress.size ? progress.bytes : progress.size;
    uint64_t percent = progress.size == 0 ? 100 : done * 100 / progress.size;
    text += ", " + std::to_string(percent) + "% of " + size_text(progress.size);
  } else {
    text += ", " + size_text(progress.bytes);
  }
  if (seconds > 0) {
    char rate[32];
    double lines_per_second = static_cast<double>(progress.lines) / seconds;
    std::snprintf(rate, sizeof rate, lines_per_second < 10 ? "%.1f lines/s" : "%.0f lines/s",
                  lines_per_second);
    text += ", ";
    text += rate;
    if (progress.size_known && progress.bytes > 0 && progress.bytes < progress.size) {
      // Assumes the rest is read at the average speed so far: 25 of 100 KiB in 10 seconds leave 75
      // * 10 / 25 = 30 seconds, shown as "0:30".
      double left = static_cast<double>(progress.size - progress.bytes) * seconds /
                    static_cast<double>(progress.bytes);
      text += ", " + duration_text(left) + " left";
    }
  }
  return text;
}

IndexingLine::IndexingLine(int fd) : fd_(fd), terminal_(::isatty(fd) != 0) {}

IndexingLine::~IndexingLine() { finished(); }

void IndexingLine::building() {
  // While the line stands, further calls write nothing; after finished() has cleared it, a new
  // build shows it again.
  if (!terminal_ || shown_) return;
  write_all(fd_, kIndexingText);
  shown_ = true;
}

void IndexingLine::finished() {
  if (!shown_) return;
  write_all(fd_, "\r\033[K");
  shown_ = false;
}

}  // namespace rozu::host
