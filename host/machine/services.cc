/*
 * Binds the BIOS, MS-DOS and key-setting handlers to their interrupt vectors on a machine.
 */
#include "host/machine/services.h"

#include "host/machine/machine.h"

namespace rozu::host {

void install_standard_services(Machine& machine) {
  machine.set_service(0x18, bios_int18);
  machine.set_service(0x21, dos_int21);
  machine.set_service(0xDC, dos_int_dc);
}

}  // namespace rozu::host
