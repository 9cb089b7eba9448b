// A linear layer's product over float16 weights: out = in * weight^T + bias, for many input rows.
#pragma once

#include <cstddef>
#include <string>

#include "host/neural/float16.h"

namespace rozu::host::neural::kernels {

// out[rows x weight.rows()] = in[rows x weight.cols()] * weight^T + bias, in float32 arithmetic
// on the widened weights; bias (weight.rows() floats) may be null. `in_stride` is the distance
// between rows of in (weight.cols() when they are packed); out is packed. On a CPU with AVX-512
// our own kernel widens the weights in its registers; elsewhere OpenBLAS multiplies panels of
// them widened into memory. The threads are set_math_threads()'.
void linear(const float* in, std::size_t rows, std::size_t in_stride, const Float16Matrix& weight,
            const float* bias, float* out);

// Gets linear() ready: loads OpenBLAS when the path taken needs it. False, with the reason in
// *why, when it cannot be loaded.
bool open_linear(std::string* why);
// The path linear() takes, for benchmarks' reports: "AVX-512", or "OpenBLAS" and its kernels.
std::string linear_path_name();

// Which of the two computes linear(): the AVX-512 kernel where the CPU has it (the default), or
// OpenBLAS's everywhere (for tests of both).
enum class LinearPath { kBest, kOpenBlas };
void set_linear_path(LinearPath path);

}  // namespace rozu::host::neural::kernels
