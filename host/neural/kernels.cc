#include "host/neural/kernels.h"

#include <cblas.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace rozu::host::neural::kernels {
namespace {

blasint blas_int(std::size_t n) { return static_cast<blasint>(n); }

}  // namespace

void linear(const float* in, std::size_t rows, std::size_t in_width, std::size_t in_stride,
            const float* weight, const float* bias, std::size_t out_width, float* out) {
  if (rows == 0) return;
  if (bias != nullptr) {
    for (std::size_t r = 0; r < rows; ++r) std::copy_n(bias, out_width, out + r * out_width);
  }
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, blas_int(rows), blas_int(out_width),
              blas_int(in_width), 1.0f, in, blas_int(in_stride), weight, blas_int(in_width),
              bias != nullptr ? 1.0f : 0.0f, out, blas_int(out_width));
}

void add_layer_norm(float* x, const float* residual, std::size_t rows, std::size_t width,
                    const float* gamma, const float* beta, float eps) {
  assert(width > 0);
  for (std::size_t r = 0; r < rows; ++r) {
    float* row = x + r * width;
    if (residual != nullptr) {
      const float* add = residual + r * width;
      for (std::size_t i = 0; i < width; ++i) row[i] += add[i];
    }
    double sum = 0;
    for (std::size_t i = 0; i < width; ++i) sum += row[i];
    const double mean = sum / static_cast<double>(width);
    double squares = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const double d = row[i] - mean;
      squares += d * d;
    }
    const double variance = squares / static_cast<double>(width);
    const auto scale = static_cast<float>(1.0 / std::sqrt(variance + static_cast<double>(eps)));
    const auto m = static_cast<float>(mean);
    for (std::size_t i = 0; i < width; ++i) row[i] = (row[i] - m) * scale * gamma[i] + beta[i];
  }
}

void gelu(float* x, std::size_t n) {
  constexpr float kInvSqrt2 = 0.70710678118654752f;
  for (std::size_t i = 0; i < n; ++i) x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * kInvSqrt2));
}

void softmax_rows(float* x, std::size_t rows, std::size_t width) {
  for (std::size_t r = 0; r < rows; ++r) {
    float* row = x + r * width;
    const float top = *std::max_element(row, row + width);
    float sum = 0;
    for (std::size_t i = 0; i < width; ++i) {
      row[i] = std::exp(row[i] - top);
      sum += row[i];
    }
    const float inv = 1.0f / sum;
    for (std::size_t i = 0; i < width; ++i) row[i] *= inv;
  }
}

double log_sum_exp(const float* x, std::size_t n) {
  if (n == 0) return -INFINITY;
  const float top = *std::max_element(x, x + n);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += std::exp(static_cast<double>(x[i] - top));
  return static_cast<double>(top) + std::log(sum);
}

}  // namespace rozu::host::neural::kernels
