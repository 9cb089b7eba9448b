#include "host/neural/float16.h"

#include <bit>
#include <cassert>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace rozu::host::neural {
namespace {

#if defined(__x86_64__)
// Eight values at a time with F16C's vcvtph2ps and vcvtps2ph, the rest one by one.
__attribute__((target("avx,f16c"))) void widen_f16c(const std::uint16_t* in, std::size_t n,
                                                    float* out) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm256_storeu_ps(out + i, _mm256_cvtph_ps(h));
  }
  for (; i < n; ++i) out[i] = half_to_float(in[i]);
}

__attribute__((target("avx,f16c"))) void narrow_f16c(const float* in, std::size_t n,
                                                     std::uint16_t* out) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), h);
  }
  for (; i < n; ++i) out[i] = float_to_half(in[i]);
}

// AVX as the compiler's run time sees it (the system saving its registers included), and F16C
// from CPUID leaf 1 (ECX bit 29), which not every compiler's run time names.
bool has_f16c() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __builtin_cpu_supports("avx") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 &&
           (ecx & (1u << 29)) != 0;
  }();
  return has;
}
#endif

}  // namespace

float half_to_float(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
  std::uint32_t exponent = (half >> 10) & 0x1Fu;
  std::uint32_t mantissa = half & 0x3FFu;
  std::uint32_t bits = sign;
  if (exponent == 0x1F) {
    bits |= 0x7F800000u | (mantissa << 13);  // infinity or NaN
  } else if (exponent != 0) {
    bits |= ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa != 0) {
    // A subnormal half: shift it up into a normal float.
    exponent = 113;
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --exponent;
    }
    bits |= (exponent << 23) | ((mantissa & 0x3FFu) << 13);
  }
  return std::bit_cast<float>(bits);
}

std::uint16_t float_to_half(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) {  // infinity, or NaN kept quiet and non-zero
    return static_cast<std::uint16_t>(sign | 0x7C00u |
                                      (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0));
  }
  // The value's exponent as a half's (15 is 2^0); below 1 the half is subnormal or zero.
  const int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 0x1F) return static_cast<std::uint16_t>(sign | 0x7C00u);
  std::uint32_t shift = 13;
  std::uint32_t kept;
  if (e <= 0) {
    if (e < -10) return sign;  // under half the smallest subnormal
    mantissa |= 0x800000u;     // the implicit bit
    shift = static_cast<std::uint32_t>(14 - e);
    kept = mantissa >> shift;
  } else {
    kept = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
  }
  // Round to nearest, ties to even; a carry out of the mantissa steps the exponent, as it should.
  const std::uint32_t rest = mantissa & ((1u << shift) - 1);
  const std::uint32_t half_way = 1u << (shift - 1);
  if (rest > half_way || (rest == half_way && (kept & 1u) != 0)) ++kept;
  return static_cast<std::uint16_t>(sign | kept);
}

void widen(const std::uint16_t* in, std::size_t n, float* out) {
#if defined(__x86_64__)
  if (has_f16c()) return widen_f16c(in, n, out);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = half_to_float(in[i]);
}

void narrow(const float* in, std::size_t n, std::uint16_t* out) {
#if defined(__x86_64__)
  if (has_f16c()) return narrow_f16c(in, n, out);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = float_to_half(in[i]);
}

void Float16Matrix::set_rows(std::size_t first, std::span<const float> values) {
  assert(cols_ > 0 && values.size() % cols_ == 0 && first + values.size() / cols_ <= rows_);
  std::vector<std::uint16_t> row(cols_);
  for (std::size_t r = 0; r * cols_ < values.size(); ++r) {
    narrow(values.data() + r * cols_, cols_, row.data());
    const std::size_t at = first + r;
    std::uint16_t* out = data_.data() + (at / kBlock) * cols_ * kBlock + at % kBlock;
    for (std::size_t k = 0; k < cols_; ++k) out[k * kBlock] = row[k];
  }
}

void Float16Matrix::widen_rows(std::size_t first, std::size_t count, float* out) const {
  assert(first + count <= rows_);
  for (std::size_t at = first; at < first + count; ++at, out += cols_) {
    const std::uint16_t* in = data_.data() + (at / kBlock) * cols_ * kBlock + at % kBlock;
    for (std::size_t k = 0; k < cols_; ++k) out[k] = half_to_float(in[k * kBlock]);
  }
}

}  // namespace rozu::host::neural
