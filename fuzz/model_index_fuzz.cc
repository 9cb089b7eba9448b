// The model index check on open (host/decoder/model_index.h, language_model.h): a small model
// that the target writes (the test's shape, with a few more words), its index built and cached
// once, then, for each input, that cache file damaged as the input says and the model opened
// over it.
//
// The input is either the cache file itself (first byte odd: the rest of the input), or edits to
// the good cache file (first byte even; fuzz/index_cache.h): each edit is an operation byte and
// an offset of four bytes, then its argument — XOR of a byte, a 32-bit value written, the file
// cut, bytes inserted — or the one byte kSealEdit, which writes the check value of the bytes so
// far into their header.
//
// Checks: a cache that is not the good one byte for byte is refused and rebuilt (and the rebuilt
// file is the good one); the good one is used as it is; whatever the cache held, the model then
// decodes every test reading as the good model does. The one exception is altered bytes that
// carry their own check value, which only a forger writes: of those the model must only decode
// without leaving its image.
#include <fcntl.h>
#include <marisa.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/index_cache.h"
#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "host/decoder/model_index.h"

namespace {

using namespace rozu::host::decoder;

void put16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

const char* const kWords[] = {"<s>",   "</s>",          "わたし/私", "わたし/渡し",
                              "は/は", "がくせい/学生", "が/が",     "くせ/癖",
                              "い/胃", "い/井",         "し/死",     "x"};
const char* const kReadings[] = {"わたし", "は", "がくせい", "が", "くせ", "い", "し"};
const char* const kTestReadings[] = {"わたしはがくせい", "わたしがくせい",   "くせいし",
                                     "いいいいい",       "がくせいはわたし", "ぬ"};

// Writes the model into `dir`, every file with a fixed modification time so that the index's
// stamps are the same in every process.
void write_model(const std::string& dir) {
  marisa::Keyset keys;
  for (const char* k : kWords) keys.push_back(k);
  marisa::Trie words;
  words.build(keys);
  words.save((dir + "/data.1gram.index").c_str());
  std::map<std::string, uint32_t> id;
  for (const char* k : kWords) {
    marisa::Agent a;
    a.set_query(k);
    words.lookup(a);
    id[k] = static_cast<uint32_t>(a.key().id());
  }
  marisa::Keyset readings;
  for (const char* r : kReadings) readings.push_back(r);
  marisa::Trie input;
  input.build(readings);
  input.save((dir + "/data.input").c_str());

  std::string unigram;
  for (size_t w = 0; w < id.size(); ++w) {
    put16(unigram, static_cast<uint16_t>(20000 + 1000 * w));
    put16(unigram, 1000);
    put16(unigram, 0);
  }
  rozu::fuzz::write_file(dir + "/data.1gram", unigram);
  std::string bigram;
  auto add_bigram = [&](const char* w1, const char* w2, uint16_t cost) {
    put32(bigram, id[w2]);
    put32(bigram, id[w1]);
    put16(bigram, cost);
    put16(bigram, 500);
  };
  add_bigram("<s>", "わたし/私", 1000);        // 0
  add_bigram("わたし/私", "は/は", 1000);      // 1
  add_bigram("は/は", "がくせい/学生", 2000);  // 2
  add_bigram("<s>", "わたし/渡し", 5000);      // 3
  add_bigram("が/が", "くせ/癖", 3000);        // 4
  add_bigram("くせ/癖", "い/胃", 3000);        // 5
  add_bigram("がくせい/学生", "</s>", 1000);   // 6
  add_bigram("い/井", "し/死", 4000);          // 7
  rozu::fuzz::write_file(dir + "/data.2gram", bigram);
  std::string trigram;
  auto add_trigram = [&](const char* w3, uint32_t context, uint16_t cost) {
    put32(trigram, id[w3]);
    put32(trigram, context);
    put16(trigram, cost);
  };
  add_trigram("がくせい/学生", 1, 100);
  add_trigram("がくせい/学生", 3, 100);  // lone: (渡し, 学生) is no bigram
  add_trigram("い/井", 4, 200);          // lone
  add_trigram("い/胃", 4, 50);
  add_trigram("</s>", 2, 10);
  rozu::fuzz::write_file(dir + "/data.3gram", trigram);
  for (const char* name : kIndexedModelFiles) {
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    if (utimensat(AT_FDCWD, (dir + "/" + name).c_str(), times, 0) != 0) {
      rozu::fuzz::finding("cannot stamp %s", name);
    }
  }
}

struct Fixture {
  ModelOptions options;
  rozu::fuzz::IndexCache cache;
  std::vector<std::vector<Path>> decoded;  // of kTestReadings by the good model
};

std::vector<std::vector<Path>> decode_all(const LanguageModel& model) {
  Decoder decoder(model);
  std::vector<std::vector<Path>> out;
  for (const char* r : kTestReadings) out.push_back(decoder.decode(r, 3));
  return out;
}

Fixture& fixture() {
  static Fixture* f = [] {
    auto* fx = new Fixture;
    const std::string dir = rozu::fuzz::scratch("model");
    ::mkdir(dir.c_str(), 0755);
    write_model(dir);
    fx->options.model_dir = dir;
    fx->options.cache_dir = rozu::fuzz::scratch("cache");
    fx->decoded = decode_all(*rozu::fuzz::open_first(
        [fx](std::string& error) { return LanguageModel::open(fx->options, error); }, &fx->cache));
    return fx;
  }();
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fx = fixture();
  rozu::fuzz::Input in(data, size);
  const rozu::fuzz::CacheInput cache =
      rozu::fuzz::cache_of_input(in, fx.cache.good, &IndexImage::seal);
  auto open = [&fx](std::string& error) { return LanguageModel::open(fx.options, error); };
  if (cache.forged(fx.cache.good, &IndexImage::sealed)) {
    // Altered bytes with their own check value written over the old one: no damage but a
    // forgery. Whether trusted or refused for its shape, the model must stay within its image as
    // it decodes.
    rozu::fuzz::write_file(fx.cache.path, cache.bytes);
    std::string error;
    auto model = open(error);
    FUZZ_CHECK(model != nullptr, "the model does not open over a forged cache: %s", error.c_str());
    decode_all(*model);
    return 0;
  }
  auto model = rozu::fuzz::open_over(fx.cache, cache.bytes, open);
  FUZZ_CHECK(decode_all(*model) == fx.decoded, "the model decodes otherwise than the good one");
  return 0;
}
