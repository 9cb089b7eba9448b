// The check value of cache images over several chunks: the same from a file's mapping as from
// memory, blind to its own field, and told by a change anywhere.
#include "host/store/mapped_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::decoder {
namespace {

constexpr std::size_t kHeader = 64;
constexpr std::size_t kField = 16;  // 8 bytes

std::uint64_t value_of(const std::vector<std::uint8_t>& image) {
  return image_check_value(image, kHeader, kField, 8);
}

// The check value of `image` saved to a file and mapped, and whether the mapping still reads
// back the image once the check has given its pages back.
std::pair<std::uint64_t, bool> file_value_of(const std::string& path,
                                              const std::vector<std::uint8_t>& image) {
  EXPECT_TRUE(write_file_atomically(path, image));
  std::string error;
  auto file = MappedFile::open(path, error);
  EXPECT_TRUE(file.has_value()) << error;
  if (!file) return {0, false};
  const std::uint64_t v = file->check_value(kHeader, kField, 8);
  return {v, std::equal(image.begin(), image.end(), file->data(), file->data() + file->size())};
}

TEST(ImageCheckValue, OverChunksAFileMatchesMemoryAndAnyChangeIsTold) {
  // Three whole chunks and a tail that is not a multiple of 32 bytes.
  std::vector<std::uint8_t> good(3 * kCheckChunkBytes + 1000 + 37);
  std::mt19937 random(7);
  for (std::uint8_t& b : good) b = static_cast<std::uint8_t>(random());
  const std::uint64_t v = value_of(good);
  TempDir dir;
  const std::string path = dir.path() + "/image";
  EXPECT_EQ(file_value_of(path, good), std::make_pair(v, true));

  std::vector<std::uint8_t> other_field = good;
  other_field[kField + 3] ^= 0x40;
  EXPECT_EQ(value_of(other_field), v) << "the field counts as zero";

  const std::size_t chunk = kCheckChunkBytes;
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"a header bit", [](auto& b) { b[kField + 8] ^= 1; }},
      {"the first byte of the second chunk", [&](auto& b) { b[chunk] ^= 0x80; }},
      {"a word in the third chunk", [&](auto& b) { b[2 * chunk + 4096] ^= 0x10; }},
      {"the last byte", [](auto& b) { b.back() ^= 1; }},
      {"two chunks swapped",
       [&](auto& b) {
         std::swap_ranges(b.begin() + static_cast<long>(chunk),
                          b.begin() + static_cast<long>(2 * chunk),
                          b.begin() + static_cast<long>(2 * chunk));
       }},
      {"one byte short", [](auto& b) { b.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> damaged = good;
    c.damage(damaged);
    const std::uint64_t w = value_of(damaged);
    EXPECT_NE(w, v);
    EXPECT_EQ(file_value_of(path, damaged), std::make_pair(w, true));
  }
}

// Two changes confined to the top bytes of words in different lanes: a value that carries
// changes only upwards keeps both in its top byte, where some pairs of changes cancel out.
TEST(ImageCheckValue, ChangesInTheTopBytesOfTwoWordsDoNotCancel) {
  std::vector<std::uint8_t> good(kHeader + 256);
  std::mt19937 random(11);
  for (std::uint8_t& b : good) b = static_cast<std::uint8_t>(random());
  const std::uint64_t v = value_of(good);
  int same = 0;
  for (const auto& [a, b] : {std::pair{kHeader + 7, kHeader + 15}, {kHeader + 31, kHeader + 199}}) {
    for (int x = 1; x < 256; ++x) {
      for (int y = 1; y < 256; ++y) {
        std::vector<std::uint8_t> damaged = good;
        damaged[a] ^= static_cast<std::uint8_t>(x);
        damaged[b] ^= static_cast<std::uint8_t>(y);
        same += value_of(damaged) == v ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(same, 0);
}

}  // namespace
}  // namespace rozu::host::decoder
