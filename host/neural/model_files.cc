/*
 * Turns the text given for a model into the paths of its three files, either inside a local folder
 * or in the hub's cache, downloading what that cache lacks. find_model_files tries the folder
 * first and the hub name second, and hands the work to one of two helpers. The folder helper only
 * checks that the files exist. The hub helper looks in the cache, then asks the hub file by file,
 * stores a missing blob, links it into the commit's snapshot and writes the ref. A failure travels
 * back as text that says what was being looked for and where.
 */
#include "host/neural/model_files.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <vector>

#include "host/neural/hub_cache.h"

namespace rozu::host::neural {
namespace {

// files_of picks paths by index, so this order has to match the fields config, tokenizer, weights
// of ModelFiles. kFileList spells out the same three names for messages and has to change along
// with it.
constexpr std::array<const char*, 3> kFiles = {kConfigFile, kTokenizerFile, kWeightsFile};
constexpr char kFileList[] = "config.json, sentencepiece.bpe.model and model.safetensors";

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 compares 2 with 3 and adds a comma, and i = 2 compares 3 with 3 and
    // adds "and". One name gets no separator, and an empty list gives an empty string.
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows symbolic links, so a link to a regular file counts and a dangling link does not. A
// stat that fails for another reason also reads as "not there".
bool is_regular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ModelFiles files_of(const std::array<std::string, 3>& paths) {
  return {paths[0], paths[1], paths[2]};
}

// Goes through all the files before reporting, so that one message names everything missing, as in
// "lacks config.json and model.safetensors". The contents are not read here. `why` must not be
// null.
std::optional<ModelFiles> from_folder(const std::string& dir, std::string* why) {
  std::array<std::string, 3> paths;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    paths[i] = dir + "/" + kFiles[i];
    if (!is_regular(paths[i])) missing.emplace_back(kFiles[i]);
  }
  if (!missing.empty()) {
    *why = "the model folder " + dir + " lacks " + listed(missing) + " (a model folder holds " +
           kFileList + ")";
    return std::nullopt;
  }
  return files_of(paths);
}

// What to do on a machine that cannot download the model.
std::string offline_advice(const HubSettings& settings, const HubName& name,
                           const HubCache& cache) {
  // The substr drops the cache root and the one separator after it, leaving the repository's
  // folder name. That holds only while repo_dir returns the root, one character and then the rest.
  return "download " + std::string(kFileList) + " from " + settings.endpoint + "/" + name.repo +
         " on a machine that reaches it and give their folder as --model=DIR, or copy the hub "
         "cache's " +
         cache.repo_dir(name).substr(cache.root().size() + 1) + " folder into " + cache.root();
}

std::string hub_message(const HubError& error, const HubSettings& settings, const HubName& name,
                        const HubCache& cache, const std::string& file) {
  const std::string& hub = settings.endpoint;
  switch (error.failure) {
    case HubFailure::kUnreachable:
      return "the model " + name.repo + " is not in the cache " + cache.root() +
             " and the hub cannot be reached (" + error.detail +
             "): " + offline_advice(settings, name, cache);
    case HubFailure::kNoModel:
      return "the hub at " + hub + " has no model named " + name.repo + " (" + error.detail + ")";
    case HubFailure::kNoRevision:
      return "the model " + name.repo + " has no revision " + name.revision + " on the hub at " +
             hub;
    case HubFailure::kNoFile:
      return "the model " + name.repo + " on the hub at " + hub + " has no " + file +
             ", so it is not one this program runs (it reads " + kFileList + ")";
    // The hint depends on whether a token is configured: without one, setting HF_TOKEN may help;
    // with one, the token itself lacks the right.
    case HubFailure::kUnauthorized:
      return "the hub at " + hub + " has no model named " + name.repo +
             " that it lets us read (401): check the name" +
             (settings.token.empty() ? ", or set HF_TOKEN to a token that may read it"
                                     : "; the token in HF_TOKEN may not read it");
    case HubFailure::kForbidden:
      return "the hub at " + hub + " refuses access to the model " + name.repo +
             " (403: a gated or withheld model, or one it does not serve" +
             (settings.token.empty() ? "; accept its terms on the hub and set HF_TOKEN)"
                                     : "; the token in HF_TOKEN may not read it)");
    case HubFailure::kBadAnswer:
      return "the hub at " + hub + " gave an unexpected answer about " + file + " of " + name.repo +
             ": " + error.detail;
    case HubFailure::kCache:
      return "cannot keep " + file + " of " + name.repo + " in the cache " + cache.root() + ": " +
             error.detail + " (HF_HUB_CACHE names a writable folder with room)";
    case HubFailure::kCut:
      return "the download of " + file + " of " + name.repo + " was cut (" + error.detail +
             "); nothing of it was kept, run again to download it anew";
    case HubFailure::kMismatch:
      return file + " of " + name.repo + " as downloaded does not match the hub's checksum (" +
             error.detail + "); nothing of it was kept";
  }
  return error.detail;
}

std::optional<ModelFiles> from_hub(const HubName& name, const HubSettings& settings,
                                   std::string* why) {
  if (settings.cache_dir.empty()) {
    *why = "no folder for the hub's cache (set HF_HUB_CACHE or HOME) to find " + name.repo + " in";
    return std::nullopt;
  }
  const HubCache cache(settings.cache_dir);
  std::array<std::string, 3> paths;
  std::vector<std::string> missing;
  const std::string commit = cache.cached_commit(name);
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    // An empty commit means the cache knows none for this revision, so all three files then count
    // as missing. An empty path from snapshot_file says the same of a single file.
    paths[i] = commit.empty() ? "" : cache.snapshot_file(name, commit, kFiles[i]);
    if (paths[i].empty()) missing.emplace_back(kFiles[i]);
  }
  if (missing.empty()) return files_of(paths);
  // Tested only after the cache has fallen short, so offline mode still serves a model that is
  // complete in the cache.
  if (settings.offline) {
    *why = "the model " + name.repo + " lacks " + listed(missing) + " in the cache " +
           cache.repo_dir(name) +
           ", and HF_HUB_OFFLINE is set, so nothing is downloaded: unset it, or " +
           offline_advice(settings, name, cache);
    return std::nullopt;
  }
  // Ask the hub about every file, so that all three come from the commit it names now.
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const std::string file = kFiles[i];
    HubError error;
    // The answer carries the commit, which selects the snapshot, and the etag, which names the
    // blob. Both are asked for even when the file was found above, since the hub's commit may
    // differ from the cached one.
    std::optional<RemoteFile> remote = query_remote_file(settings, name, file, &error);
    // Once the hub has answered for the model's first file, a 404 is about the file alone.
    if (!remote && i > 0 && error.failure == HubFailure::kNoModel) {
      error.failure = HubFailure::kNoFile;
    }
    if (!remote) {
      *why = hub_message(error, settings, name, cache, file);
      return std::nullopt;
    }
    paths[i] = cache.snapshot_file(name, remote->commit, file);
    // True when this run has to put the file into the snapshot, which later decides whether a
    // failed ref write matters.
    const bool placed = paths[i].empty();
    if (placed) {
      const std::string blob = cache.blob_path(name, remote->etag);
      // Blobs are named by etag, so one that is already there, say from another commit in which
      // the file was the same, is linked without a second download.
      if (!is_regular(blob) &&
          !download_blob(settings, *remote, blob, name.repo + " " + file, &error)) {
        *why = hub_message(error, settings, name, cache, file);
        return std::nullopt;
      }
      std::string reason;
      // Linking comes after the blob is in place, so the snapshot does not gain a file whose
      // content has yet to arrive.
      if (!cache.link_snapshot(name, remote->commit, file, remote->etag, &reason)) {
        *why = hub_message({HubFailure::kCache, reason}, settings, name, cache, file);
        return std::nullopt;
      }
      paths[i] = cache.snapshot_path(name, remote->commit, file);
    }
    // The ref follows what was placed; a cache that only lacked it may stay read-only.
    std::string reason;
    // The write stands left of &&, so it is attempted for every file, but its failure ends the
    // search only if this file was newly placed.
    if (!cache.write_ref(name, remote->commit, &reason) && placed) {
      *why = hub_message({HubFailure::kCache, reason}, settings, name, cache, file);
      return std::nullopt;
    }
  }
  return files_of(paths);
}

}  // namespace

std::optional<ModelFiles> find_model_files(const std::string& model, const HubSettings& settings,
                                           std::string* why) {
  std::string reason;
  std::optional<ModelFiles> files;
  // A path that names a folder, or looks like one, is a folder; else the hub's name.
  const bool path_like = !model.empty() && (model[0] == '/' || model[0] == '.' || model[0] == '~');
  // A path-like value is not tried as a hub name, so a mistyped ./model ends in "no model folder"
  // instead of a request to the hub.
  std::optional<HubName> name = path_like ? std::nullopt : parse_hub_name(model);
  if (model.empty()) {
    reason = "--model needs a model's name on the hub (ORG/NAME) or its folder";
  } else if (const std::string dir = expand_home(model, process_environment()); is_directory(dir)) {
    files = from_folder(dir, &reason);
  } else if (!name) {
    reason =
        "no model folder " + model + (path_like ? "" : ", and it is not a hub name (ORG/NAME)");
  } else {
    files = from_hub(*name, settings, &reason);
  }
  // The helpers above write to the local `reason`, so they need no null check of their own; a null
  // `why` from the caller is handled here alone.
  if (!files && why != nullptr) *why = reason;
  return files;
}

std::optional<ModelFiles> find_model_files(const std::string& model, std::string* why) {
  return find_model_files(model, hub_settings(process_environment()), why);
}

}  // namespace rozu::host::neural
