// The model reader and its derived-index cache, on a small model written by
// the test, and the decoder's lattice rules on it.
#include "host/decoder/language_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <marisa.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "tests/host/decoder/recorded_notice.h"
#include "tests/host/decoder/temp_dir.h"
#include "tools/decoder/bench_readings.h"

namespace rozu::host::decoder {
namespace {

// Appends the value's two bytes as they lie in memory, with no padding between fields. A record's
// size is therefore the plain sum of its fields, such as 4 + 4 + 2 + 2 = 12 bytes for a bigram.
void put16(std::string& out, std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// The stream is a temporary, so the file is flushed and closed when the statement ends and a model
// opened on the next line sees all of it. An existing file is truncated first, which the damage
// tests below rely on.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// わたし/私 わたし/渡し は/は がくせい/学生, with bigrams that make
// わたしはがくせい come out as 私|は|学生, one trigram, and one lone trigram (its last two
// words are no bigram) that makes わたしがくせい come out as 渡し|学生. わたしは is 私|は, but
// 渡し|は where the sentence ends after it; わたし after は is 渡し.
class SmallModel {
 public:
  // Writes the five model files into `dir`, which must already exist. The word trie has to come
  // first, because the other files refer to words by the ids it gives out.
  explicit SmallModel(const std::string& dir) : dir_(dir) {
    marisa::Keyset keys;
    for (const char* k :
         {"<s>", "</s>", "わたし/私", "わたし/渡し", "は/は", "がくせい/学生", "x", "y"})
      keys.push_back(k);
    marisa::Trie words;
    words.build(keys);
    words.save((dir + "/data.1gram.index").c_str());
    // The trie chooses the ids when it is built, and they need not follow the order of the keys,
    // so each one is looked up afterwards. The list must be the same as the one the trie was built
    // from.
    for (const char* k :
         {"<s>", "</s>", "わたし/私", "わたし/渡し", "は/は", "がくせい/学生", "x", "y"}) {
      marisa::Agent a;
      a.set_query(k);
      words.lookup(a);
      ids_[k] = static_cast<std::uint32_t>(a.key().id());
    }
    marisa::Keyset readings;
    // Only kana readings go into this trie. The four keys without a slash have no reading and are
    // left out.
    for (const char* r : {"わたし", "は", "がくせい"}) readings.push_back(r);
    marisa::Trie input;
    input.build(readings);
    input.save((dir + "/data.input").c_str());

    std::string unigram;
    // A unigram record has no id of its own: its place in the file is the word's id. The trie
    // numbers its eight keys 0 to 7 without gaps, so counting up covers every word.
    for (std::size_t id = 0; id < ids_.size(); ++id) {
      put16(unigram, 30000);  // every word alike
      put16(unigram, 1000);
      put16(unigram, 0);
    }
    write_file(dir + "/data.1gram", unigram);
    std::string bigram;
    // The second word is written before the first. Both must be among the keys above, since
    // `ids_[...]` would quietly add an unknown key with id 0.
    auto add_bigram = [&](const char* w1, const char* w2, std::uint16_t cost,
                          std::uint16_t backoff) {
      put32(bigram, ids_[w2]);
      put32(bigram, ids_[w1]);
      put16(bigram, cost);
      put16(bigram, backoff);
    };
    // The order of these calls matters: the trigrams below name their context by a bigram's
    // position in this file, so a bigram inserted in the middle would shift the contexts after it.
    add_bigram("<s>", "わたし/私", 1000, 500);        // bigram 0
    add_bigram("わたし/私", "は/は", 1000, 500);      // bigram 1
    add_bigram("は/は", "がくせい/学生", 2000, 500);  // bigram 2
    add_bigram("<s>", "わたし/渡し", 5000, 500);      // bigram 3
    add_bigram("は/は", "わたし/渡し", 500, 500);     // bigram 4
    add_bigram("わたし/渡し", "は/は", 3000, 500);    // bigram 5
    add_bigram("は/は", "</s>", 20000, 500);          // bigram 6
    write_file(dir + "/data.2gram", bigram);
    std::string trigram;
    // A trigram record is the last word, the position of the bigram made by the first two words,
    // and the cost: 4 + 4 + 2 = 10 bytes.
    put32(trigram, ids_["がくせい/学生"]);
    put32(trigram, 1);  // context: bigram 1 (私, は)
    put16(trigram, 100);
    put32(trigram, ids_["がくせい/学生"]);
    put32(trigram, 3);  // context: bigram 3 (<s>, 渡し); no bigram (渡し, 学生)
    put16(trigram, 100);
    put32(trigram, ids_["</s>"]);
    put32(trigram, 5);  // context: bigram 5 (渡し, は)
    put16(trigram, 100);
    write_file(dir + "/data.3gram", trigram);
  }

  // Throws for a key that is not in the model, so a misspelt word in a test fails instead of
  // passing as some other id.
  std::uint32_t id(const char* key) { return ids_.at(key); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::map<std::string, std::uint32_t> ids_;
};

// Returns null and fills `error` when the model cannot be opened. With an empty `cache` the index
// is built in memory and nothing is saved.
std::unique_ptr<LanguageModel> open_model(const std::string& dir, const std::string& cache,
                                          std::string& error) {
  ModelOptions options;
  options.model_dir = dir;
  options.cache_dir = cache;
  return LanguageModel::open(options, error);
}

// Puts a blank after every segment, the last one too, so the expected strings end in a blank and
// an empty path gives an empty string.
std::string joined(const Path& path) {
  std::string s;
  for (const auto& seg : path) s += seg.input + "/" + seg.output + " ";
  return s;
}

TEST(LanguageModel, ReadsCostsAndNgrams) {
  TempDir dir;
  SmallModel small(dir.path());
  std::string error;
  auto m = open_model(dir.path(), "", error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->bos(), small.id("<s>"));
  EXPECT_EQ(m->eos(), small.id("</s>"));
  // A stored cost is scaled from 0..65535 to 0..-8, so a larger stored number is a lower score:
  // 30000 becomes about -3.66 and 1000 about -0.12.
  EXPECT_DOUBLE_EQ(m->unigram_cost(small.id("は/は")), 30000 * -8.0 / 65535);
  EXPECT_DOUBLE_EQ(m->unigram_backoff(small.id("は/は")), 1000 * -8.0 / 65535);
  const BigramId watashi_wa = m->find_bigram(small.id("わたし/私"), small.id("は/は"));
  const BigramId wa_gakusei = m->find_bigram(small.id("は/は"), small.id("がくせい/学生"));
  ASSERT_NE(watashi_wa, kNoBigram);
  ASSERT_NE(wa_gakusei, kNoBigram);
  // The pair is ordered: 私 then は is in the file, は then 私 is not.
  EXPECT_EQ(m->find_bigram(small.id("は/は"), small.id("わたし/私")), kNoBigram);
  EXPECT_DOUBLE_EQ(m->bigram_cost(watashi_wa), 1000 * -8.0 / 65535);
  EXPECT_DOUBLE_EQ(m->bigram_cost(wa_gakusei), 2000 * -8.0 / 65535);
  EXPECT_DOUBLE_EQ(m->bigram_backoff(wa_gakusei), 500 * -8.0 / 65535);
  double cost = 0;
  EXPECT_TRUE(m->find_trigram(watashi_wa, small.id("がくせい/学生"), cost));
  EXPECT_DOUBLE_EQ(cost, 100 * -8.0 / 65535);
  EXPECT_FALSE(m->find_trigram(wa_gakusei, small.id("がくせい/学生"), cost));
  // The trigram after 私|は is not a lone one, because its last two words, は and 学生, are bigram 2.
  // Only 渡し|学生 is missing from the bigrams, so only the context <s>|渡し has a lone trigram.
  EXPECT_TRUE(m->lone_trigrams(watashi_wa).next.empty());
  const BigramId start_watashi = m->find_bigram(small.id("<s>"), small.id("わたし/渡し"));
  const auto lone = m->lone_trigrams(start_watashi);
  ASSERT_EQ(lone.next.size(), 1u);
  EXPECT_EQ(lone.next[0], small.id("がくせい/学生"));
  // The list holds the cost as stored, while `find_trigram` gives it scaled.
  EXPECT_EQ(lone.costs[0], 100);
  EXPECT_TRUE(m->find_trigram(start_watashi, small.id("がくせい/学生"), cost));
  EXPECT_EQ(m->surface(small.id("わたし/渡し")), "渡し");
  // A key without a slash is its own surface and has an empty reading.
  EXPECT_EQ(m->surface(small.id("<s>")), "<s>");
  EXPECT_EQ(m->reading(small.id("わたし/渡し")), "わたし");
  EXPECT_EQ(m->reading(small.id("<s>")), "");
  EXPECT_EQ(m->reading(small.id("x")), "");
}

TEST(LanguageModel, DecodesWordsAndPassesUnknownKanaThrough) {
  TempDir dir;
  SmallModel small(dir.path());
  std::string error;
  auto m = open_model(dir.path(), "", error);
  ASSERT_NE(m, nullptr) << error;
  Decoder decoder(*m);
  // Constraints are clause ends counted in characters. An end at 2 cuts わたし, so no word fits
  // across it and both pieces stay kana; ends at 3 and 4 fall where the best path already breaks.
  // わたしがくせい takes 渡し because 5000 + 100 for the lone trigram beats 1000 + 500 + 1000 + 30000 for 私
  // backing off to the unigram.
  const struct {
    const char* reading;
    std::vector<int> constraint;
    const char* expected;
  } cases[] = {
      {"わたしはがくせい", {}, "わたし/私 は/は がくせい/学生 "},
      {"わたしぬがくせい", {}, "わたし/私 ぬ/ぬ がくせい/学生 "},
      {"わたしがくせい", {}, "わたし/渡し がくせい/学生 "},
      {"ぬぬ", {}, "ぬぬ/ぬぬ "},
      {"", {}, ""},
      {"わたしはがくせい", {2}, "わた/わた し/し は/は がくせい/学生 "},
      {"わたしはがくせい", {3, 4}, "わたし/私 は/は がくせい/学生 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    const auto paths = decoder.decode(c.reading, 1, c.constraint);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(joined(paths.front()), c.expected);
  }
  // Asking for more paths than the lattice holds gives just those there are, without repeats to
  // fill up the number.
  const auto two = decoder.decode("わたし", 3);
  ASSERT_EQ(two.size(), 2u);  // 私 and 渡し; the kana alone are not in the lattice
  EXPECT_NE(joined(two[0]), joined(two[1]));
}

TEST(LanguageModel, TheContextAndTheSentenceEndDecide) {
  TempDir dir;
  SmallModel small(dir.path());
  std::string error;
  auto m = open_model(dir.path(), "", error);
  ASSERT_NE(m, nullptr) << error;
  Decoder decoder(*m);
  // A default context starts at <s> and ends the sentence, so only the end has to be turned off
  // here. `after_wa` starts as a copy and keeps that setting.
  DecodeContext open_end;
  open_end.ends_sentence = false;
  DecodeContext after_wa = open_end;
  after_wa.before_last = small.id("わたし/私");
  after_wa.last = small.id("は/は");
  // In stored costs, where the smaller sum wins, わたしは with the end counted is 5000 + 500 + 3000 +
  // 100 = 8600 for 渡し and 1000 + 500 + 1000 + 500 + 20000 = 23000 for 私. Without the end, 私 wins
  // by 2500 to 8500. After 私|は, 渡し costs 500 + 500 through bigram 4, while 私 must back off to its
  // unigram.
  const struct {
    const char* name;
    const char* reading;
    DecodeContext context;
    const char* expected;
  } cases[] = {
      {"a sentence of its own", "わたしは", {}, "わたし/渡し は/は "},
      {"no sentence end after it", "わたしは", open_end, "わたし/私 は/は "},
      {"after the sentence start", "わたし", open_end, "わたし/私 "},
      {"after 私は", "わたし", after_wa, "わたし/渡し "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(joined(decoder.decode(c.reading, 1, {}, c.context).front()), c.expected);
    // `scores()` belongs to the latest decode, so the value is copied before the next call
    // replaces it.
    const double best = decoder.scores().front();
    // The n-best paths come with their scores, best first, the first the best path's.
    const auto two = decoder.decode(c.reading, 2, {}, c.context);
    ASSERT_EQ(decoder.scores().size(), two.size());
    EXPECT_EQ(joined(two.front()), c.expected);
    EXPECT_DOUBLE_EQ(decoder.scores()[0], best);
    // Each reading has both a 私 and a 渡し path with different sums, so a second score exists and
    // the comparison can be strict.
    EXPECT_GT(decoder.scores()[0], decoder.scores()[1]);
  }
}

TEST(LanguageModel, CacheIsBuiltReusedAndRebuilt) {
  TempDir dir;
  SmallModel small(dir.path());
  TempDir cache;
  std::string error;
  // Neither folder of this path exists yet, so the first open must create both to be able to save.
  const std::string cache_dir = cache.path() + "/nested/rozu";
  auto first = open_model(dir.path(), cache_dir, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(first->index_origin(), IndexOrigin::kBuiltAndSaved);
  auto second = open_model(dir.path(), cache_dir, error);
  EXPECT_EQ(second->index_origin(), IndexOrigin::kCache);
  const BigramId watashi_wa = second->find_bigram(small.id("わたし/私"), small.id("は/は"));
  ASSERT_NE(watashi_wa, kNoBigram);
  EXPECT_DOUBLE_EQ(second->bigram_cost(watashi_wa), 1000 * -8.0 / 65535);

  // A model file with a new modification time makes the index stale.
  const std::string changed = dir.path() + "/data.1gram";
  // UTIME_OMIT leaves the access time alone and the second entry sets the modification time. The
  // bytes of the file stay the same, so the time alone has to cause the rebuild.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
  EXPECT_EQ(open_model(dir.path(), cache_dir, error)->index_origin(), IndexOrigin::kBuiltAndSaved);
  // The rebuilt file must carry the new time, or every later open would build again.
  EXPECT_EQ(open_model(dir.path(), cache_dir, error)->index_origin(), IndexOrigin::kCache);

  // A damaged cache file is replaced.
  write_file(first->cache_path(), "not an index");
  EXPECT_EQ(open_model(dir.path(), cache_dir, error)->index_origin(), IndexOrigin::kBuiltAndSaved);
}

// Found by fuzz/model_index_fuzz.cc: a cache file with a bit flipped in its lists passed every
// check of its shape and was used as it was. Its check value now refuses it, and it is rebuilt.
TEST(LanguageModel, ACacheWithAnyByteChangedIsRebuilt) {
  TempDir dir;
  SmallModel small(dir.path());
  TempDir cache;
  std::string error;
  auto first = open_model(dir.path(), cache.path(), error);
  ASSERT_NE(first, nullptr) << error;
  std::ifstream in(first->cache_path(), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keeps the fixed offsets 12 and 200 inside the file.
  ASSERT_GT(good.size(), 256u);
  for (std::size_t at : {std::size_t{12}, std::size_t{200}, good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(at);
    std::string damaged = good;
    // Flipping the lowest bit always changes the byte and keeps the file's length, so a check of
    // the size alone would not notice. Each round starts from the good bytes, so damage never adds
    // up.
    damaged[at] = static_cast<char>(damaged[at] ^ 1);
    write_file(first->cache_path(), damaged);
    auto m = open_model(dir.path(), cache.path(), error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->index_origin(), IndexOrigin::kBuiltAndSaved);
    std::ifstream again(first->cache_path(), std::ios::binary);
    // Building from the same unchanged model must give the same file byte for byte.
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
        good);
  }
  EXPECT_EQ(open_model(dir.path(), cache.path(), error)->index_origin(), IndexOrigin::kCache);
}

TEST(LanguageModel, TheNoticeIsToldOfEveryBuildAndOfNoCacheHit) {
  TempDir dir;
  SmallModel small(dir.path());
  TempDir cache;
  // The cache folder must be empty at the start, since the helper expects its first open to build
  // and save. The lambda has to pass on the folder it is given, because the last round uses an
  // empty one.
  expect_notice_of_builds_only<IndexOrigin>(
      cache.path(),
      [&](const std::string& cache_dir, store::IndexNotice* notice, std::string& error) {
        ModelOptions options;
        options.model_dir = dir.path();
        options.cache_dir = cache_dir;
        options.notice = notice;
        return LanguageModel::open(options, error);
      });
}

TEST(LanguageModel, UnwritableCacheKeepsTheIndexInMemory) {
  TempDir dir;
  SmallModel small(dir.path());
  write_file(dir.path() + "/plain-file", "");
  std::string error;
  // No folder can be created beneath a regular file, whatever rights the test runs with, so saving
  // fails for certain. The open must still succeed with a usable index.
  auto m = open_model(dir.path(), dir.path() + "/plain-file/rozu", error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->index_origin(), IndexOrigin::kBuiltInMemory);
  Decoder decoder(*m);
  EXPECT_EQ(joined(decoder.decode("わたしはがくせい", 1).front()),
            "わたし/私 は/は がくせい/学生 ");
}

TEST(LanguageModel, MissingOrMalformedModelIsAnError) {
  TempDir dir;
  std::string error;
  EXPECT_EQ(open_model(dir.path() + "/none", "", error), nullptr);
  EXPECT_NE(error.find("data.1gram.index"), std::string::npos) << error;
  SmallModel small(dir.path());
  // Five bytes cannot be divided into 12-byte records. The other files stay valid, so the error
  // has to name this one.
  write_file(dir.path() + "/data.2gram", "12345");  // not whole records
  error.clear();
  EXPECT_EQ(open_model(dir.path(), "", error), nullptr);
  EXPECT_NE(error.find("data.2gram"), std::string::npos) << error;
}

TEST(BenchReadings, KatakanaBecomeHiragana) {
  // Letters with a hiragana partner move down by 0x60, as ヴ (U+30F4) to ゔ (U+3094). The marks 、ー（,
  // the Latin letters and ヷ, which has no single hiragana partner, stay as they are.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"セイネンシ", "せいねんし"}, {"ヴァ、ー（", "ゔぁ、ー（"}, {"abcカ", "abcか"}, {"ヷ", "ヷ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(katakana_to_hiragana(c.in), c.out);
  }
}

TEST(BenchReadings, SubstringsAreFixedBySeed) {
  const std::vector<std::string> texts = {"あいうえお", "かきくけこさしすせそ"};
  const auto a = pick_substrings(texts, 50, 4, 7);
  EXPECT_EQ(a, pick_substrings(texts, 50, 4, 7));
  EXPECT_NE(a, pick_substrings(texts, 50, 4, 8));
  ASSERT_EQ(a.size(), 50u);
  for (const auto& s : a) {
    SCOPED_TRACE(s);
    // A kana takes three bytes in UTF-8, so one to four characters are 3 to 12 bytes in steps of
    // three.
    EXPECT_TRUE(s.size() >= 3 && s.size() <= 12 && s.size() % 3 == 0);
    // The two texts share no kana, so a piece running from one into the other would be found in
    // neither.
    EXPECT_TRUE(texts[0].find(s) != std::string::npos || texts[1].find(s) != std::string::npos);
  }
}

TEST(BenchReadings, GeneratedReadingsFollowTheBigramsAndTheSeed) {
  // In the small model <s> goes on to 私 or 渡し, 私 to は, は to 学生, and nothing follows 渡し
  // or 学生, so that a new sentence begins there.
  TempDir dir;
  SmallModel small(dir.path());
  std::string error;
  auto m = open_model(dir.path(), "", error);
  ASSERT_NE(m, nullptr) << error;
  const auto a = generate_readings(*m, 40, 7);
  ASSERT_EQ(a.size(), 40u);
  EXPECT_EQ(a, generate_readings(*m, 40, 7));
  EXPECT_NE(a, generate_readings(*m, 40, 8));
  // Each reading: sentences わたし, わたしは or わたしはがくせい run together.
  auto sentences_only = [](std::string_view r) {
    auto take = [&r](std::string_view word) {
      if (!r.starts_with(word)) return false;
      r.remove_prefix(word.size());
      return true;
    };
    while (take("わたし")) {
      if (take("は")) take("がくせい");
    }
    return r.empty();
  };
  std::size_t with_wa = 0;
  for (const auto& r : a) {
    SCOPED_TRACE(r);
    EXPECT_TRUE(sentences_only(r));
    with_wa += r.find("は") != std::string::npos;
  }
  // Without this, readings made of わたし alone would pass every check above though no bigram beyond
  // the first word was followed.
  EXPECT_GT(with_wa, 0u);
}

}  // namespace
}  // namespace rozu::host::decoder
