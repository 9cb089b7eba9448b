#pragma once

namespace rozu::host::neural {

// The threads the matrix products may use by default: the cores this process may run on, at
// most 8 (more add little at the sizes of one conversion point's batch).
int default_math_threads();

// Sets the threads of the matrix products (OpenBLAS) and of the element-wise work (workers::run)
// from now on; n < 1 means the default.
void set_math_threads(int n);

}  // namespace rozu::host::neural
