// The key settings of the MS-DOS key-setting service, kept in emulated memory at
// layout::kKeySettingsSegment, and the console bytes a key stroke gives through them.
// Key numbers and the setting format: key_setting_table.h.
#pragma once

#include <cstdint>
#include <string>

#include "host/machine/key_setting_table.h"
#include "host/machine/keyboard.h"
#include "host/machine/memory.h"

namespace rozu::host {

// The key with INT DCh key number `number`, or null.
const KeySettingKey* key_setting_by_number(int number);
// The key with key code `key_code` (high byte of the key code word), or null.
const KeySettingKey* key_setting_by_code(uint8_t key_code);

// Offset of key number `number`'s setting in layout::kKeySettingsSegment.
uint16_t key_setting_offset(int number);

// Writes every key's factory setting into memory (at boot).
void install_factory_key_settings(Memory& memory);

// The bytes key `key` sends under its setting as it stands in memory now.
std::string key_setting_sends(const Memory& memory, const KeySettingKey& key);

// The bytes a console read gives for `event`: a key with a key setting sends its setting's bytes;
// any other key gives its character byte (and the second byte of a two-byte character), or nothing
// when it has no character.
std::string console_bytes_of(const Memory& memory, const KeyEvent& event);

}  // namespace rozu::host
