// The connection costs of Mozc's data set (its section "conn"), decoded into
// a dense matrix.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rozu::host::mozc {

// The connection costs as a dense square matrix: costs[rid * size + lid].
struct ConnectionMatrix {
  std::uint32_t size = 0;
  std::vector<std::uint16_t> costs;
};

// Decodes the "conn" section; nothing, with `error` set, when it is malformed.
std::optional<ConnectionMatrix> decode_connection(std::span<const std::uint8_t> bytes,
                                                  std::string& error);

}  // namespace rozu::host::mozc
