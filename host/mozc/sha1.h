// SHA-1 (FIPS 180-4), for the checksum a Mozc data set carries.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace rozu::host::mozc {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest sha1(std::span<const std::uint8_t> bytes);

}  // namespace rozu::host::mozc
