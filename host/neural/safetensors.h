// A safetensors file (a model's weights), mapped read-only: an 8-byte little-endian header length,
// a JSON header naming each tensor's dtype, shape and byte range in the data section, then the
// data section. Nothing in the file is trusted: the header is checked whole on open, and every
// tensor it names lies inside the data section, apart from every other, with exactly the bytes its
// shape needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host::neural {

// The element types we read; a file with any other is refused.
enum class DType { kF32, kF16, kBF16 };

// Bytes of one element of `dtype`.
std::size_t dtype_size(DType dtype);
// The name the file gives `dtype` ("F32", "F16", "BF16").
std::string_view dtype_name(DType dtype);

struct Tensor {
  std::string name;
  DType dtype;
  std::vector<std::int64_t> shape;
  std::span<const std::byte> data;  // inside the mapped file; size == elements * dtype size
};

// The largest header we read (a real model's is tens of kilobytes).
inline constexpr std::uint64_t kMaxHeaderBytes = std::uint64_t{100} << 20;

class SafetensorsFile {
 public:
  SafetensorsFile(const SafetensorsFile&) = delete;
  SafetensorsFile& operator=(const SafetensorsFile&) = delete;
  ~SafetensorsFile();

  // Maps `path` read-only and checks its header; null with a reason naming the file in *why.
  static std::unique_ptr<SafetensorsFile> open(const std::string& path, std::string* why);
  // The same checks over bytes the caller keeps alive while the result lives (for tests and the
  // fuzzer); `name` stands for the file in the reasons.
  static std::unique_ptr<SafetensorsFile> from_bytes(std::span<const std::byte> bytes,
                                                     const std::string& name, std::string* why);

  const Tensor* find(std::string_view name) const;  // null when absent
  // Every tensor, ordered by name.
  std::span<const Tensor> tensors() const { return tensors_; }
  // The path (or name) the file was opened by.
  const std::string& path() const { return path_; }
  // Gives back the memory of the mapped pages that lie wholly inside `bytes` (part of the file):
  // they are read from the file again if touched. A weight copied elsewhere need not stay resident.
  void release(std::span<const std::byte> bytes) const;
  // The bytes after the header, which every tensor's data lies in.
  std::span<const std::byte> data_section() const { return data_section_; }

 private:
  SafetensorsFile() = default;

  std::string path_;
  void* map_ = nullptr;  // the mapping this object owns, if any
  std::size_t map_bytes_ = 0;
  std::vector<Tensor> tensors_;
  std::span<const std::byte> data_section_;
};

// The number of elements of `tensor` (the product of its shape; 1 for a scalar).
std::size_t element_count(const Tensor& tensor);
// Converts the tensor's elements to float32 (F32, F16, BF16); out.size() == element_count.
void to_float(const Tensor& tensor, std::span<float> out);
// The same from element `first` on: min(out.size(), elements after first) of them.
void to_float(const Tensor& tensor, std::size_t first, std::span<float> out);
// The tensor's floats as mapped, when it is F32 and 4-byte aligned in memory; empty otherwise.
std::span<const float> mapped_floats(const Tensor& tensor);

}  // namespace rozu::host::neural
