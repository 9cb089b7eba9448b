// The second model's index check on open (host/mozc/mozc_index.h, mozc_model.h): the tests' small
// data set (tests/host/mozc/synthetic_data_set.h) written once, its index built and cached, then,
// for each input, that cache file damaged as the input says and the model opened over it.
//
// The input is either the cache file itself (first byte odd: the rest of the input), or edits to
// the good cache file (first byte even; rozu::fuzz::damaged, with MozcIndexImage::seal for the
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
#include "host/mozc/lattice_decoder.h"
#include "host/mozc/mozc_model.h"
#include "tests/host/mozc/synthetic_data_set.h"

namespace {

using namespace rozu::host::mozc;

const char* const kTestReadings[] = {"わたしはがくせい", "わたし、がくせい", "せい", "はは",
                                     "きごう", "ぬ"};

struct Fixture {
  MozcOptions options;
  std::string cache_path;
  std::string good;  // the good cache file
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
    std::string error;
    auto model = MozcModel::open(fx->options, error);
    if (!model || model->index_origin() != IndexOrigin::kBuiltAndSaved) {
      rozu::fuzz::finding("the small data set does not open with a new cache: %s", error.c_str());
    }
    fx->cache_path = model->cache_path();
    fx->good = rozu::fuzz::read_file(fx->cache_path);
    fx->decoded = decode_all(*model);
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
  const std::string cache = in.byte() % 2 == 1
                                ? std::string(in.rest())
                                : rozu::fuzz::damaged(fx.good, in, &MozcIndexImage::seal);
  if (cache != fx.good && MozcIndexImage::sealed(std::span(
                              reinterpret_cast<const uint8_t*>(cache.data()), cache.size()))) {
    return 0;  // a forgery (the fuzzer learns the check value from the comparison)
  }
  rozu::fuzz::write_file(fx.cache_path, cache);

  std::string error;
  auto model = MozcModel::open(fx.options, error);
  FUZZ_CHECK(model != nullptr, "the model does not open over a damaged cache: %s", error.c_str());
  if (cache == fx.good) {
    FUZZ_CHECK(model->index_origin() == IndexOrigin::kCache, "the good cache is not used");
  } else {
    FUZZ_CHECK(model->index_origin() == IndexOrigin::kBuiltAndSaved,
               "a damaged cache (%zu bytes, the good one %zu) was trusted", cache.size(),
               fx.good.size());
    FUZZ_CHECK(rozu::fuzz::read_file(fx.cache_path) == fx.good,
               "the rebuilt cache is not the good one");
  }
  FUZZ_CHECK(same(decode_all(*model), fx.decoded),
             "the model decodes otherwise than the good one");
  return 0;
}
