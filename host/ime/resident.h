// Our resident input method as the machine sees it: installed at boot when its conversion engine
// loads (vector 0x6F, "ATOK8" at offset + 0x50, entry at offset + 0x20 in the far-call table).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/conversion/confidence.h"

namespace rozu::host {

class Converter;
class Machine;

// Where the commits of a reviewed run go, in order (the review of the run, host/review).
class CommitWatch {
 public:
  virtual ~CommitWatch() = default;
  // A commit: its text as the commit area holds it (Shift_JIS) and the engine's evidence on its
  // clauses (empty when the engine gathers none).
  virtual void committed(std::string_view sjis, const std::vector<ClauseEvidence>& evidence) = 0;
  // The last commit was taken back.
  virtual void taken_back() = 0;
};

struct ImeOptions {
  std::string learn_path;         // --learn=FILE; empty: $XDG_DATA_HOME/rozu/learning
  CommitWatch* review = nullptr;  // --review: every commit and the evidence on it go there
};

class ResidentIme {
 public:
  virtual ~ResidentIme() = default;
  // Writes what was learnt (atomically), when learning is on; called once at exit.
  virtual void save_learning() = 0;
};

// Makes the input method resident on `machine`, converting with `engine` (the caller builds it:
// host/conversion/engine.h; the tests and benchmarks may put libkkc's decoder, the reference,
// behind it).
std::unique_ptr<ResidentIme> install_resident_ime(Machine& machine, const ImeOptions& options,
                                                  std::unique_ptr<Converter> engine);

}  // namespace rozu::host
