#pragma once

#include <cstddef>

// The float32 building blocks of the encoder, on row-major matrices: rows of `width` floats.
namespace rozu::host::neural::kernels {

// x = layer_norm(x + residual) * gamma + beta over each row; residual may be null.
void add_layer_norm(float* x, const float* residual, std::size_t rows, std::size_t width,
                    const float* gamma, const float* beta, float eps);

// x = x * Phi(x), the exact (erf) GELU, in place over n values.
void gelu(float* x, std::size_t n);

// Each row of x[rows x width] turned into its softmax, in place.
void softmax_rows(float* x, std::size_t rows, std::size_t width);

// One attention head for `asking` queries over `length` keys: c[q] = softmax(q . k^T * scale) v,
// with q, k, v and c rows `stride` floats apart, each `width` wide; scratch holds length floats.
void attention_head(const float* q, const float* k, const float* v, float* c, std::size_t asking,
                    std::size_t length, std::size_t width, std::size_t stride, float scale,
                    float* scratch);

// log(sum(exp(x))) of n values, computed without overflow.
double log_sum_exp(const float* x, std::size_t n);

}  // namespace rozu::host::neural::kernels
