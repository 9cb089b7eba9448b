// Drives the resident input method through far calls, as the program does: the parameter block
// in the program's data segment, function codes in AX, key codes from the keyboard's table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/conversion/converter.h"
#include "host/conversion/engine.h"
#include "host/ime/ime_link.h"
#include "host/ime/resident.h"
#include "host/machine/machine.h"

namespace rozu::host::testing {

// What a test's input method is made of: the resident's options and the engine's choice.
struct ImeSetup : ImeOptions, EngineChoice {};

class ImeDriver {
 public:
  // Installs the input method with the engine `setup` chooses; installed() tells whether it
  // became resident. A setup that names no learning file gets a new one of the driver's own,
  // never the default.
  explicit ImeDriver(const ImeSetup& setup);
  // The same over an engine of the test's own (libkkc's decoder, the reference).
  ImeDriver(const ImeOptions& options, std::unique_ptr<Converter> engine);

  bool installed() const { return ime_ != nullptr; }
  const std::string& why() const { return why_; }
  ResidentIme& ime() { return *ime_; }
  Machine& machine() { return machine_; }

  // Calls `code` with `value` in the block's value field (and `item` in key_code); gives value.
  uint16_t call(uint16_t code, uint16_t value = 0, uint16_t item = 0);
  uint16_t read_setting(uint16_t code) { return call(code, 0xFFFF); }
  // Sends one key (code 0x150); gives the status.
  uint16_t key(uint16_t code, uint8_t shift = 0);
  // Types `keys`: characters as themselves, {NAME} as a named key; gives the last status and
  // collects every commit into commits().
  uint16_t type(const std::string& keys);

  // The block's texts, as UTF-8; attributes as one hex pair per byte of the Shift_JIS text.
  std::string composition() const;
  std::string composition_attrs() const;
  std::string guide() const;
  std::string guide_attrs() const;
  size_t guide_used() const;
  std::string commit() const;
  std::string& commits() { return commits_; }
  uint16_t status_flags() const { return field(param_block::kStatusFlags); }
  uint16_t key_extra() const { return field(param_block::kKeyExtra); }
  uint16_t field(uint16_t at) const;

 private:
  std::string far_text(uint16_t length_at, uint16_t pointer_at) const;

  Machine machine_;
  std::unique_ptr<ResidentIme> ime_;
  std::unique_ptr<ImeLink> link_;
  std::string why_;
  std::string commits_;
};

// Shift_JIS bytes to UTF-8.
std::string sjis_to_utf8(const std::string& bytes);
// Writes `text` to a fresh temporary file and gives its path.
std::string temporary_file(const std::string& name, const std::string& text);

}  // namespace rozu::host::testing
