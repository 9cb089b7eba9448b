// The Hugging Face hub's cache folder, as its own Python client lays it out, so that a model one
// of them downloaded is found by the other:
//
//   CACHE/models--ORG--NAME/refs/REVISION            the commit the revision names (40 hex digits)
//   CACHE/models--ORG--NAME/snapshots/COMMIT/FILE    a relative link to ../../blobs/ETAG
//   CACHE/models--ORG--NAME/blobs/ETAG               the file's bytes, named by the hub's ETag
//
// CACHE is HF_HUB_CACHE, else HF_HOME/hub, else $XDG_CACHE_HOME/huggingface/hub, else
// ~/.cache/huggingface/hub.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rozu::host::neural {

// Looks an environment variable up: its value, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;
// The process's own environment.
EnvLookup process_environment();

// A model's name on the hub: ORG/NAME (or a NAME alone), and the revision (a branch, a tag or a
// commit) asked for.
struct HubName {
  std::string repo;
  std::string revision = "main";

  bool operator==(const HubName&) const = default;
};

// Reads ORG/NAME or ORG/NAME@REVISION; nothing when it is not a name the hub could give a model.
std::optional<HubName> parse_hub_name(std::string_view text);

// `value` with a leading "~" or "~/" read as the home folder (HOME, else the user's entry);
// empty when it needs a home folder there is none of.
std::string expand_home(const std::string& value, const EnvLookup& env);

// True for a full commit hash (40 lower-case hex digits).
bool is_commit_hash(std::string_view text);

// The hub clients' own folder: HF_HOME, else $XDG_CACHE_HOME/huggingface, else
// ~/.cache/huggingface; empty when none can be found.
std::string hf_home_dir(const EnvLookup& env);

// The cache folder the environment names (see above); empty when none can be found.
std::string hub_cache_dir(const EnvLookup& env);

class HubCache {
 public:
  explicit HubCache(std::string root) : root_(std::move(root)) {}

  const std::string& root() const { return root_; }
  // CACHE/models--ORG--NAME.
  std::string repo_dir(const HubName& name) const;
  // The commit the cache knows for the name's revision: the revision itself when it is a commit
  // hash, else the commit refs/REVISION holds; empty when it holds none.
  std::string cached_commit(const HubName& name) const;
  // snapshots/COMMIT/FILE, whether or not it exists.
  std::string snapshot_path(const HubName& name, const std::string& commit,
                            const std::string& file) const;
  // snapshots/COMMIT/FILE when it leads to a regular file; empty otherwise.
  std::string snapshot_file(const HubName& name, const std::string& commit,
                            const std::string& file) const;
  // blobs/ETAG.
  std::string blob_path(const HubName& name, const std::string& etag) const;
  // Links snapshots/COMMIT/FILE to its blob (relatively, as the Python client does), making the
  // folders it needs; false with a reason naming the place in *why.
  bool link_snapshot(const HubName& name, const std::string& commit, const std::string& file,
                     const std::string& etag, std::string* why) const;
  // Records that the name's revision is `commit` (refs/REVISION, written atomically), unless
  // the revision is itself a commit; false with a reason in *why.
  bool write_ref(const HubName& name, const std::string& commit, std::string* why) const;

 private:
  std::string root_;
};

}  // namespace rozu::host::neural
