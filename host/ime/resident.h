// Our resident input method as the machine sees it: installed at boot when its conversion engine
// loads (vector 0x6F, "ATOK8" at offset + 0x50, entry at offset + 0x20 in the far-call table).
#pragma once

#include <memory>
#include <string>

namespace rozu::host {

class Machine;

// The system conversion engine (without --dict).
enum class ImeEngine {
  kDecoder,  // our own decoder over libkkc-data's model (DecoderConverter)
  kLibkkc,   // libkkc's decoder (KkcConverter), the reference ours agrees with
};

struct ImeOptions {
  std::string dict_path;   // --dict=FILE: a TableConverter over FILE instead of the system engine
  std::string learn_path;  // --learn=FILE; empty: $XDG_DATA_HOME/rozu/learning
  ImeEngine engine = ImeEngine::kDecoder;
};

class ResidentIme {
 public:
  virtual ~ResidentIme() = default;
  // Writes what was learnt (atomically), when learning is on; called once at exit.
  virtual void save_learning() = 0;
};

// Loads the conversion engine and makes the input method resident on `machine`. Returns null and
// says why in *why when the engine cannot load (the machine is then left without one).
std::unique_ptr<ResidentIme> install_resident_ime(Machine& machine, const ImeOptions& options,
                                                  std::string* why);

}  // namespace rozu::host
