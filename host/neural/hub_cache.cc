/*
 * Maps a model name and revision to paths in the Hugging Face cache and records downloaded files
 * there. Text is checked by parse_hub_name before it becomes a HubName, and the environment
 * lookups settle the root folder given to HubCache. Reading goes from the revision to a commit
 * through cached_commit, then to a file through snapshot_file. Writing goes the other way, with
 * link_snapshot pointing a snapshot entry at its blob and write_ref tying the revision to the
 * commit. Both writers prepare a temporary name and rename it into place.
 */
#include "host/neural/hub_cache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace rozu::host::neural {
namespace {

namespace fs = std::filesystem;

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// One part of a hub name: letters, digits, '-', '_', '.', not starting or ending with '-' or
// '.', and without "--" or ".." (which would make the cache's folder name ambiguous).
bool valid_part(std::string_view part) {
  if (part.empty() || part.size() > 96) return false;
  for (char c : part) {
    if (!name_char(c)) return false;
  }
  if (part.front() == '-' || part.front() == '.' || part.back() == '-' || part.back() == '.') {
    return false;
  }
  return part.find("--") == std::string_view::npos && part.find("..") == std::string_view::npos;
}

// A revision as a ref's file name: a branch or tag (which may hold '/'), without "..".
bool valid_revision(std::string_view rev) {
  if (rev.empty() || rev.size() > 255 || rev.front() == '/' || rev.back() == '/') return false;
  if (rev.find("..") != std::string_view::npos || rev.find("//") != std::string_view::npos) {
    return false;
  }
  for (char c : rev) {
    if (!name_char(c) && c != '/') return false;
  }
  return true;
}

// Unset and empty variables both come back as an empty string, so callers need a single test to
// fall through to the next choice.
std::string getenv_nonempty(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::optional<HubName> parse_hub_name(std::string_view text) {
  HubName name;
  // "org/name@v1" splits into repo "org/name" and revision "v1". A trailing '@' leaves an empty
  // revision and is refused, while no '@' at all keeps the default "main".
  if (auto at = text.find('@'); at != std::string_view::npos) {
    name.revision = std::string(text.substr(at + 1));
    text = text.substr(0, at);
    if (!valid_revision(name.revision)) return std::nullopt;
  }
  // Only the first slash separates: in "a/b/c" the second part is "b/c", which valid_part refuses
  // because '/' is not a name character.
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) {
    if (!valid_part(text)) return std::nullopt;
  } else if (!valid_part(text.substr(0, slash)) || !valid_part(text.substr(slash + 1))) {
    return std::nullopt;
  }
  name.repo = std::string(text);
  return name;
}

// "~/x" becomes the home folder plus "/x", since substr(1) keeps the slash. "~user/x" is returned
// unchanged.
std::string expand_home(const std::string& value, const EnvLookup& env) {
  if (value.empty() || value[0] != '~' || (value.size() > 1 && value[1] != '/')) return value;
  std::string home;
  if (const char* h = env("HOME"); h != nullptr && h[0] != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  if (home.empty()) return "";
  return home + value.substr(1);
}

bool is_commit_hash(std::string_view text) {
  // Upper-case digits fail too, so such a text is treated as a branch or tag name.
  if (text.size() != 40) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string hf_home_dir(const EnvLookup& env) {
  std::string home = getenv_nonempty(env, "HF_HOME");
  if (home.empty()) {
    std::string xdg = getenv_nonempty(env, "XDG_CACHE_HOME");
    // The default keeps its "~" for expand_home below, which also resolves one in HF_HOME or
    // XDG_CACHE_HOME.
    home = (xdg.empty() ? "~/.cache" : xdg) + "/huggingface";
  }
  return expand_home(home, env);
}

std::string hub_cache_dir(const EnvLookup& env) {
  // The first non-empty variable decides: if its "~" cannot be expanded, the result is empty and
  // the next one is not tried.
  for (const char* var : {"HF_HUB_CACHE", "HUGGINGFACE_HUB_CACHE"}) {
    std::string v = getenv_nonempty(env, var);
    if (!v.empty()) return expand_home(v, env);
  }
  std::string home = hf_home_dir(env);
  return home.empty() ? "" : home + "/hub";
}

std::string HubCache::repo_dir(const HubName& name) const {
  std::string folder = "models--" + name.repo;
  // "org/name" gives "models--org--name"; a name without a slash only gets the prefix.
  if (auto slash = folder.find('/'); slash != std::string::npos) folder.replace(slash, 1, "--");
  return root_ + "/" + folder;
}

std::string HubCache::cached_commit(const HubName& name) const {
  if (is_commit_hash(name.revision)) return name.revision;
  std::ifstream in(repo_dir(name) + "/refs/" + name.revision, std::ios::binary);
  std::string commit;
  // An empty ref file fails here as a missing one does, because getline extracts nothing.
  if (!in || !std::getline(in, commit)) return "";
  while (!commit.empty() && (commit.back() == '\r' || commit.back() == ' ')) commit.pop_back();
  // Anything but a full hash counts as unknown, so stray text in a ref never becomes a folder name
  // under snapshots/.
  return is_commit_hash(commit) ? commit : "";
}

std::string HubCache::snapshot_path(const HubName& name, const std::string& commit,
                                    const std::string& file) const {
  return repo_dir(name) + "/snapshots/" + commit + "/" + file;
}

std::string HubCache::snapshot_file(const HubName& name, const std::string& commit,
                                    const std::string& file) const {
  if (!is_commit_hash(commit)) return "";
  const std::string path = snapshot_path(name, commit, file);
  struct stat st {};
  // stat follows the link, so a snapshot entry whose blob is gone counts as absent.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return path;
}

std::string HubCache::blob_path(const HubName& name, const std::string& etag) const {
  return repo_dir(name) + "/blobs/" + etag;
}

bool HubCache::link_snapshot(const HubName& name, const std::string& commit,
                             const std::string& file, const std::string& etag,
                             std::string* why) const {
  const fs::path link = snapshot_path(name, commit, file);
  std::error_code ec;
  fs::create_directories(link.parent_path(), ec);
  if (ec) {
    if (why != nullptr)
      *why = "cannot make the folder " + link.parent_path().string() + ": " + ec.message();
    return false;
  }
  // From snapshots/COMMIT/ (and the file's own folders) back up to the repository's folder.
  std::string target = "../../";
  // Each folder in the file's name puts the link one level deeper: "a/b.bin" needs
  // "../../../blobs/ETAG" where "b.bin" needs "../../blobs/ETAG".
  for (char c : file) {
    if (c == '/') target += "../";
  }
  target += "blobs/" + etag;
  // A link made beside and renamed over the place, so that no one sees a half-made one.
  const std::string temporary = link.string() + ".link-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  // symlink refuses an existing name, hence the unlink of any leftover first; rename replaces an
  // older link in one step.
  if (::symlink(target.c_str(), temporary.c_str()) != 0 ||
      ::rename(temporary.c_str(), link.c_str()) != 0) {
    // Saved before the cleanup, whose unlink may change errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    if (why != nullptr) *why = "cannot link " + link.string() + ": " + std::strerror(error);
    return false;
  }
  return true;
}

bool HubCache::write_ref(const HubName& name, const std::string& commit, std::string* why) const {
  // A commit hash needs no ref, and one already holding this commit is not rewritten.
  if (is_commit_hash(name.revision) || cached_commit(name) == commit) return true;
  const fs::path ref = repo_dir(name) + "/refs/" + name.revision;
  std::error_code ec;
  // Made from the ref's parent because a revision may hold '/': "feature/x" is stored as
  // refs/feature/x.
  fs::create_directories(ref.parent_path(), ec);
  const std::string temporary = ref.string() + "." + std::to_string(::getpid()) + ".tmp";
  bool written = false;
  int error = 0;
  if (!ec) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      written = ::write(fd, commit.data(), commit.size()) == static_cast<ssize_t>(commit.size());
      if (!written) error = errno;
      // close can report a write error that came late, so it is checked before the rename. An
      // earlier error is kept.
      if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
      }
      // Renaming only after a complete write and close means that a reader finds either the old
      // ref or the whole new hash.
      if (written && ::rename(temporary.c_str(), ref.c_str()) != 0) {
        written = false;
        error = errno;
      }
    } else {
      error = errno;
    }
  }
  // Every failure ends here, including a folder that could not be made, in which case ec supplies
  // the message rather than errno.
  if (!written) {
    ::unlink(temporary.c_str());
    if (why != nullptr) {
      *why = "cannot write " + ref.string() + ": " + (ec ? ec.message() : std::strerror(error));
    }
  }
  return written;
}

}  // namespace rozu::host::neural
