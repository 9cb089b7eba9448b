/*
 * Runs the numeric steps of a transformer on plain float arrays: attention, layer normalisation,
 * GELU, softmax and log-sum-exp. The public functions at the end wrap the loops above them; gelu
 * and add_layer_norm also split their work into blocks for workers::run, while the others run on
 * the calling thread. Attention, softmax and log-sum-exp share one scheme: subtract the largest
 * value, then exponentiate with exp_of, so the largest term is 1 and the sum cannot overflow.
 * Apart from attention and log-sum-exp, results overwrite the input.
 */
#include "host/neural/kernels.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "host/neural/worker_pool.h"

// The element-wise loops are written so that the compiler vectorises them, and built for AVX-512
// and AVX2 beside the baseline, the CPU choosing at load time.
#if defined(__x86_64__) && !defined(__clang__)
#define ROZU_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ROZU_VECTOR_CLONES
#endif

namespace rozu::host::neural::kernels {
namespace {

// e^x to about float precision (relative error under 2e-7) in straight-line arithmetic: x =
// (n + f) ln 2 with n whole and |f| <= 1/2, 2^f from its series, 2^n put in the exponent bits.
inline float exp_of(float x) {
  // The limits keep n between -126 and 127, so the exponent field built below stays between 1 and
  // 254. Anything under -87 gives a tiny positive number, not zero.
  x = std::min(std::max(x, -87.0f), 88.0f);
  const float y = x * 1.44269504088896341f;
  constexpr float kRound = 12582912.0f;  // 1.5 * 2^23: adding it rounds to a whole number
  // Relies on float rounding at this size, so arithmetic that lets the compiler cancel the two
  // steps would break it. For x = 1, y is 1.4427, n is 1, f is 0.3069, and 1.3591 * 2 gives
  // 2.7183.
  const float n = (y + kRound) - kRound;
  const float f = (y - n) * 0.693147180559945309f;
  float p = 1.0f / 5040;
  p = p * f + 1.0f / 720;
  p = p * f + 1.0f / 120;
  p = p * f + 1.0f / 24;
  p = p * f + 1.0f / 6;
  p = p * f + 0.5f;
  p = p * f + 1.0f;
  p = p * f + 1.0f;
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 127) << 23;
  return p * std::bit_cast<float>(bits);
}

// erf(x), absolute error under 2e-7 (Abramowitz and Stegun 7.1.26).
inline float erf_of(float x) {
  const float a = std::fabs(x);
  const float t = 1.0f / (1.0f + 0.3275911f * a);
  float p = 1.061405429f;
  p = p * t - 1.453152027f;
  p = p * t + 1.421413741f;
  p = p * t - 0.284496736f;
  p = p * t + 0.254829592f;
  const float r = 1.0f - p * t * exp_of(-a * a);
  // The series holds for x >= 0; erf is odd, so a negative x takes the negated result.
  return x < 0 ? -r : r;
}

ROZU_VECTOR_CLONES void gelu_loop(float* x, std::size_t n) {
  constexpr float kInvSqrt2 = 0.70710678118654752f;
  for (std::size_t i = 0; i < n; ++i) x[i] = 0.5f * x[i] * (1.0f + erf_of(x[i] * kInvSqrt2));
}

// x[i] = e^(x[i] - shift); returns their sum.
ROZU_VECTOR_CLONES float exp_shifted(float* x, std::size_t n, float shift) {
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = exp_of(x[i] - shift);
    sum += x[i];
  }
  return sum;
}

// The sum of e^(x[i] - shift), in blocks so that rounding does not grow with n.
ROZU_VECTOR_CLONES double sum_exp_shifted(const float* x, std::size_t n, float shift) {
  // Each block is summed in float, which vectorises well, and only the block sums are added in
  // double.
  constexpr std::size_t kBlock = 1024;
  double total = 0;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t end = std::min(n, start + kBlock);
    float sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += exp_of(x[i] - shift);
    total += sum;
  }
  return total;
}

ROZU_VECTOR_CLONES void attention_loop(const float* q, const float* k, const float* v, float* c,
                                       std::size_t asking, std::size_t length, std::size_t width,
                                       std::size_t stride, float scale, float* scores) {
  // q and c move on one row of `stride` floats, of which the first `width` are used. k and v are
  // read again for every row, so c must not overlap them; `scores` needs room for `length` floats.
  for (std::size_t a = 0; a < asking; ++a, q += stride, c += stride) {
    float top = -INFINITY;
    for (std::size_t j = 0; j < length; ++j) {
      const float* key = k + j * stride;
      float dot = 0;
#pragma omp simd reduction(+ : dot)
      for (std::size_t i = 0; i < width; ++i) dot += q[i] * key[i];
      scores[j] = dot * scale;
      top = std::max(top, scores[j]);
    }
    // The best score becomes e^0 = 1, so the sum is at least 1 and its inverse at most 1. With a
    // length of 0 both inner loops are skipped and the row of c is left at zero.
    const float inv = 1.0f / exp_shifted(scores, length, top);
    std::fill_n(c, width, 0.0f);
    for (std::size_t j = 0; j < length; ++j) {
      const float weight = scores[j] * inv;
      const float* value = v + j * stride;
      for (std::size_t i = 0; i < width; ++i) c[i] += weight * value[i];
    }
  }
}

void layer_norm_row(float* row, const float* residual, std::size_t width, const float* gamma,
                    const float* beta, float eps) {
  if (residual != nullptr) {
    for (std::size_t i = 0; i < width; ++i) row[i] += residual[i];
  }
  // The sums are kept in double so that rounding stays small over a wide row.
  double sum = 0;
  for (std::size_t i = 0; i < width; ++i) sum += row[i];
  const double mean = sum / static_cast<double>(width);
  double squares = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const double d = row[i] - mean;
    squares += d * d;
  }
  const double variance = squares / static_cast<double>(width);
  // eps keeps the root above zero when all values in the row are equal. With a tiny eps, the row
  // {1, 3} has mean 2 and variance 1 and becomes {-1, 1} before gamma and beta.
  const auto scale = static_cast<float>(1.0 / std::sqrt(variance + static_cast<double>(eps)));
  const auto m = static_cast<float>(mean);
  for (std::size_t i = 0; i < width; ++i) row[i] = (row[i] - m) * scale * gamma[i] + beta[i];
}

}  // namespace

void attention_head(const float* q, const float* k, const float* v, float* c, std::size_t asking,
                    std::size_t length, std::size_t width, std::size_t stride, float scale,
                    float* scratch) {
  attention_loop(q, k, v, c, asking, length, width, stride, scale, scratch);
}

void add_layer_norm(float* x, const float* residual, std::size_t rows, std::size_t width,
                    const float* gamma, const float* beta, float eps) {
  assert(width > 0);
  constexpr std::size_t kRows = 16;
  // Rounds up to whole blocks: 40 rows make 3, the last holding rows 32 to 39. Each block writes
  // only its own rows, so blocks do not depend on each other.
  workers::run((rows + kRows - 1) / kRows, [&](std::size_t block) {
    const std::size_t end = std::min(rows, (block + 1) * kRows);
    for (std::size_t r = block * kRows; r < end; ++r) {
      layer_norm_row(x + r * width, residual != nullptr ? residual + r * width : nullptr, width,
                     gamma, beta, eps);
    }
  });
}

void gelu(float* x, std::size_t n) {
  constexpr std::size_t kChunk = 1 << 14;
  // With n = 40000 there are 3 chunks, and the last covers the remaining 7232 values.
  workers::run((n + kChunk - 1) / kChunk, [&](std::size_t i) {
    const std::size_t start = i * kChunk;
    gelu_loop(x + start, std::min(kChunk, n - start));
  });
}

void softmax_rows(float* x, std::size_t rows, std::size_t width) {
  for (std::size_t r = 0; r < rows; ++r) {
    float* row = x + r * width;
    // Needs a width of at least 1, as the largest element is read directly.
    const float top = *std::max_element(row, row + width);
    const float inv = 1.0f / exp_shifted(row, width, top);
    for (std::size_t i = 0; i < width; ++i) row[i] *= inv;
  }
}

double log_sum_exp(const float* x, std::size_t n) {
  // The logarithm of an empty sum, which also keeps max_element from being read on an empty range.
  if (n == 0) return -INFINITY;
  const float top = *std::max_element(x, x + n);
  // Adds back the value taken out of each exponent: {1000, 1000} gives 1000 + ln 2 = 1000.693,
  // though e^1000 itself would overflow.
  return static_cast<double>(top) + std::log(sum_exp_shifted(x, n, top));
}

}  // namespace rozu::host::neural::kernels
