/*
 * Looks up keys in a constant table and keeps their settings as equal-sized slots in emulated
 * memory. install_factory_key_settings has to fill the slots before a console read uses them.
 * console_bytes_of turns a stroke's key code into a table row and then reads that row's slot, so a
 * setting rewritten in memory takes effect from the next stroke.
 */
#include "host/machine/key_settings.h"

#include <algorithm>

#include "host/machine/layout.h"

namespace rozu::host {

const KeySettingKey* key_setting_by_number(int number) {
  if (number < kFirstKeyNumber || number > kLastKeyNumber) return nullptr;
  const KeySettingKey& key = kKeySettingKeys[static_cast<size_t>(number - kFirstKeyNumber)];
  // The row's own number is compared too, so an index whose row carries another number gives null
  // and not the wrong key.
  return key.number == number ? &key : nullptr;
}

const KeySettingKey* key_setting_by_code(uint8_t key_code) {
  auto it = std::find_if(kKeySettingKeys.begin(), kKeySettingKeys.end(),
                         [&](const KeySettingKey& key) { return key.key_code == key_code; });
  return it == kKeySettingKeys.end() ? nullptr : &*it;
}

uint16_t key_setting_offset(int number) { return static_cast<uint16_t>(number * kLongKeySetting); }

void install_factory_key_settings(Memory& memory) {
  for (const KeySettingKey& key : kKeySettingKeys) {
    uint16_t at = key_setting_offset(key.number);
    // Zeroing the whole slot first leaves a zero behind a short string, which is where
    // key_setting_sends stops.
    memory.fill(layout::kKeySettingsSegment, at, 0, kLongKeySetting);
    if (key.size == kLongKeySetting) {
      memory.write(layout::kKeySettingsSegment, at, key.label.data(), key.label.size());
      at = static_cast<uint16_t>(at + kKeyLabelField);
    }
    memory.write(layout::kKeySettingsSegment, at, key.sends.data(), key.sends.size());
  }
}

std::string key_setting_sends(const Memory& memory, const KeySettingKey& key) {
  uint16_t at = key_setting_offset(key.number);
  int length = key.size;
  if (key.size == kLongKeySetting) {
    at = static_cast<uint16_t>(at + kKeyLabelField);
    length -= kKeyLabelField;
  }
  std::string sends;
  for (int i = 0; i < length; ++i) {
    uint8_t b = memory.byte(layout::kKeySettingsSegment, static_cast<uint16_t>(at + i));
    if (b == 0) break;
    sends.push_back(static_cast<char>(b));
  }
  return sends;
}

std::string console_bytes_of(const Memory& memory, const KeyEvent& event) {
  if (const KeySettingKey* key = key_setting_by_code(static_cast<uint8_t>(event.code >> 8))) {
    return key_setting_sends(memory, *key);
  }
  std::string bytes;
  uint8_t character = static_cast<uint8_t>(event.code);
  if (character != 0) bytes.push_back(static_cast<char>(character));
  // The second byte goes out only behind a first one; an event with character 0 gives nothing.
  if (character != 0 && event.trail != 0) bytes.push_back(static_cast<char>(event.trail));
  return bytes;
}

}  // namespace rozu::host
