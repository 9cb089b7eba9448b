// The safetensors reader (host/neural/safetensors.h) on files made from the input.
//
// The input's first byte chooses the form: its low bit set, the rest of the input is the whole
// file; clear, the rest is the header's JSON, given its length in front and followed by a data
// section of (first byte >> 2) * 8 bytes of a known pattern. Bit 1 set, the file is written to the
// scratch folder and opened by path (mapped), else read from the input's bytes.
//
// Checks: a refusal names the file; an accepted file's tensors are ordered by name, unique, each
// found by its name, each inside the data section with exactly element_count × dtype size bytes,
// no two sharing a byte; every tensor converts to floats, and an F32 tensor read in place gives
// the same floats.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/neural/safetensors.h"

namespace {

using namespace rozu::host::neural;

void check_file(const SafetensorsFile& file, const std::byte* data_begin, std::size_t data_size) {
  const std::byte* data_end = data_begin + data_size;
  std::vector<std::pair<const std::byte*, const std::byte*>> ranges;
  const Tensor* previous = nullptr;
  for (const Tensor& t : file.tensors()) {
    FUZZ_CHECK(t.name != "__metadata__", "the metadata taken for a tensor");
    if (previous != nullptr) {
      FUZZ_CHECK(previous->name < t.name, "tensors out of order: %s before %s",
                 previous->name.c_str(), t.name.c_str());
    }
    previous = &t;
    FUZZ_CHECK(file.find(t.name) == &t, "find(%s) gives another tensor", t.name.c_str());
    std::size_t product = 1;
    for (std::int64_t d : t.shape) {
      FUZZ_CHECK(d >= 0, "a negative dimension in %s", t.name.c_str());
      product *= static_cast<std::size_t>(d);
    }
    FUZZ_CHECK(product == element_count(t), "%s: shape product %zu, element_count %zu",
               t.name.c_str(), product, element_count(t));
    FUZZ_CHECK(t.data.size() == product * dtype_size(t.dtype), "%s: %zu bytes for %zu elements",
               t.name.c_str(), t.data.size(), product);
    if (!t.data.empty()) {
      FUZZ_CHECK(t.data.data() >= data_begin && t.data.data() + t.data.size() <= data_end,
                 "%s lies outside the data section", t.name.c_str());
      ranges.emplace_back(t.data.data(), t.data.data() + t.data.size());
    }
    std::vector<float> out(element_count(t));
    to_float(t, out);
    std::span<const float> mapped = mapped_floats(t);
    if (!mapped.empty()) {
      FUZZ_CHECK(mapped.size() == out.size(), "%s: mapped %zu floats of %zu", t.name.c_str(),
                 mapped.size(), out.size());
      FUZZ_CHECK(std::memcmp(mapped.data(), out.data(), out.size() * 4) == 0,
                 "%s: mapped floats differ from the converted ones", t.name.c_str());
    }
  }
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    FUZZ_CHECK(ranges[i].first >= ranges[i - 1].second, "two tensors share bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input input(data, size);
  const uint8_t form = input.byte();
  std::string bytes;
  if (form & 1) {
    bytes = std::string(input.rest());
  } else {
    const std::string_view header = input.rest();
    const std::uint64_t n = header.size();
    bytes.assign(reinterpret_cast<const char*>(&n), 8);
    bytes += header;
    for (std::size_t i = 0; i < static_cast<std::size_t>(form >> 2) * 8; ++i) {
      bytes.push_back(static_cast<char>(i * 37 + 11));
    }
  }
  std::string why;
  std::unique_ptr<SafetensorsFile> file;
  std::string path = "model.safetensors";
  if (form & 2) {
    path = rozu::fuzz::scratch(path);
    rozu::fuzz::write_file(path, bytes);
    file = SafetensorsFile::open(path, &why);
  } else {
    file = SafetensorsFile::from_bytes(std::as_bytes(std::span(bytes)), path, &why);
  }
  if (file == nullptr) {
    FUZZ_CHECK(why.rfind(path + ": ", 0) == 0, "a refusal that does not name the file: %s",
               why.c_str());
    return 0;
  }
  const std::uint64_t header_bytes = [&] {
    std::uint64_t n = 0;
    std::memcpy(&n, bytes.data(), 8);
    return n;
  }();
  FUZZ_CHECK(file->data_section().size() == bytes.size() - 8 - header_bytes,
             "a data section of %zu bytes in a file of %zu with a header of %zu",
             file->data_section().size(), bytes.size(), static_cast<std::size_t>(header_bytes));
  if (!(form & 2)) {
    FUZZ_CHECK(file->data_section().data() ==
                   reinterpret_cast<const std::byte*>(bytes.data()) + 8 + header_bytes,
               "the data section does not start after the header");
  }
  check_file(*file, file->data_section().data(), file->data_section().size());
  return 0;
}
