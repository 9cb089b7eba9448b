// Asking the hub about a model's file and downloading it into the cache, as the hub's own clients
// do: a HEAD on ENDPOINT/REPO/resolve/REVISION/FILE, not following a redirect off the hub, gives
// the commit (X-Repo-Commit), the blob's name and checksum (X-Linked-Etag, else ETag: the SHA-256
// of a large file's bytes, the git blob hash of a small one), its size (X-Linked-Size, else
// Content-Length) and where to GET it (Location, else the same address). The bytes go to a name
// of their own beside the blob and take the blob's name only once complete and checked, so a cut
// download leaves nothing a later run trusts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/neural/hub_cache.h"

namespace rozu::host::neural {

// How we reach the hub, from the environment the Python clients read.
struct HubSettings {
  std::string cache_dir;                            // hub_cache_dir
  std::string endpoint = "https://huggingface.co";  // HF_ENDPOINT
  std::string token;                                // HF_TOKEN, sent as a bearer token to the hub
  bool offline = false;                             // HF_HUB_OFFLINE (or TRANSFORMERS_OFFLINE)
  double query_timeout_s = 10;                      // HF_HUB_ETAG_TIMEOUT: a HEAD's whole time
  double stall_timeout_s = 10;  // HF_HUB_DOWNLOAD_TIMEOUT: a silence that ends a transfer
  bool progress = false;        // a progress line on standard error
};

// The settings the environment gives; progress when standard error is a terminal.
HubSettings hub_settings(const EnvLookup& env);

// What went wrong with the hub.
enum class HubFailure {
  kUnreachable,   // no answer (no network, a refused connection, a timeout)
  kNoModel,       // 404: no such model
  kNoRevision,    // 404: the model has no such revision
  kNoFile,        // 404: the model has no such file
  kUnauthorized,  // 401: unknown, or private and not readable with the token sent
  kForbidden,     // 403: gated or withheld
  kBadAnswer,     // an answer that is not a hub's (no commit, no checksum, another status)
  kCache,         // the cache cannot take the file (read-only, full)
  kCut,           // the transfer ended before the file was whole
  kMismatch,      // the bytes are not the ones the hub's checksum names
};

struct HubError {
  HubFailure failure = HubFailure::kBadAnswer;
  std::string detail;  // what happened, naming the address or the place
};

// The hub's answer about one file.
struct RemoteFile {
  std::string url;     // where to GET the bytes
  std::string commit;  // the commit the revision names
  std::string etag;    // the blob's name: 64 hex digits (SHA-256) or 40 (git blob SHA-1)
  std::optional<std::uint64_t> size;
};

// ENDPOINT/REPO/resolve/REVISION/FILE.
std::string resolve_url(const HubSettings& settings, const HubName& name, const std::string& file);

// Asks the hub about `file` of `name`; nothing with the reason in *error.
std::optional<RemoteFile> query_remote_file(const HubSettings& settings, const HubName& name,
                                            const std::string& file, HubError* error);

// Downloads `remote` into the blob `blob_path` (its folder made as needed), checked against its
// ETag; `label` names the file on the progress line. False with the reason in *error, and then
// nothing is left at `blob_path` nor beside it.
bool download_blob(const HubSettings& settings, const RemoteFile& remote,
                   const std::string& blob_path, const std::string& label, HubError* error);

}  // namespace rozu::host::neural
