#pragma once

#include <cstddef>
#include <functional>

// The threads that share the element-wise work of the forward pass (attention heads, GELU, layer
// norms, the vocabulary's sums) between the matrix products. Idle workers sleep rather than spin,
// so that they leave the cores to OpenBLAS's threads while a product runs.
namespace rozu::host::neural::workers {

// Runs task(0) ... task(count - 1), spread over the workers and the calling thread, and returns
// when all are done. Calls from several threads at once take turns.
void run(std::size_t count, const std::function<void(std::size_t)>& task);

// The threads run() uses from now on, the calling one included (at least 1).
void set_threads(int n);

}  // namespace rozu::host::neural::workers
