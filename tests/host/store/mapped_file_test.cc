// The check value of cache images over several chunks: the same from a file's mapping as from
// memory, blind to its own field, and told by a change anywhere; and what a mapping refuses.
#include "host/store/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/store/cache_file.h"
#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::store {
namespace {

using decoder::TempDir;

constexpr std::size_t kHeader = 64;
constexpr std::size_t kField = 16;  // 8 bytes

std::uint64_t value_of(const std::vector<std::uint8_t>& image) {
  return image_check_value(image, kHeader, kField, 8);
}

// The check value of `image` saved to a file and mapped, and whether the mapping still reads
// back the image once the check has given its pages back.
std::pair<std::uint64_t, bool> file_value_of(const std::string& path,
                                             const std::vector<std::uint8_t>& image) {
  EXPECT_TRUE(save_cache(path, image));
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

// Two changes confined to the top bytes of words: a value that carries changes only upwards keeps
// both in its top byte, where some pairs of changes cancel out. The words are in different lanes
// (the first two pairs) or one after the other in the same lane (the last: the first and the fifth
// word after the header, where each step's fold of the high half down is all that keeps the pair
// apart).
TEST(ImageCheckValue, ChangesInTheTopBytesOfTwoWordsDoNotCancel) {
  std::vector<std::uint8_t> good(kHeader + 256);
  std::mt19937 random(11);
  for (std::uint8_t& b : good) b = static_cast<std::uint8_t>(random());
  const std::uint64_t v = value_of(good);
  for (const auto& [a, b] : {std::pair{kHeader + 7, kHeader + 15},
                             {kHeader + 31, kHeader + 199},
                             {kHeader + 7, kHeader + 39}}) {
    SCOPED_TRACE(testing::Message() << "bytes " << a << " and " << b);
    int same = 0;
    for (int x = 1; x < 256; ++x) {
      for (int y = 1; y < 256; ++y) {
        std::vector<std::uint8_t> damaged = good;
        damaged[a] ^= static_cast<std::uint8_t>(x);
        damaged[b] ^= static_cast<std::uint8_t>(y);
        same += value_of(damaged) == v ? 1 : 0;
      }
    }
    EXPECT_EQ(same, 0);
  }
}

// What is not a regular file is refused at once, with its name, whatever stands there: opening a
// FIFO that no one writes would otherwise wait for ever, and a device has no size to map.
TEST(MappedFile, OnlyARegularFileIsMappedAndNothingElseIsWaitedFor) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string device_link = dir.path() + "/zero";
  fs::create_symlink("/dev/zero", device_link);
  const std::string folder = dir.path() + "/folder";
  fs::create_directory(folder);
  const std::string missing = dir.path() + "/missing";
  for (const std::string& path : {fifo, device_link, folder, missing}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(MappedFile::open(path, error).has_value());
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(MappedFile::open(fifo, error).has_value());
  EXPECT_EQ(error, fifo + ": not a regular file");

  const std::string regular = dir.path() + "/regular";
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(save_cache(regular, bytes));
  auto file = MappedFile::open(regular, error);
  ASSERT_TRUE(file.has_value()) << error;
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file->data(), file->data() + file->size()));
  EXPECT_EQ(stamp_of(regular), file->stamp());
}

}  // namespace
}  // namespace rozu::host::store
