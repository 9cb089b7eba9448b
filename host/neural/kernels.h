#pragma once

#include <cstddef>

namespace rozu::host::neural {
class Float16Matrix;
}

// The float32 building blocks of the encoder, on row-major matrices: rows of `width` floats.
namespace rozu::host::neural::kernels {

// out[rows x out_width] = in[rows x in_width] * weight^T + bias, with weight a linear layer's
// [out_width x in_width] held in float16, widened a panel of its rows at a time for OpenBLAS's
// float32 product; bias (out_width floats) may be null. `in_stride` is the distance between rows of
// in (in_width when they are packed); out is packed.
void linear(const float* in, std::size_t rows, std::size_t in_stride, const Float16Matrix& weight,
            const float* bias, float* out);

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
