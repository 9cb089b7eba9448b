#pragma once

#include <cstddef>
#include <string>

// The matrix product and its threads, from OpenBLAS. OpenBLAS picks its kernels by the CPU when
// it is loaded (OPENBLAS_CORETYPE overrides its choice).
namespace rozu::host::neural::blas {

// The kernels OpenBLAS chose ("Cooperlake", "SkylakeX", "Haswell", ...).
std::string core_name();

// c[m x n] = alpha * op(a) * op(b) + beta * c, row-major, op transposing when asked.
void sgemm(bool transpose_a, bool transpose_b, std::size_t m, std::size_t n, std::size_t k,
           float alpha, const float* a, std::size_t lda, const float* b, std::size_t ldb,
           float beta, float* c, std::size_t ldc);

// OpenBLAS's threads from now on.
void set_threads(int n);

}  // namespace rozu::host::neural::blas
