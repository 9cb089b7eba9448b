// Layers the Linux entry puts over the run's front (script, batch or terminal): the host's answer
// to the program's prompt for an existing output file (--existing, and the refusal of --batch
// without it), and the progress line of --batch; and the line a terminal's standard error shows
// while the first run builds its indexes.
#pragma once

#include <chrono>
#include <string>

#include "host/machine/dos_streams.h"
#include "host/machine/front.h"
#include "host/script/host_options.h"
#include "host/store/index_notice.h"

namespace rozu::host {

// Passes every call to the front beneath.
class FrontLayer : public Front {
 public:
  explicit FrontLayer(Front& inner) : inner_(inner) {}
  bool wait_for_key(Machine& machine, KeyWait why) override {
    return inner_.wait_for_key(machine, why);
  }
  bool poll_keys(Machine& machine) override { return inner_.poll_keys(machine); }
  void refresh_shift(Machine& machine) override { inner_.refresh_shift(machine); }
  void tick(Machine& machine) override { inner_.tick(machine); }
  void beeper(Machine& machine, bool on) override { inner_.beeper(machine, on); }
  std::string keys_exhausted_message(KeyWait why) const override {
    return inner_.keys_exhausted_message(why);
  }

 protected:
  Front& inner_;
};

// The program asks what to do with an existing output file ("出力ファイルは既に存在します。
// O)verwrite, A)ppend, E)scape :") and reads the answer with a BIOS key read. At the first such
// read while the screen shows `prompt` (the prompt's text as the screen dump gives it), this
// layer answers for the user: kOverwrite with the key O, kAppend with A. With kAsk (--batch,
// which has no keys) it ends the run there instead, with status 3 and refusal() set; the program
// has written nothing yet. Every other key read goes to the front beneath.
class ExistingOutputFront : public FrontLayer {
 public:
  ExistingOutputFront(Front& inner, ExistingAnswer answer, std::string prompt);
  bool wait_for_key(Machine& machine, KeyWait why) override;
  // Empty, or (without "rozu: ") why the run ended at the prompt: the file, and --existing.
  const std::string& refusal() const { return refusal_; }

 private:
  ExistingAnswer answer_;
  std::string prompt_;
  bool answered_ = false;
  std::string refusal_;
};

// The progress line of a --batch run whose standard error (`fd`) is a terminal: how far the
// program has read its input (DosStreams::input_progress), drawn over itself with CR, at most
// ten times a second, from the service-call tick; the first time a tenth of a second into the
// run. It stands in the machine's console (set at construction) so that whatever the program
// writes to its standard streams clears the line first. finish() clears it for good.
class BatchProgress : public FrontLayer, public ConsoleSink {
 public:
  BatchProgress(Front& inner, Machine& machine, int fd);
  ~BatchProgress() override;
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  void tick(Machine& machine) override;
  void write(int fd, const char* bytes, size_t n) override;
  void finish();

 private:
  void clear();

  using Clock = std::chrono::steady_clock;
  Machine& machine_;
  ConsoleSink* below_;
  int fd_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  bool shown_ = false;
  bool finished_ = false;
};

// The text of the progress line after `seconds` of the run, without "\r" or line end:
// "rozu: 1200 lines, 38% of 120 KiB, 85 lines/s, 0:24 left" (without the size, percent and time
// left when the input is no regular file).
std::string progress_text(const InputProgress& progress, double seconds);

// What a terminal's standard error shows while the indexes are built.
inline constexpr char kIndexingText[] = "rozu: indexing the dictionaries (once) …";

// The notice of the index builds on standard error (`fd`) when it is a terminal: kIndexingText at
// the first building(), however many follow, cleared ("\r" and the rest of the row) at finished()
// or at destruction. Nothing is written when fd is no terminal.
class IndexingLine : public store::IndexNotice {
 public:
  explicit IndexingLine(int fd);
  ~IndexingLine() override;
  IndexingLine(const IndexingLine&) = delete;
  IndexingLine& operator=(const IndexingLine&) = delete;

  void building() override;
  void finished() override;

 private:
  int fd_;
  bool terminal_;
  bool shown_ = false;
};

}  // namespace rozu::host
