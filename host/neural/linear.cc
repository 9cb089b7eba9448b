#include "host/neural/linear.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/neural/blas.h"
#include "host/neural/worker_pool.h"

namespace rozu::host::neural::kernels {
namespace {

constexpr std::size_t kBlock = Float16Matrix::kBlock;
std::atomic<LinearPath> chosen_path{LinearPath::kBest};

// out rows get the bias (or zeros) in columns [first, first + count).
void start_with_bias(const float* bias, std::size_t rows, std::size_t first, std::size_t count,
                     std::size_t out_width, float* out) {
  for (std::size_t r = 0; r < rows; ++r) {
    float* row = out + r * out_width + first;
    if (bias != nullptr) {
      std::copy_n(bias + first, count, row);
    } else {
      std::fill_n(row, count, 0.0f);
    }
  }
}

// OpenBLAS over panels of blocks widened into float32: a panel of g blocks is, column by column
// of the weight, the g blocks' values one after another, a [cols x 48g] row-major matrix that is
// the transposed weight's slice.
void linear_openblas(const float* in, std::size_t rows, std::size_t in_stride,
                     const Float16Matrix& weight, const float* bias, float* out) {
  const std::size_t k = weight.cols(), out_width = weight.rows();
  constexpr std::size_t kPanelFloats = std::size_t{1} << 22;
  const std::size_t per_panel = std::max<std::size_t>(1, kPanelFloats / (k * kBlock));
  thread_local std::vector<float> panel_floats;
  panel_floats.resize(per_panel * kBlock * k);
  float* const panel = panel_floats.data();  // the workers see the caller's buffer by this
  for (std::size_t first_block = 0; first_block < weight.blocks(); first_block += per_panel) {
    const std::size_t blocks = std::min(per_panel, weight.blocks() - first_block);
    const std::size_t width = blocks * kBlock;
    constexpr std::size_t kColumns = 64;
    workers::run((k + kColumns - 1) / kColumns, [&](std::size_t chunk) {
      for (std::size_t c = chunk * kColumns; c < std::min(k, (chunk + 1) * kColumns); ++c) {
        for (std::size_t b = 0; b < blocks; ++b) {
          widen(weight.block(first_block + b) + c * kBlock, kBlock, panel + c * width + b * kBlock);
        }
      }
    });
    const std::size_t first = first_block * kBlock;
    const std::size_t count = std::min(width, out_width - first);
    start_with_bias(bias, rows, first, count, out_width, out);
    blas::sgemm(false, false, rows, count, k, 1.0f, in, in_stride, panel, width, 1.0f, out + first,
                out_width);
  }
}

#if defined(__x86_64__)
// 16 float16 values widened (the zero-masked form, which GCC's headers do not warn about).
__attribute__((target("avx512f"))) inline __m512 widen16(const std::uint16_t* at) {
  return _mm512_maskz_cvtph_ps(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// Up to kRows input rows against one block: 3 x 16 outputs a row in 3 * kRows registers, each
// step along the weight's columns widening the block's 48 values and broadcasting each row's one.
template <std::size_t kRows>
__attribute__((target("avx512f"))) void block_product(const float* in, std::size_t in_stride,
                                                      const std::uint16_t* block, std::size_t k,
                                                      const float* bias, std::size_t count,
                                                      float* out, std::size_t out_width) {
  __m512 acc[kRows][3];
  const __mmask16 masks[3] = {static_cast<__mmask16>(count >= 16 ? 0xFFFF : (1u << count) - 1),
                              static_cast<__mmask16>(count >= 32   ? 0xFFFF
                                                     : count <= 16 ? 0
                                                                   : (1u << (count - 16)) - 1),
                              static_cast<__mmask16>(count >= 48   ? 0xFFFF
                                                     : count <= 32 ? 0
                                                                   : (1u << (count - 32)) - 1)};
  for (std::size_t v = 0; v < 3; ++v) {
    const __m512 start =
        bias != nullptr ? _mm512_maskz_loadu_ps(masks[v], bias + 16 * v) : _mm512_setzero_ps();
    for (std::size_t r = 0; r < kRows; ++r) acc[r][v] = start;
  }
  for (std::size_t c = 0; c < k; ++c, block += kBlock) {
    const __m512 w0 = widen16(block);
    const __m512 w1 = widen16(block + 16);
    const __m512 w2 = widen16(block + 32);
    for (std::size_t r = 0; r < kRows; ++r) {
      const __m512 x = _mm512_set1_ps(in[r * in_stride + c]);
      acc[r][0] = _mm512_fmadd_ps(x, w0, acc[r][0]);
      acc[r][1] = _mm512_fmadd_ps(x, w1, acc[r][1]);
      acc[r][2] = _mm512_fmadd_ps(x, w2, acc[r][2]);
    }
  }
  for (std::size_t r = 0; r < kRows; ++r) {
    for (std::size_t v = 0; v < 3; ++v) {
      _mm512_mask_storeu_ps(out + r * out_width + 16 * v, masks[v], acc[r][v]);
    }
  }
}

constexpr std::size_t kRowsAtOnce = 8;

// block_product<n> for n = 1 ... kRowsAtOnce, at [n - 1].
template <std::size_t... kN>
constexpr auto products_for(std::index_sequence<kN...>) {
  return std::array{&block_product<kN + 1>...};
}
constexpr auto kProducts = products_for(std::make_index_sequence<kRowsAtOnce>());

// Rows [first, first + n) of in against block b, n from 1 to kRowsAtOnce.
void rows_on_block(const float* in, std::size_t n, std::size_t in_stride,
                   const Float16Matrix& weight, std::size_t b, const float* bias, float* out) {
  const std::size_t first_out = b * kBlock;
  const std::size_t count = std::min(kBlock, weight.rows() - first_out);
  const float* b_bias = bias != nullptr ? bias + first_out : nullptr;
  float* o = out + first_out;
  const std::size_t k = weight.cols(), w = weight.rows();
  kProducts[n - 1](in, in_stride, weight.block(b), k, b_bias, count, o, w);
}

// The AVX-512 kernel: each task one block of the weight against every input row, so that the
// block stays in the core's cache while the rows stream past it.
void linear_avx512(const float* in, std::size_t rows, std::size_t in_stride,
                   const Float16Matrix& weight, const float* bias, float* out) {
  workers::run(weight.blocks(), [&](std::size_t b) {
    for (std::size_t r = 0; r < rows; r += kRowsAtOnce) {
      rows_on_block(in + r * in_stride, std::min(kRowsAtOnce, rows - r), in_stride, weight, b, bias,
                    out + r * weight.rows());
    }
  });
}

bool has_avx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}
#endif

}  // namespace

void set_linear_path(LinearPath path) { chosen_path = path; }

namespace {
bool avx512_path() {
#if defined(__x86_64__)
  return chosen_path == LinearPath::kBest && has_avx512();
#else
  return false;
#endif
}
}  // namespace

bool open_linear(std::string* why) { return avx512_path() || blas::open(why); }

std::string linear_path_name() {
  return avx512_path() ? "AVX-512" : "OpenBLAS " + blas::core_name();
}

void linear(const float* in, std::size_t rows, std::size_t in_stride, const Float16Matrix& weight,
            const float* bias, float* out) {
  if (rows == 0 || weight.rows() == 0) return;
  if (weight.cols() == 0) return start_with_bias(bias, rows, 0, weight.rows(), weight.rows(), out);
#if defined(__x86_64__)
  if (avx512_path()) return linear_avx512(in, rows, in_stride, weight, bias, out);
#endif
  linear_openblas(in, rows, in_stride, weight, bias, out);
}

}  // namespace rozu::host::neural::kernels
