// Downloads from a hub on the loopback interface (loopback_hub.h): the files land where the
// Python client puts them, each checked; what goes wrong says what and where and leaves nothing
// a later run would trust.
#include "host/neural/hub_download.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "host/neural/model_files.h"
#include "tests/host/decoder/temp_dir.h"
#include "tests/host/neural/loopback_hub.h"

namespace rozu::host::neural {
namespace {

namespace fs = std::filesystem;
using rozu::host::decoder::TempDir;

// Forty hex digits, the length of a git commit hash. The snapshot folder takes this name and
// refs/main holds it.
constexpr char kCommit[] = "aaaabbbbccccddddeeeeffff0000111122223333";

// Gives two lower-case digits for each byte, so 0x0a becomes "0a" and not "a". SHA-1 thus gives 40
// characters and SHA-256 gives 64.
std::string hex_digest(const EVP_MD* md, const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &n, md, nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", out[i]);
    hex += two;
  }
  return hex;
}

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, which then fails the caller's comparison.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A hub with one model, Org/tiny: config.json as a small git file (its ETag the git blob hash),
// the tokenizer and the weights as large files whose HEAD redirects to a second server (a CDN)
// with X-Linked-Etag (their SHA-256) and X-Linked-Size. Each file can be made to fail.
struct FakeHub {
  // Most faults are played by serve_hub. The exception is kCut on a large file: the hub still
  // redirects as usual and serve_cdn shortens the body.
  enum class Fault { kNone, k401, k403, k404Model, k404File, kNoCommit, kWrongHash, kCut, kHuge };

  std::map<std::string, std::string> files = {
      {kConfigFile, R"({"architectures": ["XLMRobertaForMaskedLM"]})"},
      {kTokenizerFile, std::string(3000, 't')},
      {kWeightsFile, std::string(200000, 'w') + "end"}};
  std::map<std::string, Fault> faults;
  // Both handlers run on their servers' threads while the test's thread calls set, so each takes
  // this lock before it touches the maps.
  std::mutex mutex;

  // The servers come after the maps and the mutex, so they are destroyed first and their threads
  // have ended before the state that the handlers use goes away. The CDN comes before the hub
  // because serve_hub asks for its endpoint.
  LoopbackHub cdn{[this](const LoopbackHub::Request& r) { return serve_cdn(r); }};
  LoopbackHub hub{[this](const LoopbackHub::Request& r) { return serve_hub(r); }};

  void set(const std::string& file, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex);
    faults[file] = fault;
  }
  // Git hashes a blob as the word "blob", the size, a zero byte and then the content: five bytes
  // get the header "blob 5" plus the zero. The zero is built as a one-character string because a
  // literal would end at it.
  static std::string etag_of(const std::string& file, const std::string& bytes) {
    if (file == kConfigFile) {
      return hex_digest(EVP_sha1(),
                        "blob " + std::to_string(bytes.size()) + std::string(1, '\0') + bytes);
    }
    return hex_digest(EVP_sha256(), bytes);
  }

  // Answers HEAD and GET alike, since LoopbackHub drops the body for HEAD. The order matters: the
  // model's name is settled first, then the file's, then the faults, and only then are the headers
  // of a good reply built.
  LoopbackHub::Reply serve_hub(const LoopbackHub::Request& r) {
    std::lock_guard<std::mutex> lock(mutex);
    // A renamed model: the hub sends its old name's addresses to the new one.
    const std::string old_prefix = "/Old/tiny/resolve/main/";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (r.path.rfind(old_prefix, 0) == 0) {
      return {307,
              {{"Location", "/Org/tiny/resolve/main/" + r.path.substr(old_prefix.size())}},
              "",
              std::string::npos};
    }
    const std::string prefix = "/Org/tiny/resolve/main/";
    if (r.path.rfind(prefix, 0) != 0)
      return {404, {{"X-Error-Code", "RepoNotFound"}}, "", std::string::npos};
    const std::string file = r.path.substr(prefix.size());
    auto it = files.find(file);
    const Fault fault = faults.count(file) ? faults[file] : Fault::kNone;
    // This 404 differs from the one for an unknown model in its error code and in carrying a
    // commit: the model exists and only the file is missing.
    if (it == files.end() || fault == Fault::k404File) {
      return {404,
              {{"X-Error-Code", "EntryNotFound"}, {"X-Repo-Commit", kCommit}},
              "",
              std::string::npos};
    }
    if (fault == Fault::k401)
      return {401, {{"X-Error-Code", "RepoNotFound"}}, "", std::string::npos};
    if (fault == Fault::k403) return {403, {{"X-Error-Code", "GatedRepo"}}, "", std::string::npos};
    if (fault == Fault::k404Model)
      return {404, {{"X-Error-Code", "RepoNotFound"}}, "", std::string::npos};
    std::string etag = etag_of(file, it->second);
    // Changes one digit to another valid one, so the hash keeps its length and form and only a
    // comparison with the downloaded bytes can reveal it.
    if (fault == Fault::kWrongHash) etag[5] = etag[5] == '0' ? '1' : '0';
    std::vector<std::pair<std::string, std::string>> headers;
    if (fault != Fault::kNoCommit) headers.emplace_back("X-Repo-Commit", kCommit);
    if (file == kConfigFile) {
      headers.emplace_back("ETag", "\"" + etag + "\"");
      // For kCut the 44 bytes of config.json stop after 22, while Content-Length still announces
      // 44.
      return {200, headers, it->second,
              fault == Fault::kCut ? it->second.size() / 2 : std::string::npos};
    }
    headers.emplace_back("X-Linked-Etag", "\"" + etag + "\"");
    // Only the announced size is huge; the file itself stays at 200003 bytes. The number is far
    // beyond any disk's free space, so the test does not depend on the machine.
    headers.emplace_back("X-Linked-Size", fault == Fault::kHuge
                                              ? "900000000000000000"
                                              : std::to_string(it->second.size()));
    // The address is absolute and has another port, which makes the CDN a different server to the
    // client. The token check relies on that.
    headers.emplace_back("Location", cdn.endpoint() + "/blobs/" + file);
    headers.emplace_back("Content-Length", "0");
    return {302, headers, "", std::string::npos};
  }

  // Expects a path under /blobs/, as serve_hub writes it in Location. Only kCut is played here; a
  // cut weights file stops after 100001 of its 200003 bytes.
  LoopbackHub::Reply serve_cdn(const LoopbackHub::Request& r) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string file = r.path.substr(std::string("/blobs/").size());
    auto it = files.find(file);
    if (it == files.end()) return {404, {}, "", std::string::npos};
    const Fault fault = faults.count(file) ? faults[file] : Fault::kNone;
    return {200, {}, it->second, fault == Fault::kCut ? it->second.size() / 2 : std::string::npos};
  }

  // Points the client at this hub and at the test's own cache. The timeouts keep a stuck transfer
  // from hanging the test.
  HubSettings settings(const std::string& cache) const {
    HubSettings s;
    s.cache_dir = cache;
    s.endpoint = hub.endpoint();
    s.query_timeout_s = 10;
    s.stall_timeout_s = 10;
    return s;
  }
};

// Every file under `dir`, as paths relative to it (links as "name -> target").
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // is_directory follows links, hence the second condition: a link to a folder is still listed.
    // Plain folders are left out, so an empty one does not show.
    if (entry.is_directory() && !entry.is_symlink()) continue;
    std::string line = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink()) line += " -> " + fs::read_symlink(entry.path()).string();
    out.push_back(line);
  }
  // Directory iteration has no fixed order; sorting makes two listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(HubDownload, DownloadsIntoTheCacheAsThePythonClientLaysItOut) {
  FakeHub fake;
  // The endpoint is empty when the server could not bind or listen; stopping here keeps that from
  // looking like a download failure.
  ASSERT_FALSE(fake.hub.endpoint().empty());
  TempDir dir;
  HubSettings settings = fake.settings(dir.path());
  // A made-up token, set so that the checks below can tell which server receives it.
  settings.token = "hf_secret";
  std::string why;
  auto files = find_model_files("Org/tiny", settings, &why);
  ASSERT_TRUE(files.has_value()) << why;
  EXPECT_EQ(read(files->config), fake.files[kConfigFile]);
  EXPECT_EQ(read(files->tokenizer), fake.files[kTokenizerFile]);
  EXPECT_EQ(read(files->weights), fake.files[kWeightsFile]);

  const std::string repo = "models--Org--tiny/";
  const std::string config_etag = FakeHub::etag_of(kConfigFile, fake.files[kConfigFile]);
  const std::string tokenizer_etag = FakeHub::etag_of(kTokenizerFile, fake.files[kTokenizerFile]);
  const std::string weights_etag = FakeHub::etag_of(kWeightsFile, fake.files[kWeightsFile]);
  // The comparison is exact, so a leftover partial file or any other extra file fails it. The
  // links are relative: from snapshots and the commit, two steps up lead to the model's folder,
  // where blobs lies.
  std::vector<std::string> expected = {
      repo + "blobs/" + config_etag,
      repo + "blobs/" + tokenizer_etag,
      repo + "blobs/" + weights_etag,
      repo + "refs/main",
      repo + "snapshots/" + kCommit + "/config.json -> ../../blobs/" + config_etag,
      repo + "snapshots/" + kCommit + "/model.safetensors -> ../../blobs/" + weights_etag,
      repo + "snapshots/" + kCommit + "/sentencepiece.bpe.model -> ../../blobs/" + tokenizer_etag,
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(dir.path()), expected);
  EXPECT_EQ(read(dir.path() + "/" + repo + "refs/main"), kCommit);

  // The token goes to the hub, never to the CDN it sends the large files to.
  for (const auto& r : fake.hub.requests()) {
    // A request without the header compares as an empty string and fails the check, where at()
    // alone would throw.
    EXPECT_EQ(r.headers.count("authorization") ? r.headers.at("authorization") : "",
              "Bearer hf_secret");
  }
  // One request each for the tokenizer and the weights; the hub serves config.json itself. Without
  // this count the loop below would also pass on an empty list.
  ASSERT_EQ(fake.cdn.requests().size(), 2u);
  for (const auto& r : fake.cdn.requests()) EXPECT_EQ(r.headers.count("authorization"), 0u);

  // Found again without asking the hub.
  const std::size_t asked = fake.hub.requests().size();
  auto again = find_model_files("Org/tiny", settings, &why);
  ASSERT_TRUE(again.has_value()) << why;
  EXPECT_EQ(*again, *files);
  // An unchanged count shows that the ref and the snapshot links in the cache were enough.
  EXPECT_EQ(fake.hub.requests().size(), asked);
}

TEST(HubDownload, FollowsARenamedModelOnTheHub) {
  FakeHub fake;
  TempDir dir;
  std::string why;
  auto files = find_model_files("Old/tiny", fake.settings(dir.path()), &why);
  ASSERT_TRUE(files.has_value()) << why;
  // The cache folder keeps the name that was asked for, although the hub answered from the new
  // one.
  EXPECT_EQ(files->config, dir.path() + "/models--Old--tiny/snapshots/" + kCommit + "/config.json");
  EXPECT_EQ(read(files->weights), fake.files[kWeightsFile]);
}

TEST(HubDownload, KeepsWhatIsCachedAndFetchesTheRest) {
  FakeHub fake;
  TempDir dir;
  std::string why;
  // Fills the cache, which the next lines then damage in a different way for each file.
  ASSERT_TRUE(find_model_files("Org/tiny", fake.settings(dir.path()), &why)) << why;
  const std::string snapshot = dir.path() + "/models--Org--tiny/snapshots/" + kCommit + "/";
  const std::string blobs = dir.path() + "/models--Org--tiny/blobs/";
  fs::remove(snapshot + kWeightsFile);    // a link lost, its blob kept
  fs::remove(snapshot + kTokenizerFile);  // link and blob lost
  fs::remove(blobs + FakeHub::etag_of(kTokenizerFile, fake.files[kTokenizerFile]));
  fs::remove(blobs + FakeHub::etag_of(kConfigFile, fake.files[kConfigFile]));  // a dangling link
  // What killed downloads of the tokenizer left: an old one is removed, a live one kept.
  const std::string part = blobs + FakeHub::etag_of(kTokenizerFile, fake.files[kTokenizerFile]);
  // Both leftovers carry the tokenizer's hash and the same ending. Only their age differs: this
  // one is set back two hours below, the other has just been written.
  std::ofstream(part + ".0badf00d.incomplete") << "half";
  std::ofstream(part + ".0000beef.incomplete") << "live";
  fs::last_write_time(part + ".0badf00d.incomplete",
                      fs::file_time_type::clock::now() - std::chrono::hours(2));
  const std::size_t cdn_before = fake.cdn.requests().size();
  auto files = find_model_files("Org/tiny", fake.settings(dir.path()), &why);
  ASSERT_TRUE(files) << why;
  // The weights need only a new link to the blob they still have, and config.json comes from the
  // hub, so neither adds a request here.
  EXPECT_EQ(fake.cdn.requests().size(), cdn_before + 1);  // the tokenizer's bytes only
  EXPECT_EQ(fake.cdn.requests().back().path, "/blobs/sentencepiece.bpe.model");
  EXPECT_EQ(read(files->config), fake.files[kConfigFile]);
  EXPECT_EQ(read(files->tokenizer), fake.files[kTokenizerFile]);
  EXPECT_EQ(read(files->weights), fake.files[kWeightsFile]);
  EXPECT_FALSE(fs::exists(part + ".0badf00d.incomplete"));
  EXPECT_TRUE(fs::exists(part + ".0000beef.incomplete"));
}

TEST(HubDownload, FailuresSayWhatAndWhereAndLeaveNothingTrusted) {
  using Fault = FakeHub::Fault;
  struct Case {
    const char* name;
    const char* file;
    Fault fault;
    const char* expected;  // a part of the message
  };
  // Each row breaks one file in one way. The texts are fragments because a message can hold the
  // hub's address, whose port changes from run to run.
  const Case cases[] = {
      {"unknown name", kConfigFile, Fault::k404Model, "has no model named Org/tiny"},
      {"private without a token", kConfigFile, Fault::k401,
       "that it lets us read (401): check the name, or set HF_TOKEN"},
      {"gated", kConfigFile, Fault::k403, "refuses access to the model Org/tiny (403"},
      {"not a model of ours", kTokenizerFile, Fault::k404File,
       "has no sentencepiece.bpe.model, so it is not one this program runs"},
      {"not a hub", kConfigFile, Fault::kNoCommit, "gives no commit (X-Repo-Commit)"},
      {"wrong hash, small file", kConfigFile, Fault::kWrongHash,
       "config.json of Org/tiny as downloaded does not match the hub's checksum (http"},
      {"wrong hash, large file", kWeightsFile, Fault::kWrongHash,
       "model.safetensors of Org/tiny as downloaded does not match the hub's checksum"},
      {"cut halfway, small file", kConfigFile, Fault::kCut,
       "the download of config.json of Org/tiny was cut"},
      {"cut halfway, large file", kWeightsFile, Fault::kCut,
       "the download of model.safetensors of Org/tiny was cut"},
      {"no room", kWeightsFile, Fault::kHuge, "MB are needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new hub and an empty cache for each case, so that no file from an earlier case is found
    // and hides the fault.
    FakeHub fake;
    TempDir dir;
    fake.set(c.file, c.fault);
    std::string why;
    EXPECT_FALSE(find_model_files("Org/tiny", fake.settings(dir.path()), &why).has_value());
    EXPECT_NE(why.find(c.expected), std::string::npos) << why;
    // Nothing of the failed file is left: no blob, no partial file, no link.
    for (const std::string& entry : listing(dir.path())) {
      // No file may leave a partial download. The two checks after this look only for the failing
      // file, since files fetched before it may stay in the cache.
      EXPECT_EQ(entry.find(".incomplete"), std::string::npos) << entry;
      EXPECT_EQ(entry.find(c.file), std::string::npos) << entry;
      // A blob is named by its hash and not by its file, so it has to be looked for by its etag.
      EXPECT_EQ(entry.find(FakeHub::etag_of(c.file, fake.files[c.file])), std::string::npos)
          << entry;
    }
    // Once the hub is right again, the same cache gives the whole model.
    fake.set(c.file, Fault::kNone);
    auto files = find_model_files("Org/tiny", fake.settings(dir.path()), &why);
    ASSERT_TRUE(files.has_value()) << why;
    EXPECT_EQ(read(files->weights), fake.files[kWeightsFile]);
  }
}

TEST(HubDownload, NamesACacheThatCannotBeWritten) {
  FakeHub fake;
  TempDir dir;
  // A cache folder under a plain file cannot be made, even by root.
  std::ofstream(dir.path() + "/file") << "x";
  std::string why;
  EXPECT_FALSE(find_model_files("Org/tiny", fake.settings(dir.path() + "/file/hub"), &why));
  EXPECT_NE(
      why.find("cannot keep config.json of Org/tiny in the cache " + dir.path() + "/file/hub"),
      std::string::npos)
      << why;
  // This is the system's own text for a path that runs through a plain file, so the message must
  // pass on the cause as well as the place.
  EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
  // A cache holding every file but no ref for the revision needs no write: the files are used.
  const std::string cache = dir.path() + "/cache";
  ASSERT_TRUE(find_model_files("Org/tiny", fake.settings(cache), &why)) << why;
  // With a plain file in place of the refs folder, refs/main can be neither read nor written. The
  // call must still succeed from the files in the snapshot.
  fs::remove_all(cache + "/models--Org--tiny/refs");
  std::ofstream(cache + "/models--Org--tiny/refs") << "in the way";
  auto files = find_model_files("Org/tiny", fake.settings(cache), &why);
  ASSERT_TRUE(files.has_value()) << why;
  EXPECT_EQ(read(files->config), fake.files[kConfigFile]);
  // Root passes over permission bits, so the folder below would be writable and the expected
  // failure would not come.
  if (::geteuid() != 0) {
    // A read-only cache, where permissions hold.
    fs::create_directories(dir.path() + "/ro");
    // The folder can be entered and listed, but nothing can be created in it.
    fs::permissions(dir.path() + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(find_model_files("Org/tiny", fake.settings(dir.path() + "/ro"), &why));
    EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
    fs::permissions(dir.path() + "/ro", fs::perms::owner_all);
  }
}

TEST(HubDownload, SaysWhatToDownloadWhenTheHubIsOutOfReach) {
  TempDir dir;
  HubSettings settings;
  settings.cache_dir = dir.path();
  // Nothing normally listens on port 1, so the connection is refused at once and the test needs no
  // server or timeout.
  settings.endpoint = "http://127.0.0.1:1";
  std::string why;
  EXPECT_FALSE(find_model_files("Org/tiny", settings, &why));
  // The fragment ends after the first file's address, because what follows is the cause of the
  // failed connection, whose wording may vary.
  EXPECT_NE(why.find("the model Org/tiny is not in the cache " + dir.path() +
                     " and the hub cannot be reached (http://127.0.0.1:1/Org/tiny/resolve/main/"
                     "config.json: "),
            std::string::npos)
      << why;
  // Checks the advice in full: the three files, where to get them, and both ways to supply them,
  // as a folder or as a copied cache.
  EXPECT_NE(why.find("download config.json, sentencepiece.bpe.model and model.safetensors from "
                     "http://127.0.0.1:1/Org/tiny on a machine that reaches it and give their "
                     "folder as --model=DIR, or copy the hub cache's models--Org--tiny folder "
                     "into " +
                     dir.path()),
            std::string::npos)
      << why;
}

}  // namespace
}  // namespace rozu::host::neural
