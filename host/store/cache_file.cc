/*
 * Works out where cache files live and what tells them apart, and leaves opening and saving them
 * to the store's file helpers.
 */
#include "host/store/cache_file.h"

#include <cstdlib>
#include <filesystem>

#include "host/store/whole_file.h"

namespace rozu::host::store {

std::string default_cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // An empty or relative value is passed over, so the result is an absolute path or empty.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/rozu";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/rozu";
  return {};
}

std::string cache_tag(std::string_view source) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : source) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag;
  // The lowest four bits come first: a hash ending in 2f gives a tag beginning with f2.
  for (int i = 0; i < 16; ++i) tag += kHex[(h >> (4 * i)) & 15];
  return tag;
}

std::optional<MappedFile> open_cache(const std::string& path) {
  const std::filesystem::path name(path);
  const std::string folder = name.has_parent_path() ? name.parent_path().string() : ".";
  const std::string kind = name.extension().string();
  // For a/x.idx this looks in a for .idx; a name without an extension is passed whole instead.
  remove_abandoned_temporaries(folder, kind.empty() ? name.filename().string() : kind);
  std::string ignored;
  return MappedFile::open(path, ignored);
}

bool save_cache(const std::string& path, std::span<const std::uint8_t> bytes) {
  return write_whole_file(path, bytes, OtherFiles::kReplaced);
}

}  // namespace rozu::host::store
