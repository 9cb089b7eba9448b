// The cache files derived from the models' files: where they live, how they are opened and saved.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/store/mapped_file.h"

namespace rozu::host::store {

// The folder for derived indexes: $XDG_CACHE_HOME/rozu, else ~/.cache/rozu;
// empty when neither can be found.
std::string default_cache_dir();

// A short, stable name (16 hex digits) for `source`, the path an index is derived from, so that
// two sources keep two cache files.
std::string cache_tag(std::string_view source);

// Maps the cache file `path` when it is a regular file (nothing else is waited for or read: the
// caller builds the index again). First removes what runs that were killed while saving a cache
// of the same kind (the same extension) left in its folder (remove_abandoned_temporaries).
std::optional<MappedFile> open_cache(const std::string& path);

// Saves `bytes` as the cache file `path` (write_whole_file): whatever stands under that name
// that is not a regular file, or a link to one, gives way to the new file. False when that fails.
bool save_cache(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace rozu::host::store
