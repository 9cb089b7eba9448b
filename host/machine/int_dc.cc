// MS-DOS INT DCh: key settings (CL = 0Ch read, 0Dh write the setting of key number AX at DS:DX).
#include <cstdint>
#include <vector>

#include "host/machine/key_settings.h"
#include "host/machine/layout.h"
#include "host/machine/machine.h"
#include "host/machine/services.h"

namespace rozu::host {

void dos_int_dc(Machine& machine, Regs& regs) {
  const KeySettingKey* key = key_setting_by_number(regs.ax);
  std::vector<uint8_t> setting(key != nullptr ? key->size : 0);
  switch (regs.cl()) {
    case 0x0C:  // read key AX's setting into DS:DX
      if (key == nullptr) break;
      machine.memory().read(layout::kKeySettingsSegment, key_setting_offset(key->number),
                            setting.data(), setting.size());
      machine.memory().write(regs.ds, regs.dx, setting.data(), setting.size());
      break;
    case 0x0D:  // write key AX's setting from DS:DX
      if (key == nullptr) break;
      machine.memory().read(regs.ds, regs.dx, setting.data(), setting.size());
      machine.memory().write(layout::kKeySettingsSegment, key_setting_offset(key->number),
                             setting.data(), setting.size());
      break;
    default:  // other functions: ignored
      break;
  }
}

}  // namespace rozu::host
