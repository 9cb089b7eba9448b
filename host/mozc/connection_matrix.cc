#include "host/mozc/connection_matrix.h"

#include <algorithm>

#include "host/mozc/bytes.h"
#include "host/mozc/data_set.h"

namespace rozu::host::mozc {

// "conn": the connection costs.
//
// Four uint16 (magic 0xCDAB, resolution, rows, columns), a default cost per
// row (uint16, their count padded to even), then for each row: the byte sizes
// of its compact bits and of its values (uint16 each), its chunk bits (a bit
// for every 8 columns, padded to whole 32-bit words), compact bits (for each
// chunk whose bit is set, 8 bits: which of its columns have a value) and
// values (uint16 when the resolution is 1, else uint8 to multiply by it, 255
// standing for 30000). A column without a value costs the row's default.

std::optional<ConnectionMatrix> decode_connection(std::span<const std::uint8_t> bytes,
                                                  std::string& error) {
  if (bytes.size() < 8) {
    error = "connection costs: section too small";
    return std::nullopt;
  }
  const std::uint8_t* base = bytes.data();
  const std::uint16_t magic = read_le16(base);
  const std::uint16_t resolution = read_le16(base + 2);
  const std::uint16_t rows = read_le16(base + 4);
  const std::uint16_t columns = read_le16(base + 6);
  if (magic != 0xCDAB) {
    error = "connection costs: unknown magic number";
    return std::nullopt;
  }
  if (rows != columns || rows == 0 || rows > kMaxIds) {
    error = "connection costs: the matrix is " + std::to_string(rows) + " x " +
            std::to_string(columns) + ", not square with 1 to 4096 rows";
    return std::nullopt;
  }
  if (resolution == 0) {
    error = "connection costs: resolution 0";
    return std::nullopt;
  }
  const std::size_t n = rows;
  const bool one_byte = resolution != 1;
  const std::size_t chunk_bytes = ((n + 7) / 8 + 31) / 32 * 4;
  std::size_t at = 8;
  auto room = [&](std::size_t need) { return need <= bytes.size() - at; };
  const std::size_t defaults_at = at;
  if (!room(2 * (n + (n & 1)))) {
    error = "connection costs: truncated default costs";
    return std::nullopt;
  }
  at += 2 * (n + (n & 1));
  ConnectionMatrix m;
  m.size = rows;
  m.costs.assign(n * n, 0);
  for (std::size_t r = 0; r < n; ++r) {
    auto fail = [&](const char* why) {
      error = "connection costs, row " + std::to_string(r) + ": " + why;
      return std::nullopt;
    };
    if (!room(4)) {
      return fail("truncated");
    }
    const std::size_t compact_bytes = read_le16(base + at);
    const std::size_t value_bytes = read_le16(base + at + 2);
    at += 4;
    // The three arrays each start at a multiple of 4 bytes.
    if (at % 4 != 0 || compact_bytes % 4 != 0 || (one_byte ? 0 : value_bytes % 2) != 0) {
      return fail("misaligned");
    }
    if (!room(chunk_bytes + compact_bytes + value_bytes)) {
      return fail("truncated");
    }
    const std::uint8_t* chunk = base + at;
    const std::uint8_t* compact = chunk + chunk_bytes;
    const std::uint8_t* values = compact + compact_bytes;
    at += chunk_bytes + compact_bytes + value_bytes;
    const std::size_t value_count = one_byte ? value_bytes : value_bytes / 2;
    const std::uint16_t fallback = read_le16(base + defaults_at + 2 * r);
    std::size_t chunks_before = 0;  // set chunk bits before the current chunk
    std::size_t values_before = 0;  // set compact bits before the current column
    for (std::size_t c = 0; c < n; c += 8) {
      if (!bit(chunk, c / 8)) {
        for (std::size_t k = c; k < std::min(n, c + 8); ++k) {
          m.costs[r * n + k] = fallback;
        }
        continue;
      }
      if (chunks_before >= compact_bytes) {
        return fail("more chunks than compact bits");
      }
      const std::uint8_t bits = compact[chunks_before++];
      for (std::size_t k = c; k < std::min(n, c + 8); ++k) {
        if ((bits >> (k - c) & 1) == 0) {
          m.costs[r * n + k] = fallback;
          continue;
        }
        if (values_before >= value_count) {
          return fail("more costs marked than stored");
        }
        std::uint32_t cost;
        if (one_byte) {
          const std::uint8_t v = values[values_before];
          cost = (v == 255 ? 30000u : v) * std::uint32_t{resolution};
        } else {
          cost = read_le16(values + 2 * values_before);
        }
        ++values_before;
        m.costs[r * n + k] = static_cast<std::uint16_t>(std::min<std::uint32_t>(cost, 0xFFFF));
      }
    }
  }
  if (at != bytes.size()) {
    error = "connection costs: " + std::to_string(bytes.size() - at) + " bytes after the last row";
    return std::nullopt;
  }
  return m;
}

}  // namespace rozu::host::mozc
