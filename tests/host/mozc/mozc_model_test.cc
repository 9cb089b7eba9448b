// The reader of Mozc's data set and our index of it: on a small data set the
// test writes (known words, and the damaged forms it must refuse), and on the
// data set Debian's mozc-server ships, where it is installed.
#include "host/mozc/mozc_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/mozc/lattice_decoder.h"
#include "tests/host/decoder/agreement_readings.h"
#include "tests/host/decoder/recorded_notice.h"
#include "tests/host/decoder/temp_dir.h"
#include "tests/host/mozc/shipped_model.h"
#include "tests/host/mozc/synthetic_data_set.h"
#include "tools/mozc/best_cost.h"

namespace rozu::host::mozc {
namespace {

using decoder::TempDir;
namespace syn = synthetic;

using namespace syn::small;

std::string& section(std::vector<std::pair<std::string, std::string>>& s, const std::string& name) {
  for (auto& [n, bytes] : s) {
    if (n == name) {
      return bytes;
    }
  }
  ADD_FAILURE() << "no section " << name;
  return s.front().second;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SyntheticDataSet : public ::testing::Test {
 protected:
  std::string data_path() const { return dir_.path() + "/mozc_server"; }
  MozcOptions options() const {
    MozcOptions o;
    o.data_path = data_path();
    o.cache_dir = dir_.path() + "/cache";
    return o;
  }
  // Writes the data set inside a stand-in executable: bytes before it (with a stray copy of
  // the magic bytes, as a real executable has) and after it.
  void write(const std::string& block) {
    std::string file =
        "\x7F"
        "ELF";
    file += std::string(100, 'a');
    file +=
        "\xEF"
        "MOZC\r\n";
    file += std::string(37, 'b');
    file += block;
    file += std::string(64, 'c');
    file +=
        "\xEF"
        "MOZC\r\n";
    write_file(data_path(), file);
  }
  std::unique_ptr<MozcModel> open(std::string& error) const {
    return MozcModel::open(options(), error);
  }
  // The error opening a data set made of these sections.
  std::string refusal(const std::vector<std::pair<std::string, std::string>>& s) {
    write(syn::block(s));
    std::string error;
    auto model = open(error);
    EXPECT_EQ(model, nullptr);
    return error;
  }

  TempDir dir_;
};

TEST_F(SyntheticDataSet, ReadsEntriesIdsAndCosts) {
  write(syn::block(sections()));
  std::string error;
  auto model = open(error);
  ASSERT_NE(model, nullptr) << error;
  EXPECT_EQ(model->index_origin(), IndexOrigin::kBuiltAndSaved);
  EXPECT_EQ(model->id_count(), kIds);
  EXPECT_EQ(model->noun_id(), kNoun);
  EXPECT_EQ(model->symbol_id(), kSymbol);
  EXPECT_EQ(model->index().data_version, "test.1");
  EXPECT_EQ(model->index().spelling_corrections, 1u);
  for (std::uint16_t r = 0; r < kIds; ++r) {
    for (std::uint16_t l = 0; l < kIds; ++l) {
      EXPECT_EQ(model->connection_cost(r, l), costs()[r * kIds + l]);
    }
  }
  // わたし: the spelling correction left out, the cheapest of each id pair first.
  const auto e = model->lookup("わたし");
  ASSERT_EQ(e.all.size(), 4u);
  ASSERT_EQ(e.distinct, 2u);
  EXPECT_EQ(model->surface(e.all[0]), "私");
  EXPECT_EQ(e.all[0].lid, kPronoun);
  EXPECT_EQ(e.all[0].cost, 100);
  EXPECT_EQ(model->surface(e.all[1]), "渡し");
  std::vector<std::string> rest;
  for (const Entry& x : e.all.subspan(2)) {
    rest.emplace_back(model->surface(x));
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"わたし", "ワタシ"}));  // by first code point
  const auto sei = model->lookup("せい");
  ASSERT_EQ(sei.all.size(), 2u);
  EXPECT_EQ(sei.all[1].lid, kParticle);
  EXPECT_EQ(sei.all[1].rid, kNoun);
  EXPECT_EQ(model->surface(model->lookup("きごう").all[0]), "∀");
  EXPECT_TRUE(model->lookup("わた").all.empty());
  const Symbol* paren = model->symbol(U'（');
  ASSERT_NE(paren, nullptr);
  EXPECT_EQ(paren->lid, kOpen);
  EXPECT_EQ(model->symbol(U'）'), nullptr);

  // The second open reads the cache.
  auto again = open(error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->index_origin(), IndexOrigin::kCache);
  EXPECT_EQ(again->lookup("がくせい").all.size(), 1u);
}

TEST_F(SyntheticDataSet, ReadsAPlainDataSetFile) {
  write_file(data_path(), syn::block(sections()));
  std::string error;
  auto model = open(error);
  ASSERT_NE(model, nullptr) << error;
  EXPECT_EQ(model->index().data_offset, 0u);
}

TEST_F(SyntheticDataSet, TheNoticeIsToldOfEveryBuildAndOfNoCacheHit) {
  write(syn::block(sections()));
  decoder::expect_notice_of_builds_only<IndexOrigin>(
      options().cache_dir.value(),
      [&](const std::string& cache_dir, store::IndexNotice* notice, std::string& error) {
        MozcOptions o = options();
        o.cache_dir = cache_dir;
        o.notice = notice;
        return MozcModel::open(o, error);
      });
}

TEST_F(SyntheticDataSet, WithoutACacheFolderTheIndexIsKeptInMemory) {
  write(syn::block(sections()));
  MozcOptions o = options();
  o.cache_dir = "";
  std::string error;
  auto model = MozcModel::open(o, error);
  ASSERT_NE(model, nullptr) << error;
  EXPECT_EQ(model->index_origin(), IndexOrigin::kBuiltInMemory);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/cache"));
}

TEST_F(SyntheticDataSet, RefusesDamagedFiles) {
  std::string error;
  // A missing file.
  EXPECT_EQ(open(error), nullptr);
  EXPECT_NE(error.find("mozc_server"), std::string::npos) << error;

  const std::string good = syn::block(sections());
  // Bad magic: no data set at all.
  std::string bad = good;
  bad[1] = 'm';
  write_file(data_path(), bad);
  EXPECT_EQ(open(error), nullptr);
  EXPECT_NE(error.find("magic"), std::string::npos) << error;
  // Truncated.
  write(good.substr(0, good.size() - 5));
  EXPECT_EQ(open(error), nullptr);
  EXPECT_NE(error.find("end"), std::string::npos) << error;
  // A byte changed.
  bad = good;
  bad[good.size() / 2] = static_cast<char>(bad[good.size() / 2] ^ 0x20);
  write(bad);
  EXPECT_EQ(open(error), nullptr);
  EXPECT_NE(error.find("checksum"), std::string::npos) << error;

  // Checksums that match over wrong contents.
  auto s = sections();
  s.erase(s.begin() + 3);  // conn
  EXPECT_NE(refusal(s).find("no section \"conn\""), std::string::npos);
  s = sections();
  section(s, "conn") = syn::connection(kIds, costs(), kIds + 1);
  EXPECT_NE(refusal(s).find("not square"), std::string::npos);
  s = sections();
  section(s, "conn") = syn::connection(kIds, costs(), 0, 0x1234);
  EXPECT_NE(refusal(s).find("magic"), std::string::npos);
  s = sections();
  section(s, "conn").resize(section(s, "conn").size() - 4);
  EXPECT_NE(refusal(s).find("truncated"), std::string::npos);
  s = sections();
  section(s, "conn") += std::string(4, '\0');
  EXPECT_NE(refusal(s).find("after the last row"), std::string::npos);
  s = sections();
  section(s, "dict")[0] = '\x01';
  EXPECT_NE(refusal(s).find("dictionary: unknown magic"), std::string::npos);
  s = sections();
  section(s, "dict").resize(8);
  EXPECT_NE(refusal(s).find("dictionary"), std::string::npos);
  {
    // Ids out of range: a word with id 9 of 8.
    auto w = words();
    w.push_back({"ん", "ん", 9, 9, 0});
    s = sections();
    section(s, "dict") = syn::dictionary(w);
    EXPECT_NE(refusal(s).find("out of range"), std::string::npos);
  }
  {
    // An inconsistent LOUDS tree: the reading trie's first bit (the root's edge) cleared.
    s = sections();
    std::string& dict = section(s, "dict");
    std::size_t at = 8;
    for (int part = 0; part < 2; ++part) {  // past the surface trie and the tokens
      std::uint32_t size;
      std::memcpy(&size, dict.data() + at, 4);
      at += 12 + (size + 3) / 4 * 4;
    }
    dict[at + 12 + 16] = static_cast<char>(dict[at + 12 + 16] & ~1);
    EXPECT_NE(refusal(s).find("inconsistent tree"), std::string::npos);
  }
  {
    // A section that runs past the table of sections.
    std::string block = good;
    const std::size_t table = block.size() - 36 - [&] {
      std::uint64_t v = 0;
      for (int i = 0; i < 8; ++i) {
        v = v << 8 | static_cast<unsigned char>(block[block.size() - 36 + i]);
      }
      return v;
    }();
    const std::size_t size_at = block.find('\x18', table + 4);  // the first entry's size field
    block[size_at + 1] = '\x7F';
    syn::reseal(block);
    write(block);
    EXPECT_EQ(open(error), nullptr);
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
  s = sections();
  section(s, "user_pos_string") = syn::string_array({"動詞", "記号", ""});  // no 名詞
  EXPECT_NE(refusal(s).find("名詞"), std::string::npos);
}

// Bytes changed at random, each time with the checksum made to match: whatever the reader
// makes of them, it must not read out of bounds (the sanitizers watch) or crash.
TEST_F(SyntheticDataSet, SurvivesRandomDamage) {
  const std::string good = syn::block(sections());
  std::mt19937 random(12345);
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    std::string block = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < flips; ++k) {
      const std::size_t at = 8 + random() % (block.size() - 8 - 36);
      block[at] = static_cast<char>(random());
    }
    syn::reseal(block);
    write(block);
    std::filesystem::remove_all(dir_.path() + "/cache");
    std::string error;
    auto model = open(error);
    if (!model) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++opened;
    LatticeDecoder decoder(*model);
    decoder.best_path("わたしはがくせい、（ぁ");
    best_cost_of(decoder, "わたしはがくせい", "私は学生");
  }
  EXPECT_GT(opened, 0);
}

TEST_F(SyntheticDataSet, RebuildsADamagedOrStaleCache) {
  write(syn::block(sections()));
  std::string error;
  auto model = open(error);
  ASSERT_NE(model, nullptr) << error;
  const std::string cache = model->cache_path();
  model.reset();
  const std::string image = read_file(cache);
  ASSERT_GT(image.size(), 200u);

  auto reopen = [&] {
    auto m = open(error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  };
  // Damage the header, the end (the trie), and the length.
  for (const std::size_t at : {std::size_t{9}, std::size_t{40}, image.size() - 10}) {
    std::string bad = image;
    bad[at] = static_cast<char>(bad[at] ^ 0x55);
    write_file(cache, bad);
    SCOPED_TRACE("damage at byte " + std::to_string(at));
    auto m = reopen();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->index_origin(), IndexOrigin::kBuiltAndSaved);
    EXPECT_EQ(read_file(cache), image);
  }
  write_file(cache, image.substr(0, image.size() / 2));
  EXPECT_EQ(reopen()->index_origin(), IndexOrigin::kBuiltAndSaved);
  write_file(cache, "");
  EXPECT_EQ(reopen()->index_origin(), IndexOrigin::kBuiltAndSaved);
  // A changed data file (another modification time) makes the cache stale.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, data_path().c_str(), times, 0), 0);
  EXPECT_EQ(reopen()->index_origin(), IndexOrigin::kBuiltAndSaved);
  EXPECT_EQ(reopen()->index_origin(), IndexOrigin::kCache);
  const std::string current = read_file(cache);

  // The bulk (costs, readings' entry ranges, entries, surfaces), overwritten, is told by the check
  // value and rebuilt; overwritten with its check value written anew (which only a forger does),
  // it is opened, and decoding over it stays in bounds.
  std::size_t bulk_from, bulk_to;
  {
    auto m = reopen();
    ASSERT_NE(m, nullptr);
    const auto& ix = m->index();
    bulk_from = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(ix.costs.data()) -
                                         ix.image.data());
    bulk_to = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(ix.symbols.data()) -
                                       ix.image.data());
  }
  for (const char fill : {'\xFF', '\x00', '\x7F'}) {
    SCOPED_TRACE("bulk filled with " + std::to_string(static_cast<unsigned char>(fill)));
    std::string garbage = current;
    for (std::size_t i = bulk_from; i < bulk_to; ++i) {
      garbage[i] = fill;
    }
    write_file(cache, garbage);
    {
      auto m = reopen();
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->index_origin(), IndexOrigin::kBuiltAndSaved);
      EXPECT_TRUE(read_file(cache) == current) << "the rebuilt cache is not the one built before";
    }
    MozcIndexImage::seal({reinterpret_cast<std::uint8_t*>(garbage.data()), garbage.size()});
    write_file(cache, garbage);
    auto m = reopen();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->index_origin(), IndexOrigin::kCache);
    LatticeDecoder decoder(*m);
    decoder.best_path("わたしはがくせい");
    best_cost_of(decoder, "わたしはがくせい", "私は学生");
    const auto path = decoder.best_path("せい");
    decoder.alternatives(path, 0, 5);
  }
  // One bit anywhere in the bulk is told too.
  for (const std::size_t at : {bulk_from, (bulk_from + bulk_to) / 2, bulk_to - 1}) {
    SCOPED_TRACE("a bit of the bulk at byte " + std::to_string(at));
    std::string bad = current;
    bad[at] = static_cast<char>(bad[at] ^ 0x10);
    write_file(cache, bad);
    EXPECT_EQ(reopen()->index_origin(), IndexOrigin::kBuiltAndSaved);
    EXPECT_TRUE(read_file(cache) == current) << "the rebuilt cache is not the one built before";
  }
}

// The data set Debian's mozc-server package ships.
class ShippedDataSet : public ShippedModelTest {
 protected:
  const Entry* find(std::string_view reading, std::string_view surface) const {
    for (const Entry& e : model_->lookup(reading).all) {
      if (model_->surface(e) == surface) {
        return &e;
      }
    }
    return nullptr;
  }
};

TEST_F(ShippedDataSet, KnownEntriesAndConnectionCosts) {
  EXPECT_EQ(model_->id_count(), 2655u);
  EXPECT_GT(model_->index().entries.size(), 1'100'000u);
  struct Known {
    const char* reading;
    const char* surface;
    std::uint16_t lid, rid, cost;
  };
  // Ids as Mozc's id.def names them: 1898 名詞,代名詞,一般 (私), 2156 名詞,非自立,副詞可能
  // (以外), 1847 名詞,一般, 2638 記号,読点, 2637 記号,括弧開.
  for (const Known& k :
       {Known{"わたし", "私", 1898, 1898, 33}, Known{"いがい", "以外", 2156, 2156, 0},
        Known{"いがい", "意外", 1927, 1927, 3157}, Known{"こうえん", "公演", 1837, 1837, 3836},
        Known{"こうえん", "公園", 1847, 1847, 3640}, Known{"、", "、", 2638, 2638, 11},
        Known{"わたし", "ワタシ", 1847, 1847, 5060}, Known{"いがい", "いがい", 698, 1944, 4083}}) {
    SCOPED_TRACE(std::string(k.reading) + " " + k.surface);
    const Entry* e = find(k.reading, k.surface);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lid, k.lid);
    EXPECT_EQ(e->rid, k.rid);
    EXPECT_EQ(e->cost, k.cost);
  }
  EXPECT_EQ(model_->noun_id(), 1847);
  EXPECT_EQ(model_->symbol_id(), 2634);
  ASSERT_NE(model_->symbol(U'（'), nullptr);
  EXPECT_EQ(model_->symbol(U'（')->lid, 2637);
  EXPECT_EQ(model_->symbol(U'）')->lid, 2636);
  struct Cost {
    std::uint16_t rid, lid;
    int cost;
  };
  for (const Cost& c : {Cost{0, 0, 0}, Cost{0, 1, 5765}, Cost{0, 1898, 3566}, Cost{1898, 283, 660},
                        Cost{283, 2156, 14406}, Cost{2638, 1847, 581}, Cost{1847, 2638, 1963},
                        Cost{2654, 2654, 30000}, Cost{1, 2, 5181}}) {
    SCOPED_TRACE("rid " + std::to_string(c.rid) + ", lid " + std::to_string(c.lid));
    EXPECT_EQ(model_->connection_cost(c.rid, c.lid), c.cost);
  }
}

// The search at every character finds each reading that the exact look-up finds, with the same
// entries, shortest first, and nothing else.
TEST_F(ShippedDataSet, PrefixSearchFindsWhatTheExactLookUpFinds) {
  std::vector<std::string> texts = decoder::hand_readings();
  ASSERT_FALSE(texts.empty());
  texts.emplace_back("ゔぁいおりんをひく、ヴァイオリン。ｶﾞｷﾞｸﾞ");
  texts.emplace_back("\xE3\x81わたし");  // not UTF-8
  KeyedReading chars;
  for (const std::string& text : texts) {
    chars.assign(text);
    for (std::size_t i = 0; i + 1 < chars.offsets.size(); ++i) {
      SCOPED_TRACE(text + " from character " + std::to_string(i));
      std::vector<std::pair<std::size_t, const Entry*>> found, expected;
      const std::string_view keyed = std::string_view(chars.keyed).substr(chars.keyed_offsets[i]);
      model_->for_each_prefix(keyed, [&](std::size_t bytes, MozcModel::Entries e) {
        found.emplace_back(bytes, e.all.data());
      });
      for (std::size_t j = i + 1; j < chars.offsets.size(); ++j) {
        const auto e = model_->lookup(
            std::string_view(text).substr(chars.offsets[i], chars.offsets[j] - chars.offsets[i]));
        if (!e.all.empty()) {
          expected.emplace_back(chars.keyed_offsets[j] - chars.keyed_offsets[i], e.all.data());
        }
      }
      EXPECT_EQ(found, expected);
    }
  }
}

}  // namespace
}  // namespace rozu::host::mozc
