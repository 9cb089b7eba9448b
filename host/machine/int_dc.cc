// MS-DOS INT DCh: key settings (CL = 0Ch read, 0Dh write).
#include "host/machine/machine.h"
#include "host/machine/services.h"

namespace rozu::host {

void dos_int_dc(Machine& /*machine*/, Regs& /*regs*/) {}

}  // namespace rozu::host
