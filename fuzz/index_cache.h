// What the targets of the models' index caches (model_index, mozc_index) share: a model whose
// index is built and cached once, and for each input that cache file damaged as the input says
// (the whole file when the input's first byte is odd; else edits of the good file, see damaged())
// and the model opened over it. The good cache must be used as it is; any other must be refused
// and rebuilt, the rebuilt file the good one byte for byte. Altered bytes that carry their own
// check value, which only a forger writes (CacheInput::forged), are each target's own to handle.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"

namespace rozu::fuzz {

// The edit of damaged() that writes the check value of the bytes so far into their header.
inline constexpr uint8_t kSealEdit = 0xFF;

// `good` (a cache file) damaged as the input says: up to 16 edits, each an operation byte and an
// offset of four bytes, then its argument — XOR of a byte, a 32-bit value written, the file cut,
// bytes inserted — or the one byte kSealEdit, which writes the check value of the bytes so far
// into their header with `seal` (and sets *sealed).
inline std::string damaged(const std::string& good, Input& in,
                           void (*seal)(std::span<uint8_t> bytes), bool* sealed) {
  std::string file = good;
  for (int edits = 0; !in.empty() && edits < 16; ++edits) {
    const uint8_t op = in.byte();
    if (op == kSealEdit) {
      seal(std::span(reinterpret_cast<uint8_t*>(file.data()), file.size()));
      *sealed = true;
      continue;
    }
    const uint32_t offset = static_cast<uint32_t>(in.u16()) | static_cast<uint32_t>(in.u16()) << 16;
    switch (op % 4) {
      case 0:
        if (!file.empty()) file[offset % file.size()] ^= static_cast<char>(in.byte() | 1);
        break;
      case 1: {
        uint32_t value = static_cast<uint32_t>(in.u16()) | static_cast<uint32_t>(in.u16()) << 16;
        if (file.size() >= 4) std::memcpy(&file[(offset % (file.size() - 3)) & ~3u], &value, 4);
        break;
      }
      case 2:
        file.resize(offset % (file.size() + 1));
        break;
      case 3: {
        const size_t n = in.byte() % 16 + 1;
        std::string bytes;
        for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(in.byte());
        file.insert(offset % (file.size() + 1), bytes);
        break;
      }
    }
  }
  return file;
}

// The cache file an input stands for, and whether its check value may have been written on
// purpose: by a seal edit, or by the fuzzer itself in a whole file (it learns the value from the
// comparison). A file damaged by other edits only must be refused, whatever its check value.
struct CacheInput {
  std::string bytes;
  bool may_be_forged = false;

  // Whether these are altered bytes that carry their own check value (as `sealed` tells), where
  // the input may have written it.
  bool forged(const std::string& good, bool (*sealed)(std::span<const uint8_t> bytes)) const {
    return may_be_forged && bytes != good &&
           sealed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
};
inline CacheInput cache_of_input(Input& in, const std::string& good,
                                 void (*seal)(std::span<uint8_t> bytes)) {
  CacheInput cache;
  if (in.byte() % 2 == 1) {
    cache.bytes = in.rest();
    cache.may_be_forged = true;
  } else {
    cache.bytes = damaged(good, in, seal, &cache.may_be_forged);
  }
  return cache;
}

// A model's cache file and its good bytes.
struct IndexCache {
  std::string path;
  std::string good;
};

// Opens the model with `open` (a callable taking the error string, giving a model or null) over
// no cache, which it must build and save, and keeps that cache in *cache.
template <typename Open>
auto open_first(Open open, IndexCache* cache) {
  std::string error;
  auto model = open(error);
  using Origin = decltype(model->index_origin());
  if (!model || model->index_origin() != Origin::kBuiltAndSaved) {
    finding("the model does not open with a new cache: %s", error.c_str());
  }
  cache->path = model->cache_path();
  cache->good = read_file(cache->path);
  return model;
}

// Writes `bytes` as the cache file, opens the model over it and checks what it made of them.
template <typename Open>
auto open_over(const IndexCache& cache, const std::string& bytes, Open open) {
  write_file(cache.path, bytes);
  std::string error;
  auto model = open(error);
  FUZZ_CHECK(model != nullptr, "the model does not open over a damaged cache: %s", error.c_str());
  using Origin = decltype(model->index_origin());
  if (bytes == cache.good) {
    FUZZ_CHECK(model->index_origin() == Origin::kCache, "the good cache is not used");
  } else {
    FUZZ_CHECK(model->index_origin() == Origin::kBuiltAndSaved,
               "a damaged cache (%zu bytes, the good one %zu) was trusted", bytes.size(),
               cache.good.size());
    FUZZ_CHECK(read_file(cache.path) == cache.good, "the rebuilt cache is not the good one");
  }
  return model;
}

}  // namespace rozu::fuzz
