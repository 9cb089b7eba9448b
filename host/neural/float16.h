// IEEE half precision (float16): the model's weight matrices are held in it, at half the memory of
// float32, and widened back to float32 for the matrix products. A pretrained encoder's weights lie
// well inside its range, and rounding them to its 11 significant bits moves a candidate's
// log-likelihood by about 1e-4 nats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rozu::host::neural {

// One value each way: rounded to nearest, ties to even; NaN stays NaN, out of range becomes
// infinity.
float half_to_float(std::uint16_t half);
std::uint16_t float_to_half(float value);

// n values each way, with the CPU's conversion instructions where it has them.
void widen(const std::uint16_t* in, std::size_t n, float* out);
void narrow(const float* in, std::size_t n, std::uint16_t* out);

// A [rows x cols] matrix of float16 laid out for the encoder's matrix products, which compute
// in[r] . row for many rows at once: blocks of kBlock rows, and within a block, column by column,
// the block's kBlock values of that column (so a block is a [cols x kBlock] row-major matrix).
// Rows past the last are zero.
class Float16Matrix {
 public:
  static constexpr std::size_t kBlock = 48;

  Float16Matrix() = default;
  Float16Matrix(std::size_t rows, std::size_t cols)
      : rows_(rows), cols_(cols), data_((rows + kBlock - 1) / kBlock * kBlock * cols) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::size_t blocks() const { return (rows_ + kBlock - 1) / kBlock; }
  // Block b: cols() x kBlock values.
  const std::uint16_t* block(std::size_t b) const { return data_.data() + b * cols_ * kBlock; }

  // Rows [first, first + values.size() / cols()) from row-major float32 values, rounded.
  void set_rows(std::size_t first, std::span<const float> values);
  // Rows [first, first + count) widened into out, row-major (count * cols() floats).
  void widen_rows(std::size_t first, std::size_t count, float* out) const;

 private:
  std::size_t rows_ = 0, cols_ = 0;
  std::vector<std::uint16_t> data_;
};

}  // namespace rozu::host::neural
