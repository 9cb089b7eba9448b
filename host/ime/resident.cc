// Placeholder until the input method lands.
#include "host/ime/resident.h"

namespace rozu::host {

std::unique_ptr<ResidentIme> install_resident_ime(Machine&, const ImeOptions&, std::string* why) {
  if (why != nullptr) *why = "no conversion engine is built in yet";
  return nullptr;
}

}  // namespace rozu::host
