/*
 * Assembles safetensors files byte by byte and checks what SafetensorsFile reads from them,
 * through open for files on disk and from_bytes for buffers. file_bytes joins a length, a JSON
 * header and the data; padded adjusts the header's length, and with it the data's alignment.
 * Tensors are then read with to_float, which converts into the caller's buffer, or with
 * mapped_floats, which gives a view in place or an empty one where that is not possible. The
 * refusal cases break one rule of the format at a time and look for the reason in the message.
 */
#include "host/neural/safetensors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::neural {
namespace {

using rozu::host::decoder::TempDir;

// A safetensors file: the header's length, the header, the data.
std::string file_bytes(const std::string& header, const std::string& data) {
  std::string out(8, '\0');
  // The format stores the length as 8 little-endian bytes, which this copy produces on a
  // little-endian host. It counts the header alone, not the 8 bytes or the data.
  const std::uint64_t n = header.size();
  std::memcpy(out.data(), &n, 8);
  return out + header + data;
}

// `header` with spaces after it (which JSON allows) up to a length of `rest` modulo 4.
std::string padded(std::string header, std::size_t rest) {
  while (header.size() % 4 != rest) header += ' ';
  // The 8 length bytes are a multiple of 4 themselves, so `rest` is also how far the data section
  // starts from a multiple of 4. It must be below 4, or the loop would not end.
  return header;
}

std::string floats(const std::vector<float>& values) {
  std::string out(values.size() * 4, '\0');
  // Copies the values' bit patterns, 4 bytes a value, which is the layout of F32 data on a
  // little-endian host.
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

std::string write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.path() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Two F32 tensors and one BF16.
const std::string kGoodHeader = R"({"__metadata__":{"format":"pt"},)"
                                R"("b.weight":{"dtype":"F32","shape":[2,2],"data_offsets":[0,16]},)"
                                R"("a.bias":{"dtype":"F32","shape":[3],"data_offsets":[16,28]},)"
                                R"("c":{"dtype":"BF16","shape":[2],"data_offsets":[28,32]}})";

std::string good_data() {
  // The lengths must follow kGoodHeader's offsets: four floats fill bytes 0 to 16, three more
  // reach 28, and the two 16-bit values end at 32.
  std::string data = floats({1, 2, 3, 4, 0.5f, -1.5f, 1e-3f});
  // A BF16 value is the upper half of a float32: 0x3F80 stands for 0x3F800000 and 0xC040 for
  // 0xC0400000.
  const std::uint16_t bf[2] = {0x3F80, 0xC040};  // 1.0 and -3.0
  data.append(reinterpret_cast<const char*>(bf), 4);
  return data;
}

TEST(Safetensors, ReadsTensorsByName) {
  TempDir dir;
  const std::string path =
      write(dir, "model.safetensors", file_bytes(padded(kGoodHeader, 0), good_data()));
  std::string why;
  auto file = SafetensorsFile::open(path, &why);
  ASSERT_NE(file, nullptr) << why;
  // The header has four entries, but __metadata__ is not a tensor and must be neither counted nor
  // found by name.
  ASSERT_EQ(file->tensors().size(), 3u);
  // The header lists b.weight first, so this order comes from the reader and not from the file.
  EXPECT_EQ(file->tensors()[0].name, "a.bias");  // ordered by name
  EXPECT_EQ(file->find("missing"), nullptr);
  EXPECT_EQ(file->find("__metadata__"), nullptr);

  const Tensor* w = file->find("b.weight");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->dtype, DType::kF32);
  EXPECT_EQ(w->shape, (std::vector<std::int64_t>{2, 2}));
  EXPECT_EQ(element_count(*w), 4u);
  std::vector<float> out(4);
  to_float(*w, out);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
  // The header is 8 + a multiple of 4 bytes long here, so the floats are read in place.
  ASSERT_EQ(mapped_floats(*w).size(), 4u);
  EXPECT_EQ(mapped_floats(*w)[3], 4.0f);

  const Tensor* bias = file->find("a.bias");
  ASSERT_NE(bias, nullptr);
  std::vector<float> b(3);
  to_float(*bias, b);
  EXPECT_EQ(b, (std::vector<float>{0.5f, -1.5f, 1e-3f}));

  const Tensor* c = file->find("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dtype, DType::kBF16);
  // BF16 data is not stored as float32, so there is nothing to view in place and to_float has to
  // convert it.
  EXPECT_TRUE(mapped_floats(*c).empty());
  std::vector<float> cf(2);
  to_float(*c, cf);
  EXPECT_EQ(cf, (std::vector<float>{1.0f, -3.0f}));
}

TEST(Safetensors, ConvertsHalfFloats) {
  struct Case {
    std::uint16_t half;
    float value;
  };
  // The cases cover normal values, the smallest and largest subnormals (1 and 1023 times 2^-24),
  // the largest finite value, zero and infinity. For 0x3555 the exponent field is 13 and the
  // fraction 341, giving (1 + 341/1024) * 2^-2 = 0.333251953125.
  const Case cases[] = {{0x3C00, 1.0f},
                        {0xC000, -2.0f},
                        {0x3555, 0.333251953125f},
                        {0x0001, 5.9604645e-8f},
                        {0x03FF, 6.0975552e-5f},
                        {0x7BFF, 65504.0f},
                        {0x0000, 0.0f},
                        {0x7C00, std::numeric_limits<float>::infinity()}};
  std::string data;
  for (const Case& c : cases) data.append(reinterpret_cast<const char*>(&c.half), 2);
  // Shape and offsets are tied to the table: 8 cases of 2 bytes make 16. Another case would also
  // need a new header, output size and loop bound.
  const std::string header = R"({"h":{"dtype":"F16","shape":[8],"data_offsets":[0,16]}})";
  auto bytes = file_bytes(header, data);
  std::string why;
  // The file's tensors view this buffer, so it is a named variable that outlives them.
  auto file = SafetensorsFile::from_bytes(std::as_bytes(std::span(bytes)), "h", &why);
  ASSERT_NE(file, nullptr) << why;
  std::vector<float> out(8);
  to_float(file->tensors()[0], out);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i], cases[i].value);
  }
  // An exponent of all ones with a nonzero fraction is a NaN. It is tested apart from the table
  // because a NaN does not equal itself.
  const std::uint16_t nan = 0x7E00;
  std::string nan_bytes = file_bytes(R"({"n":{"dtype":"F16","shape":[],"data_offsets":[0,2]}})",
                                     std::string(reinterpret_cast<const char*>(&nan), 2));
  auto scalar = SafetensorsFile::from_bytes(std::as_bytes(std::span(nan_bytes)), "n", &why);
  ASSERT_NE(scalar, nullptr) << why;
  // An empty shape is a scalar: the product of no dimensions is 1, so the tensor has one element
  // and 2 bytes.
  EXPECT_EQ(element_count(scalar->tensors()[0]), 1u);
  float f = 0;
  to_float(scalar->tensors()[0], std::span(&f, 1));
  EXPECT_TRUE(std::isnan(f));
}

TEST(Safetensors, FloatsOffFourBytesAreCopiedNotMapped) {
  // A header of 8 + 2 bytes leaves the data section 2 bytes off a multiple of 4.
  const std::string header = padded(R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", 2);
  TempDir dir;
  const std::string path = write(dir, "odd.safetensors", file_bytes(header, floats({7})));
  std::string why;
  auto file = SafetensorsFile::open(path, &why);
  ASSERT_NE(file, nullptr) << why;
  // An empty view tells the caller to use to_float, which must still give the value from the
  // unaligned bytes.
  EXPECT_TRUE(mapped_floats(file->tensors()[0]).empty());
  float f = 0;
  to_float(file->tensors()[0], std::span(&f, 1));
  EXPECT_EQ(f, 7.0f);
}

TEST(Safetensors, RefusesDamagedOrForeignFiles) {
  const std::string data16 = floats({1, 2, 3, 4});
  std::string huge(8, '\0');
  // 2^40 is 1099511627776, the number the message must show. It far exceeds the file, which has
  // just two bytes after the length.
  const std::uint64_t too_long = std::uint64_t{1} << 40;
  std::memcpy(huge.data(), &too_long, 8);
  std::string overlong =
      file_bytes(R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", "");
  // The length field promises 54 header bytes, but after its own 8 bytes only 12 remain.
  overlong.resize(20);  // the header cut short
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the message
  };
  // Most cases share 16 bytes of data, so one header entry decides the outcome. A shape of [5]
  // needs 20 bytes and [3] needs 12. The overflowing shape multiplies to 2^68, which would wrap to
  // 0 in 64 bits and look like an empty tensor. In the overlapping case, a ends at 12 and b starts
  // at 8, so they share bytes 8 to 11.
  const Case cases[] = {
      {"empty", "", "too short"},
      {"length only", std::string(8, '\0'), "not a JSON object"},
      {"header length past the end", overlong, "truncated"},
      {"header length absurd", huge + "{}", "header length of 1099511627776"},
      {"not JSON", file_bytes("{\"x\":", data16), "not valid JSON"},
      {"JSON array", file_bytes("[1,2]", data16), "not a JSON object"},
      {"trailing garbage", file_bytes("{} x", data16), "not valid JSON"},
      {"integer dtype",
       file_bytes(R"({"ids":{"dtype":"I64","shape":[2],"data_offsets":[0,16]}})", data16),
       "tensor \"ids\" has the dtype \"I64\""},
      {"dtype not a string",
       file_bytes(R"({"x":{"dtype":4,"shape":[4],"data_offsets":[0,16]}})", data16),
       "tensor \"x\" has a dtype that is not a string"},
      {"no shape", file_bytes(R"({"x":{"dtype":"F32","data_offsets":[0,16]}})", data16),
       "tensor \"x\" lacks"},
      {"negative dim",
       file_bytes(R"({"x":{"dtype":"F32","shape":[-4],"data_offsets":[0,16]}})", data16),
       "not a list of sizes"},
      {"fractional dim",
       file_bytes(R"({"x":{"dtype":"F32","shape":[2.5],"data_offsets":[0,16]}})", data16),
       "not a list of sizes"},
      {"end past the data",
       file_bytes(R"({"x":{"dtype":"F32","shape":[5],"data_offsets":[0,20]}})", data16),
       "not a range inside the data section of 16 bytes"},
      {"begin after end",
       file_bytes(R"({"x":{"dtype":"F32","shape":[0],"data_offsets":[8,4]}})", data16),
       "not a range inside"},
      {"size not the shape's",
       file_bytes(R"({"x":{"dtype":"F32","shape":[3],"data_offsets":[0,16]}})", data16),
       "has 16 bytes of data where its shape and dtype need 12"},
      {"shape overflowing",
       file_bytes(
           R"({"x":{"dtype":"F32","shape":[4294967296,4294967296,16],"data_offsets":[0,16]}})",
           data16),
       "shape larger than the file's data"},
      {"offsets not two",
       file_bytes(R"({"x":{"dtype":"F32","shape":[4],"data_offsets":[0]}})", data16),
       "not two sizes"},
      {"overlapping",
       file_bytes(R"({"a":{"dtype":"F32","shape":[3],"data_offsets":[0,12]},)"
                  R"("b":{"dtype":"F32","shape":[2],"data_offsets":[8,16]}})",
                  data16),
       "\"a\" and \"b\" overlapping"},
      {"the same bytes twice",
       file_bytes(R"({"a":{"dtype":"F32","shape":[4],"data_offsets":[0,16]},)"
                  R"("b":{"dtype":"F16","shape":[8],"data_offsets":[0,16]}})",
                  data16),
       "overlapping"},
      {"metadata not an object",
       file_bytes(R"({"__metadata__":3,"x":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})",
                  data16),
       "__metadata__"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file; the earlier one was refused, so no open tensor depends
    // on it.
    const std::string path = write(dir, "model.safetensors", c.bytes);
    std::string why;
    EXPECT_EQ(SafetensorsFile::open(path, &why), nullptr);
    // Whatever the reason, the message must begin with the path, so that a user knows which file
    // was refused.
    EXPECT_EQ(why.rfind(path + ": ", 0), 0u) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(Safetensors, NamesAMissingFileOrAFolder) {
  TempDir dir;
  std::string why;
  EXPECT_EQ(SafetensorsFile::open(dir.path() + "/none.safetensors", &why), nullptr);
  EXPECT_EQ(why, dir.path() + "/none.safetensors: No such file or directory");
  // The folder exists, so it must be refused for its kind and not reported as absent.
  EXPECT_EQ(SafetensorsFile::open(dir.path(), &why), nullptr);
  EXPECT_EQ(why, dir.path() + ": is not a regular file");
}

TEST(Safetensors, AcceptsEmptyTensorsAndGaps) {
  // Zero-element tensors take no bytes; unused bytes between tensors are harmless.
  const std::string header = R"({"e":{"dtype":"F32","shape":[0,3],"data_offsets":[0,0]},)"
                             R"("x":{"dtype":"F32","shape":[1],"data_offsets":[8,12]}})";
  // Tensor x covers bytes 8 to 12, which is the third float, 9. The zeros around it belong to no
  // tensor, so reading from a wrong offset would give 0.
  auto bytes = file_bytes(header, floats({0, 0, 9, 0}));
  std::string why;
  auto file = SafetensorsFile::from_bytes(std::as_bytes(std::span(bytes)), "gaps", &why);
  ASSERT_NE(file, nullptr) << why;
  // The dimensions 0 and 3 multiply to 0, which agrees with the empty range [0,0].
  EXPECT_EQ(element_count(*file->find("e")), 0u);
  float f = 0;
  to_float(*file->find("x"), std::span(&f, 1));
  EXPECT_EQ(f, 9.0f);
}

}  // namespace
}  // namespace rozu::host::neural
