// Our resident input method as the machine sees it: installed at boot when its conversion engine
// loads (vector 0x6F, "ATOK8" at offset + 0x50, entry at offset + 0x20 in the far-call table).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/conversion/confidence.h"

namespace rozu::host {

namespace decoder {
class IndexNotice;
}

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
  std::string dict_path;   // --dict=FILE: a TableConverter over FILE instead of our decoder
  std::string learn_path;  // --learn=FILE; empty: $XDG_DATA_HOME/rozu/learning
  bool trigram_only = false;      // --engine=trigram: no second model beside the trigram
  std::string second_model_path;  // --mozc-data=FILE; empty: the default place
  // Told of the system engine's index builds (EngineOptions::notice); may be null.
  decoder::IndexNotice* index_notice = nullptr;
  CommitWatch* review = nullptr;  // --review: every commit and the evidence on it go there
};

class ResidentIme {
 public:
  virtual ~ResidentIme() = default;
  // Writes what was learnt (atomically), when learning is on; called once at exit.
  virtual void save_learning() = 0;
};

// Loads the conversion engine (our decoder, or the table of options.dict_path) and makes the
// input method resident on `machine`. Returns null and says why in *why when the engine cannot
// load (the machine is then left without one).
std::unique_ptr<ResidentIme> install_resident_ime(Machine& machine, const ImeOptions& options,
                                                  std::string* why);

// The same over an engine of the caller's (the tests and benchmarks put libkkc's decoder, the
// reference, behind it); options.dict_path is not looked at.
std::unique_ptr<ResidentIme> install_resident_ime(Machine& machine, const ImeOptions& options,
                                                  std::unique_ptr<Converter> engine);

}  // namespace rozu::host
