#include "host/neural/float16.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "host/neural/blas.h"
#include "host/neural/linear.h"

namespace rozu::host::neural {
namespace {

TEST(Float16, RoundsToNearestEvenAndKeepsSpecialValues) {
  struct Case {
    float value;
    std::uint16_t half;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},  // the largest half
      {65520.0f, 0x7C00},  // half-way to the next: rounds to infinity
      {1e6f, 0x7C00},      // out of range
      {-inf, 0xFC00},
      {1.0f + 1.0f / 2048, 0x3C00},          // a tie: stays on the even 1.0
      {1.0f + 3.0f / 2048, 0x3C02},          // a tie: goes up to the even neighbour
      {1.0f + 1.0f / 2048 + 1e-7f, 0x3C01},  // just past the tie
      {std::ldexp(1.0f, -14), 0x0400},       // the smallest normal
      {std::ldexp(1.0f, -24), 0x0001},       // the smallest subnormal
      {std::ldexp(1.0f, -25), 0x0000},       // half of it: a tie, to the even zero
      {std::ldexp(1.5f, -25), 0x0001},       // above the tie
      {std::ldexp(3.0f, -25), 0x0002},       // 1.5 subnormal steps: a tie, to the even 2
      {std::ldexp(1023.5f, -24), 0x0400},    // the last subnormal rounds up into the normals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(float_to_half(c.value), c.half);
    std::uint16_t fast = 0;
    narrow(&c.value, 1, &fast);
    EXPECT_EQ(fast, c.half);
  }
  EXPECT_TRUE(std::isnan(half_to_float(float_to_half(std::nanf("")))));
  // Every half comes back unchanged through float32.
  for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
    const auto half = static_cast<std::uint16_t>(h);
    const bool nan = (h & 0x7C00u) == 0x7C00u && (h & 0x3FFu) != 0;
    if (!nan) {
      ASSERT_EQ(float_to_half(half_to_float(half)), half) << h;
    }
  }
}

TEST(Float16, TheVectorPathsAgreeWithTheScalarOnes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> significand(1, 2);
  std::uniform_int_distribution<int> exponent(-30, 17);
  std::vector<float> values(4099);  // not a multiple of the vectors' width
  // Values in the half's range and around it, subnormals among them, of either sign.
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = std::ldexp(significand(random), exponent(random)) * (i % 2 == 0 ? 1.0f : -1.0f);
  }
  std::vector<std::uint16_t> halves(values.size());
  narrow(values.data(), values.size(), halves.data());
  std::vector<float> back(values.size());
  widen(halves.data(), halves.size(), back.data());
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(halves[i], float_to_half(values[i])) << values[i];
    ASSERT_EQ(back[i], half_to_float(halves[i])) << values[i];
  }
}

TEST(Float16Matrix, FillsInChunksAndWidensRows) {
  const std::size_t rows = 5, cols = 3;
  std::vector<float> values(rows * cols);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.25f * static_cast<float>(i) - 1;
  Float16Matrix m(rows, cols);
  m.set_rows(0, std::span<const float>(values).first(2 * cols));
  m.set_rows(2, std::span<const float>(values).subspan(2 * cols));
  std::vector<float> out(2 * cols);
  m.widen_rows(3, 2, out.data());
  EXPECT_EQ(out, std::vector<float>(values.begin() + 3 * cols, values.end()));
}

// The product against one in double precision over the widened weights, on both paths, with
// shapes that leave part of a block and of a group of rows, and a weight that takes several of
// OpenBLAS's panels.
TEST(Float16Matrix, LinearLayerMatchesTheProductOnBothPaths) {
  std::string why;
  ASSERT_TRUE(blas::open(&why)) << why;
  struct Shape {
    std::size_t rows, in_width, out_width;
  };
  const Shape shapes[] = {{1, 5, 1}, {9, 64, 50}, {17, 768, 97}, {3, 1000, 4200}};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> uniform(-1, 1);
  for (const auto path : {kernels::LinearPath::kBest, kernels::LinearPath::kOpenBlas}) {
    kernels::set_linear_path(path);
    for (const Shape& shape : shapes) {
      const std::size_t stride = shape.in_width + 3;
      std::vector<float> in(shape.rows * stride), weights(shape.out_width * shape.in_width),
          bias(shape.out_width);
      for (float& v : in) v = uniform(random);
      for (float& v : weights) v = uniform(random);
      for (float& v : bias) v = uniform(random);
      Float16Matrix w(shape.out_width, shape.in_width);
      w.set_rows(0, weights);
      for (const bool with_bias : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << (path == kernels::LinearPath::kBest ? "best" : "OpenBLAS") << ", "
                     << shape.rows << " x " << shape.in_width << " -> " << shape.out_width
                     << (with_bias ? ", bias" : ""));
        const float* b = with_bias ? bias.data() : nullptr;
        std::vector<float> out(shape.rows * shape.out_width, NAN);
        kernels::linear(in.data(), shape.rows, stride, w, b, out.data());
        std::vector<float> widened(shape.in_width);
        for (std::size_t o = 0; o < shape.out_width; ++o) {
          w.widen_rows(o, 1, widened.data());
          for (std::size_t r = 0; r < shape.rows; ++r) {
            double sum = b == nullptr ? 0 : b[o];
            for (std::size_t k = 0; k < shape.in_width; ++k) {
              sum += double{in[r * stride + k]} * widened[k];
            }
            ASSERT_NEAR(out[r * shape.out_width + o], sum, 1e-3) << "row " << r << ", output " << o;
          }
        }
      }
    }
  }
  kernels::set_linear_path(kernels::LinearPath::kBest);
}

}  // namespace
}  // namespace rozu::host::neural
