/*
 * Opens a safetensors file as a read-only mapping and hands out its tensors as views into that
 * mapping, without copying their data. open maps the file and passes the bytes to from_bytes,
 * where the header is parsed, each entry is checked against the data section and overlaps are
 * refused before an object exists. The later functions rely on those checks instead of repeating
 * them: lookup needs the name order, and element counts need byte ranges that fit the shape.
 * Tensor data is valid only as long as the mapping, or the caller's bytes, stay alive.
 */
#include "host/neural/safetensors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "host/neural/float16.h"

namespace rozu::host::neural {
namespace {

static_assert(std::endian::native == std::endian::little,
              "safetensors data is little-endian and is read in place");

using Json = nlohmann::json;

std::optional<DType> dtype_from(std::string_view name) {
  if (name == "F32") return DType::kF32;
  if (name == "F16") return DType::kF16;
  if (name == "BF16") return DType::kBF16;
  return std::nullopt;
}

// One tensor's entry of the header, checked on its own; the data section is `data`.
struct Entry {
  std::string name;
  DType dtype;
  std::vector<std::int64_t> shape;
  // Offsets from the start of the data section, not of the file; `end` is exclusive.
  std::uint64_t begin = 0, end = 0;
};

// Checks run from kind to value, because the JSON getters used here throw on a value of the wrong
// type. `reason` leaves out the file, which from_bytes puts in front.
std::optional<Entry> read_entry(const std::string& name, const Json& value,
                                std::uint64_t data_bytes, std::string& reason) {
  const std::string tensor = "tensor \"" + name + "\"";
  if (!value.is_object()) {
    reason = tensor + " is not described by a JSON object";
    return std::nullopt;
  }
  auto dtype_it = value.find("dtype");
  auto shape_it = value.find("shape");
  auto offsets_it = value.find("data_offsets");
  if (dtype_it == value.end() || shape_it == value.end() || offsets_it == value.end()) {
    reason = tensor + " lacks one of dtype, shape and data_offsets";
    return std::nullopt;
  }
  if (!dtype_it->is_string()) {
    reason = tensor + " has a dtype that is not a string";
    return std::nullopt;
  }
  const auto& dtype_text = dtype_it->get_ref<const std::string&>();
  std::optional<DType> dtype = dtype_from(dtype_text);
  if (!dtype) {
    reason =
        tensor + " has the dtype " + Json(dtype_text).dump() + " (only F32, F16 and BF16 are read)";
    return std::nullopt;
  }
  Entry entry{name, *dtype, {}, 0, 0};
  // The parser stores only non-negative integers that fit 64 bits as unsigned, so -1, 1.5 and
  // larger numbers are all refused here and the get calls below are exact.
  if (!offsets_it->is_array() || offsets_it->size() != 2 ||
      !(*offsets_it)[0].is_number_unsigned() || !(*offsets_it)[1].is_number_unsigned()) {
    reason = tensor + " has data_offsets that are not two sizes";
    return std::nullopt;
  }
  entry.begin = (*offsets_it)[0].get<std::uint64_t>();
  entry.end = (*offsets_it)[1].get<std::uint64_t>();
  // Once this holds, end - begin cannot wrap and data + end stays within the file. begin == end is
  // allowed, as a tensor with a zero dimension needs it.
  if (entry.begin > entry.end || entry.end > data_bytes) {
    reason = tensor + " has the data_offsets [" + std::to_string(entry.begin) + ", " +
             std::to_string(entry.end) + "], not a range inside the data section of " +
             std::to_string(data_bytes) + " bytes";
    return std::nullopt;
  }
  if (!shape_it->is_array()) {
    reason = tensor + " has a shape that is not an array";
    return std::nullopt;
  }
  // The element count, kept no larger than the data section can hold, so that it never overflows.
  const std::uint64_t size = dtype_size(*dtype);
  // With 24 data bytes of F32 this is 6. Shape [2, 3] passes: 1 <= 6 / 2, then 2 <= 6 / 3, giving
  // 6 elements. Shape [2, 4] is refused at its second dimension, since 2 > 6 / 4 = 1. Dividing the
  // limit avoids a product that might overflow.
  const std::uint64_t max_elements = data_bytes / size;
  std::uint64_t elements = 1;
  bool empty = false;
  for (const Json& dim : *shape_it) {
    // The upper bound keeps the cast to the signed type of `shape` exact.
    if (!dim.is_number_unsigned() ||
        dim.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      reason = tensor + " has a shape that is not a list of sizes";
      return std::nullopt;
    }
    const auto n = dim.get<std::uint64_t>();
    entry.shape.push_back(static_cast<std::int64_t>(n));
    // Has to be set before the next test, whose division by n would otherwise be by zero. Later
    // dimensions are still checked for type and recorded, but no longer multiplied.
    if (n == 0) empty = true;
    if (!empty && (elements > max_elements / n)) {
      reason = tensor + " has a shape larger than the file's data";
      return std::nullopt;
    }
    if (!empty) elements *= n;
  }
  if (empty) elements = 0;
  // The range has to match exactly, not merely be large enough. An empty shape is a scalar:
  // elements stays 1, so F32 needs 4 bytes. The product cannot overflow, as elements is at most
  // data_bytes / size.
  if (entry.end - entry.begin != elements * size) {
    reason = tensor + " has " + std::to_string(entry.end - entry.begin) +
             " bytes of data where its shape and dtype need " + std::to_string(elements * size);
    return std::nullopt;
  }
  return entry;
}

// Reads and checks the header of `bytes`; the tensors, ordered by name, on success.
std::optional<std::vector<Tensor>> read_header(std::span<const std::byte> bytes,
                                               std::string& reason) {
  // The length field takes 8 bytes; this test also keeps the subtractions of 8 below from
  // wrapping.
  if (bytes.size() < 8) {
    reason = "is too short for a safetensors file (" + std::to_string(bytes.size()) + " bytes)";
    return std::nullopt;
  }
  std::uint64_t header_bytes = 0;
  // Copied instead of read through a cast pointer, since from_bytes may be given bytes of any
  // alignment.
  std::memcpy(&header_bytes, bytes.data(), 8);
  if (header_bytes > kMaxHeaderBytes) {
    reason = "has a header length of " + std::to_string(header_bytes) +
             " bytes (not a safetensors file, or a damaged one)";
    return std::nullopt;
  }
  // In a file of 100 bytes a header of 92 just fits and leaves an empty data section, while 93 is
  // refused.
  if (header_bytes > bytes.size() - 8) {
    reason = "is truncated: its header of " + std::to_string(header_bytes) +
             " bytes does not fit in the file's " + std::to_string(bytes.size()) + " bytes";
    return std::nullopt;
  }
  const auto* text = reinterpret_cast<const char*>(bytes.data()) + 8;
  // The zero test comes first, as text[0] may lie past the end of the file when there is no
  // header. Leading white space, which the JSON parser would accept, is refused here.
  if (header_bytes == 0 || text[0] != '{') {
    reason = "has a header that is not a JSON object";
    return std::nullopt;
  }
  // With exceptions off, a syntax error yields a discarded value, which the next test turns into a
  // reason.
  Json header = Json::parse(text, text + header_bytes, nullptr, /*allow_exceptions=*/false);
  if (header.is_discarded() || !header.is_object()) {
    reason = "has a header that is not valid JSON";
    return std::nullopt;
  }
  const std::uint64_t data_bytes = bytes.size() - 8 - header_bytes;
  const std::byte* data = bytes.data() + 8 + header_bytes;
  std::vector<Entry> entries;
  for (const auto& [name, value] : header.items()) {
    if (name == "__metadata__") {
      if (!value.is_object()) {
        reason = "has a __metadata__ that is not a JSON object";
        return std::nullopt;
      }
      continue;
    }
    std::optional<Entry> entry = read_entry(name, value, data_bytes, reason);
    // One bad entry refuses the whole file, so no partial list of tensors gets out.
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  // No two tensors share a byte: ordered by where they begin, each ends before the next begins.
  std::vector<const Entry*> by_offset;
  // Pointers into `entries` stay valid because nothing is added to it from here on.
  for (const Entry& e : entries) by_offset.push_back(&e);
  // At equal starts the shorter range comes first, so an empty tensor at [0, 0) sorts before [0,
  // 8) and does not count as an overlap.
  std::sort(by_offset.begin(), by_offset.end(), [](const Entry* a, const Entry* b) {
    return a->begin != b->begin ? a->begin < b->begin : a->end < b->end;
  });
  // Comparing neighbours is enough: if each range ends no later than the next begins, no two
  // ranges further apart can meet. [0, 8) and [8, 12) pass; [0, 8) and [4, 12) fail as 4 < 8. Gaps
  // are accepted.
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    const Entry& a = *by_offset[i - 1];
    const Entry& b = *by_offset[i];
    if (b.begin < a.end) {
      reason = "has the tensors \"" + a.name + "\" and \"" + b.name + "\" overlapping";
      return std::nullopt;
    }
  }
  // The JSON object keeps its keys ordered, so the tensors come ordered by name.
  std::vector<Tensor> tensors;
  tensors.reserve(entries.size());
  for (Entry& e : entries) {
    // Name and shape are moved out of the entry, so by_offset must not be used after this. The
    // data is only a view into `bytes`.
    tensors.push_back(Tensor{std::move(e.name),
                             e.dtype,
                             std::move(e.shape),
                             {data + e.begin, static_cast<std::size_t>(e.end - e.begin)}});
  }
  return tensors;
}

}  // namespace

// read_entry and element_count divide by this, so no path may return 0, not even the one after the
// switch.
std::size_t dtype_size(DType dtype) {
  switch (dtype) {
    case DType::kF32:
      return 4;
    case DType::kF16:
    case DType::kBF16:
      return 2;
  }
  return 4;
}

std::string_view dtype_name(DType dtype) {
  switch (dtype) {
    case DType::kF32:
      return "F32";
    case DType::kF16:
      return "F16";
    case DType::kBF16:
      return "BF16";
  }
  return "?";
}

// map_ is null for an object made by from_bytes, whose bytes belong to the caller. Unmapping ends
// the life of every span handed out from a mapped file.
SafetensorsFile::~SafetensorsFile() {
  if (map_ != nullptr) ::munmap(map_, map_bytes_);
}

void SafetensorsFile::release(std::span<const std::byte> bytes) const {
  if (map_ == nullptr || bytes.empty()) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto map_begin = reinterpret_cast<std::uintptr_t>(map_);
  const auto begin = std::max(reinterpret_cast<std::uintptr_t>(bytes.data()), map_begin);
  const auto end = std::min(reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size()),
                            map_begin + map_bytes_);
  // The start is rounded up and the end down, so that a page shared with a neighbouring tensor is
  // kept. With 4096-byte pages, bytes 100 to 9000 of the mapping give 4096 to 8192, one page. A
  // range inside a single page gives last <= first, and nothing is dropped.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  // A private read-only mapping of a file: dropped pages come back from the file unchanged.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

std::unique_ptr<SafetensorsFile> SafetensorsFile::from_bytes(std::span<const std::byte> bytes,
                                                             const std::string& name,
                                                             std::string* why) {
  std::string reason;
  std::optional<std::vector<Tensor>> tensors = read_header(bytes, reason);
  if (!tensors) {
    if (why != nullptr) *why = name + ": " + reason;
    return nullptr;
  }
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  std::unique_ptr<SafetensorsFile> file(new SafetensorsFile());
  file->path_ = name;
  file->tensors_ = std::move(*tensors);
  std::uint64_t header_bytes = 0;
  std::memcpy(&header_bytes, bytes.data(), 8);
  // read_header has already shown that this length fits, so subspan stays in range.
  file->data_section_ = bytes.subspan(8 + static_cast<std::size_t>(header_bytes));
  return file;
}

std::unique_ptr<SafetensorsFile> SafetensorsFile::open(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::unique_ptr<SafetensorsFile> {
    if (why != nullptr) *why = path + ": " + reason;
    return nullptr;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved before close, which may overwrite errno; the mmap error below is kept for the same
    // reason.
    const int error = errno;
    ::close(fd);
    return fail(std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("is not a regular file");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size < 8) {
    ::close(fd);
    return fail("is too short for a safetensors file (" + std::to_string(size) + " bytes)");
  }
  // The mapping outlives the descriptor, so the file can be closed right after this whether or not
  // it succeeded.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int map_error = errno;
  ::close(fd);
  if (map == MAP_FAILED) return fail(std::string("cannot be mapped: ") + std::strerror(map_error));
  std::unique_ptr<SafetensorsFile> file =
      from_bytes({static_cast<const std::byte*>(map), size}, path, why);
  // No object owns the mapping yet when the checks fail, so it is released here by hand. On
  // success the two assignments below pass it to the destructor.
  if (file == nullptr) {
    ::munmap(map, size);
    return nullptr;
  }
  file->map_ = map;
  file->map_bytes_ = size;
  return file;
}

// The binary search depends on tensors_ being ordered by name, as read_header leaves it. The
// pointer returned is into tensors_ and lives as long as this object.
const Tensor* SafetensorsFile::find(std::string_view name) const {
  auto it = std::lower_bound(tensors_.begin(), tensors_.end(), name,
                             [](const Tensor& t, std::string_view n) { return t.name < n; });
  return it != tensors_.end() && it->name == name ? &*it : nullptr;
}

// Taken from the byte count instead of the shape, which agrees because read_entry demands an exact
// match: 24 bytes of F32 are 6 elements.
std::size_t element_count(const Tensor& tensor) {
  return tensor.data.size() / dtype_size(tensor.dtype);
}

void to_float(const Tensor& tensor, std::span<float> out) { to_float(tensor, 0, out); }

void to_float(const Tensor& tensor, std::size_t first, std::span<float> out) {
  const std::size_t count = element_count(tensor);
  // With 6 elements, first = 4 and room for 5, n is 2 and the rest of `out` is left untouched. The
  // comparison also keeps count - first from wrapping when `first` is past the end.
  const std::size_t n = first < count ? std::min(out.size(), count - first) : 0;
  const std::byte* in = tensor.data.data() + first * dtype_size(tensor.dtype);
  switch (tensor.dtype) {
    case DType::kF32:
      if (n > 0) std::memcpy(out.data(), in, n * 4);
      break;
    case DType::kF16:
      for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t h = 0;
        // Tensor data may start at an odd address, so the two bytes are copied, not read through a
        // uint16_t pointer.
        std::memcpy(&h, in + 2 * i, 2);
        out[i] = half_to_float(h);
      }
      break;
    case DType::kBF16:
      for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t h = 0;
        std::memcpy(&h, in + 2 * i, 2);
        // BF16 is the upper half of a float32, so the shift fills the lower bits with zeros:
        // 0x3F80 becomes 0x3F800000, which is 1.0.
        out[i] = std::bit_cast<float>(static_cast<std::uint32_t>(h) << 16);
      }
      break;
  }
}

std::span<const float> mapped_floats(const Tensor& tensor) {
  if (tensor.dtype != DType::kF32 || tensor.data.empty()) return {};
  // Alignment depends on the header's length: in a page-aligned mapping, a header of 92 bytes puts
  // the data at 100, which is divisible by 4, and one of 93 puts it at 101. On an empty result for
  // a tensor that has data, to_float still gives the values.
  if (reinterpret_cast<std::uintptr_t>(tensor.data.data()) % alignof(float) != 0) return {};
  return {reinterpret_cast<const float*>(tensor.data.data()), tensor.data.size() / sizeof(float)};
}

}  // namespace rozu::host::neural
