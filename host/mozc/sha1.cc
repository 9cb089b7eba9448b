/*
 * Computes the SHA-1 digest of a complete buffer in one call. Whole 64-byte blocks are hashed in
 * place, then the remainder is padded in a local buffer. Both update the same five-word state, so
 * blocks must be fed in order.
 */
#include "host/mozc/sha1.h"

#include <cstring>

namespace rozu::host::mozc {
namespace {

// `n` must be 1 to 31: 0 would shift right by 32, which is undefined for a 32-bit value.
std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void compress(std::uint32_t h[5], const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
  }
  // For example, w[16] comes from w[13], w[8], w[2] and w[0].
  for (int t = 16; t < 80; ++t) {
    w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  }
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t next = rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = next;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

Sha1Digest sha1(std::span<const std::uint8_t> bytes) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::size_t whole = bytes.size() / 64;
  for (std::size_t i = 0; i < whole; ++i) {
    compress(h, bytes.data() + 64 * i);
  }
  // The tail, the 0x80 marker, zeros, and the length in bits (big-endian) in one or two blocks.
  std::uint8_t tail[128] = {};
  const std::size_t rest = bytes.size() - 64 * whole;
  // Empty input may have a null data pointer, which memcpy must not be given even for zero bytes.
  if (rest > 0) {
    std::memcpy(tail, bytes.data() + 64 * whole, rest);
  }
  tail[rest] = 0x80;
  // Marker and length take 9 bytes: a rest of 55 exactly fills one block, 56 needs a second.
  const std::size_t blocks = rest + 1 + 8 <= 64 ? 1 : 2;
  const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
  for (std::size_t i = 0; i < 8; ++i) {
    tail[64 * blocks - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  for (std::size_t i = 0; i < blocks; ++i) {
    compress(h, tail + 64 * i);
  }
  Sha1Digest out{};
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      // Most significant byte first, whatever the host's byte order.
      out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
    }
  }
  return out;
}

}  // namespace rozu::host::mozc
