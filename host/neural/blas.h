#pragma once

#include <cstddef>
#include <string>

// The matrix product and its threads, from OpenBLAS, which is loaded when first asked for (a run
// without a model never loads it). OpenBLAS picks its kernels by the CPU when it is loaded
// (OPENBLAS_CORETYPE overrides its choice).
namespace rozu::host::neural::blas {

// Loads OpenBLAS when it is not yet; false, with the reason in *why, when it cannot be. The
// functions below need it loaded, but set_threads, which is kept for when it loads.
bool open(std::string* why);

// The kernels OpenBLAS chose ("Cooperlake", "SkylakeX", "Haswell", ...).
std::string core_name();

// c[m x n] = alpha * op(a) * op(b) + beta * c, row-major, op transposing when asked.
void sgemm(bool transpose_a, bool transpose_b, std::size_t m, std::size_t n, std::size_t k,
           float alpha, const float* a, std::size_t lda, const float* b, std::size_t ldb,
           float beta, float* c, std::size_t ldc);

// OpenBLAS's threads from now on, or from its loading on.
void set_threads(int n);

}  // namespace rozu::host::neural::blas
