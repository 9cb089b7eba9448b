// The second model's index check on open (host/mozc/mozc_index.h, mozc_model.h): the tests' small
// data set (tests/host/mozc/synthetic_data_set.h) written once, its index built and cached, then,
// for each input, that cache file damaged as the input says and the model opened over it.
//
// The input is either the cache file itself (first byte odd: the rest of the input), or edits to
// the good cache file (first byte even; fuzz/index_cache.h, with MozcIndexImage::seal for the
// edit that writes the check value).
//
// Checks: a cache that is not the good one byte for byte is refused and rebuilt (and the rebuilt
// file is the good one); the good one is used as it is; whatever the cache held, the model then
// decodes every test reading as the good model does. Altered bytes that carry their own check
// value, which only a forger writes, are left alone: the reading trie inside the image is marisa's
// own form, which trusts its bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/index_cache.h"
#include "host/mozc/lattice_decoder.h"
#include "host/mozc/mozc_model.h"
#include "tests/host/mozc/synthetic_data_set.h"

namespace {

using namespace rozu::host::mozc;

const char* const kTestReadings[] = {
    "わたしはがくせい", "わたし、がくせい", "せい", "はは", "きごう", "ぬ"};

struct Fixture {
  MozcOptions options;
  rozu::fuzz::IndexCache cache;
  std::vector<MozcPath> decoded;  // of kTestReadings by the good model
};

std::vector<MozcPath> decode_all(const MozcModel& model) {
  LatticeDecoder decoder(model);
  std::vector<MozcPath> out;
  for (const char* r : kTestReadings) out.push_back(decoder.best_path(r));
  return out;
}

bool same(const std::vector<MozcPath>& a, const std::vector<MozcPath>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].segments != b[i].segments || a[i].cost != b[i].cost) return false;
  }
  return true;
}

Fixture& fixture() {
  static Fixture* f = [] {
    auto* fx = new Fixture;
    // A fixed modification time, so that the index's stamp is the same in every process.
    fx->options.data_path = rozu::fuzz::scratch("mozc_data");
    rozu::fuzz::write_file(fx->options.data_path, synthetic::block(synthetic::small::sections()));
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    if (utimensat(AT_FDCWD, fx->options.data_path.c_str(), times, 0) != 0) {
      rozu::fuzz::finding("cannot stamp the data set");
    }
    fx->options.cache_dir = rozu::fuzz::scratch("cache");
    fx->decoded = decode_all(*rozu::fuzz::open_first(
        [fx](std::string& error) { return MozcModel::open(fx->options, error); }, &fx->cache));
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
      rozu::fuzz::cache_of_input(in, fx.cache.good, &MozcIndexImage::seal);
  if (cache.forged(fx.cache.good, &MozcIndexImage::sealed)) return 0;
  auto model = rozu::fuzz::open_over(fx.cache, cache.bytes, [&fx](std::string& error) {
    return MozcModel::open(fx.options, error);
  });
  FUZZ_CHECK(same(decode_all(*model), fx.decoded), "the model decodes otherwise than the good one");
  return 0;
}
