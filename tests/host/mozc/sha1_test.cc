// SHA-1 against the known answers of FIPS 180's examples.
#include "host/mozc/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace rozu::host::mozc {
namespace {

// Hashes messages of known digest with sha1 and compares the results as lowercase hex text. The
// test walks a table of cases, and hex turns the raw digest bytes into the form the table holds.
std::string hex(const Sha1Digest& digest) {
  std::string out;
  for (std::uint8_t b : digest) {
    char two[3];
    // The width of two keeps a leading zero, so 0x0a gives "0a"; the third char of the buffer
    // takes the terminator.
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

TEST(Sha1, KnownAnswers) {
  struct Case {
    const char* name;
    std::string message;
    const char* digest;
  };
  // The last message is 15625 whole blocks of 64 bytes, so its padding starts a new block.
  const Case cases[] = {
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"the empty message", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"448 bits: the length needs a block of its own",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {"a million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.message.data());
    EXPECT_EQ(hex(sha1({bytes, c.message.size()})), c.digest);
  }
}

}  // namespace
}  // namespace rozu::host::mozc
