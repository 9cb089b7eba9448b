/*
 * Checks how the value of --model becomes the paths of a config, a tokenizer and a weights file,
 * either from a plain folder or from a hub cache. The cache tests build a repository in a
 * temporary folder with make_cached_model and look it up with settings whose endpoint cannot
 * answer. The HubCache tests cover the steps underneath: splitting a name into repository and
 * revision, choosing the cache folder, reading settings and building a download URL. They pass the
 * environment in as a lookup function, so the real one has no influence.
 */
#include "host/neural/model_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/neural/hub_cache.h"
#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::neural {
namespace {

namespace fs = std::filesystem;
using rozu::host::decoder::TempDir;

constexpr char kCommit[] = "e73636d4f797dec63c3081bb6ed5c7b0bb3f2089";
// A second commit that make_cached_model is not called with, so a ref holding it leads to a
// snapshot that does not exist.
constexpr char kOtherCommit[] = "0123456789abcdef0123456789abcdef01234567";

void write(const std::string& path, const std::string& text) {
  // Creating the parents first lets callers name deep paths such as refs/main directly; an
  // ofstream does not create folders.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A cache as the Python client leaves it: refs/main, the blobs, the snapshot's relative links.
void make_cached_model(const std::string& cache, const std::string& commit,
                       const std::vector<std::string>& files) {
  // The cache writes the repository Org/tiny-model as one folder name, with the slash turned into
  // two dashes.
  const std::string repo = cache + "/models--Org--tiny-model";
  write(repo + "/refs/main", commit);
  int n = 0;
  for (const std::string& file : files) {
    // The counter gives each blob its own name: 63 letters and then 0, 1, 2 for the three files,
    // 64 characters in all.
    const std::string etag = std::string(63, 'a') + std::to_string(n++);
    // The content carries the file's name, so a test can tell which blob a link led to.
    write(repo + "/blobs/" + etag, file + " bytes");
    fs::create_directories(repo + "/snapshots/" + commit);
    // A relative target is resolved from the link's own folder: two levels up from
    // snapshots/<commit> is the repository, where blobs lies.
    fs::create_symlink("../../blobs/" + etag, repo + "/snapshots/" + commit + "/" + file);
  }
}

// Settings that cannot reach any hub, so that a test that needs none fails if it asks.
HubSettings offline_settings(const std::string& cache) {
  // The offline flag is not set here. A lookup that does turn to the hub meets a local port where
  // no server is expected, and the 2-second limits keep the failure short.
  HubSettings s;
  s.cache_dir = cache;
  s.endpoint = "http://127.0.0.1:1";
  s.query_timeout_s = 2;
  s.stall_timeout_s = 2;
  return s;
}

const std::vector<std::string> kAll = {kConfigFile, kTokenizerFile, kWeightsFile};

TEST(ModelFiles, FindsAModelThePythonClientCached) {
  TempDir dir;
  make_cached_model(dir.path(), kCommit, kAll);
  // The expected paths are those of the snapshot's links, not of the blobs they resolve to.
  const std::string snapshot = dir.path() + "/models--Org--tiny-model/snapshots/" + kCommit + "/";
  // The bare name has to go through refs/main to find the commit, while the second name gives the
  // commit itself.
  for (const std::string& name :
       {std::string("Org/tiny-model"), std::string("Org/tiny-model@") + kCommit}) {
    SCOPED_TRACE(name);
    std::string why;
    auto files = find_model_files(name, offline_settings(dir.path()), &why);
    ASSERT_TRUE(files.has_value()) << why;
    EXPECT_EQ(*files, (ModelFiles{snapshot + "config.json", snapshot + "sentencepiece.bpe.model",
                                  snapshot + "model.safetensors"}));
    // Reading through the path shows that the link resolves to the weights' blob, which comparing
    // paths alone would not.
    std::ifstream in(files->weights);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "model.safetensors bytes");
  }
}

TEST(ModelFiles, SaysWhatIsMissingWhenOffline) {
  struct Case {
    const char* name;
    std::string model;
    std::vector<std::string> cached;
    std::string ref;
    const char* expected;  // a part of the message
  };
  // In the last two cases the three files are cached, but under kCommit. The revision v2 has no
  // ref, and the overwritten refs/main names kOtherCommit, so neither may fall back to the
  // snapshot that happens to be there.
  const Case cases[] = {
      {"not cached at all",
       "Org/tiny-model",
       {},
       "",
       "lacks config.json, sentencepiece.bpe.model and model.safetensors in the cache"},
      {"the weights missing",
       "Org/tiny-model",
       {kConfigFile, kTokenizerFile},
       kCommit,
       "lacks model.safetensors in the cache"},
      {"another revision", "Org/tiny-model@v2", kAll, kCommit, "lacks config.json"},
      {"the ref names another commit", "Org/tiny-model", kAll, kOtherCommit, "lacks config.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps one case's cached files from satisfying the next.
    TempDir dir;
    if (!c.cached.empty()) make_cached_model(dir.path(), kCommit, c.cached);
    // This must follow make_cached_model, which writes kCommit to refs/main; the case's ref
    // replaces it.
    if (!c.ref.empty()) write(dir.path() + "/models--Org--tiny-model/refs/main", c.ref);
    HubSettings settings = offline_settings(dir.path());
    settings.offline = true;
    std::string why;
    EXPECT_FALSE(find_model_files(c.model, settings, &why).has_value());
    EXPECT_NE(why.find(c.expected), std::string::npos) << why;
    EXPECT_NE(why.find("HF_HUB_OFFLINE is set, so nothing is downloaded"), std::string::npos)
        << why;
    // What to fetch, from where, and where to put it.
    EXPECT_NE(why.find("from http://127.0.0.1:1/Org/tiny-model"), std::string::npos) << why;
    EXPECT_NE(why.find("models--Org--tiny-model folder into " + dir.path()), std::string::npos)
        << why;
  }
}

TEST(ModelFiles, ReadsAFolder) {
  TempDir dir;
  for (const std::string& f : kAll) write(dir.path() + "/m/" + f, f);
  std::string why;
  auto files = find_model_files(dir.path() + "/m", offline_settings(dir.path()), &why);
  ASSERT_TRUE(files.has_value()) << why;
  EXPECT_EQ(files->tokenizer, dir.path() + "/m/sentencepiece.bpe.model");

  // With config.json left in place, the message must list just the two absent files, joined by
  // "and".
  fs::remove(dir.path() + "/m/" + kTokenizerFile);
  fs::remove(dir.path() + "/m/" + kWeightsFile);
  EXPECT_FALSE(find_model_files(dir.path() + "/m", offline_settings(dir.path()), &why));
  EXPECT_EQ(why, "the model folder " + dir.path() +
                     "/m lacks sentencepiece.bpe.model and model.safetensors (a model folder "
                     "holds config.json, sentencepiece.bpe.model and model.safetensors)");
}

TEST(ModelFiles, RefusesWhatNamesNoModel) {
  TempDir dir;
  const struct {
    // The hint about ORG/NAME is expected for a/b/c and "Org/bad name", which could be failed
    // attempts at a hub name, but not for the two paths ending in /none.
    std::string model, expected;
  } cases[] = {
      {"", "--model needs a model's name on the hub (ORG/NAME) or its folder"},
      {dir.path() + "/none", "no model folder " + dir.path() + "/none"},
      {"./none", "no model folder ./none"},
      {"a/b/c", "no model folder a/b/c, and it is not a hub name (ORG/NAME)"},
      {"Org/bad name", "no model folder Org/bad name, and it is not a hub name (ORG/NAME)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    std::string why;
    EXPECT_FALSE(find_model_files(c.model, offline_settings(dir.path()), &why).has_value());
    EXPECT_EQ(why, c.expected);
  }
}

TEST(HubCache, ReadsNamesAsTheHubDoes) {
  const struct {
    const char* text;
    bool valid;
    const char* repo;
    const char* revision;
  } cases[] = {
      {"FacebookAI/xlm-roberta-base", true, "FacebookAI/xlm-roberta-base", "main"},
      {"gpt2", true, "gpt2", "main"},
      {"org/m@v1.0", true, "org/m", "v1.0"},
      {"org/m@refs/pr/1", true, "org/m", "refs/pr/1"},
      {"org/m@../../x", false, "", ""},
      {"org/m@", false, "", ""},
      {"org/a--b", false, "", ""},
      {"org/a..b", false, "", ""},
      {"org/-a", false, "", ""},
      {"/abs", false, "", ""},
      {"a/b/c", false, "", ""},
      {"org/m x", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto name = parse_hub_name(c.text);
    // An assertion, because the name is dereferenced below for valid cases. Refused cases leave
    // their repo and revision columns unread.
    ASSERT_EQ(name.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*name, (HubName{c.repo, c.revision}));
    }
  }
}

TEST(HubCache, FindsTheCacheFolderAsThePythonClientDoes) {
  using Env = std::map<std::string, std::string>;
  // The rows go from the strongest variable to the weakest. HF_HUB_CACHE is used as it stands,
  // HF_HOME gets /hub appended, and XDG_CACHE_HOME gets /huggingface/hub.
  const struct {
    const char* name;
    Env env;
    const char* expected;
  } cases[] = {
      {"HF_HUB_CACHE first", {{"HF_HUB_CACHE", "/c"}, {"HF_HOME", "/h"}, {"HOME", "/u"}}, "/c"},
      {"the older name", {{"HUGGINGFACE_HUB_CACHE", "/old"}, {"HF_HOME", "/h"}}, "/old"},
      {"HF_HOME", {{"HF_HOME", "/h"}, {"XDG_CACHE_HOME", "/x"}}, "/h/hub"},
      {"XDG_CACHE_HOME", {{"XDG_CACHE_HOME", "/x"}, {"HOME", "/u"}}, "/x/huggingface/hub"},
      {"the home folder", {{"HOME", "/u"}}, "/u/.cache/huggingface/hub"},
      {"a tilde", {{"HF_HUB_CACHE", "~/hub"}, {"HOME", "/u"}}, "/u/hub"},
      {"empty is unset", {{"HF_HUB_CACHE", ""}, {"HOME", "/u"}}, "/u/.cache/huggingface/hub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Env& env = c.env;
    // Imitates getenv: null for an unset name, and a pointer to an empty string for one set to
    // nothing, which the "empty is unset" case depends on.
    auto lookup = [&env](const char* key) -> const char* {
      auto it = env.find(key);
      return it != env.end() ? it->second.c_str() : nullptr;
    };
    EXPECT_EQ(hub_cache_dir(lookup), c.expected);
  }
}

TEST(HubCache, ReadsTheSettingsOfTheEnvironment) {
  const std::map<std::string, std::string> env = {
      {"HF_HUB_CACHE", "/c"},         {"HF_ENDPOINT", "http://mirror.example/"},
      {"HF_TOKEN", "hf_x"},           {"HF_HUB_OFFLINE", "yes"},
      {"HF_HUB_ETAG_TIMEOUT", "3.5"}, {"HF_HUB_DOWNLOAD_TIMEOUT", "junk"}};
  // The values are deliberately uneven: the endpoint must lose its trailing slash, "yes" must
  // count as true, and the unreadable "junk" must give the default of 10 seconds.
  HubSettings s = hub_settings([&env](const char* key) -> const char* {
    auto it = env.find(key);
    return it != env.end() ? it->second.c_str() : nullptr;
  });
  EXPECT_EQ(s.cache_dir, "/c");
  EXPECT_EQ(s.endpoint, "http://mirror.example");
  EXPECT_EQ(s.token, "hf_x");
  EXPECT_TRUE(s.offline);
  EXPECT_DOUBLE_EQ(s.query_timeout_s, 3.5);
  EXPECT_DOUBLE_EQ(s.stall_timeout_s, 10);
  // Without HF_TOKEN, the token a login saved.
  TempDir dir;
  // The file ends in a newline, which must not become part of the token.
  std::ofstream(dir.path() + "/token") << "hf_saved\n";
  const std::string home = dir.path();
  EXPECT_EQ(hub_settings([&home](const char* key) -> const char* {
              return std::string(key) == "HF_HOME" ? home.c_str() : nullptr;
            }).token,
            "hf_saved");
  // A token path that leads to no file must yield an empty token, and the other settings their
  // defaults.
  HubSettings none = hub_settings([](const char* key) -> const char* {
    return std::string(key) == "HF_TOKEN_PATH" ? "/nonexistent/token" : nullptr;
  });
  EXPECT_EQ(none.token, "");
  EXPECT_EQ(none.endpoint, "https://huggingface.co");
  EXPECT_FALSE(none.offline);
  // The revision has to stay one path segment, so its slashes become %2F, while the slash in o/m
  // is kept.
  EXPECT_EQ(resolve_url(none, {"o/m", "refs/pr/1"}, "config.json"),
            "https://huggingface.co/o/m/resolve/refs%2Fpr%2F1/config.json");
}

}  // namespace
}  // namespace rozu::host::neural
