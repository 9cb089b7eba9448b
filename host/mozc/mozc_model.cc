/*
 * Opens the model from a cached index when one loads, or else builds the index from the data file,
 * saves it and maps the saved copy, with the heap copy as the last resort. Look-ups read that one
 * image: a reading goes through the trie to a key id and on to its entries, a symbol by binary
 * search. Results point into the image, so they must not outlive the model.
 */
#include "host/mozc/mozc_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/store/cache_file.h"

namespace rozu::host::mozc {

std::unique_ptr<MozcModel> MozcModel::open(const MozcOptions& options, std::string& error) {
  std::unique_ptr<MozcModel> m(new MozcModel());
  const std::string& path = options.data_path;
  const auto stamp = store::stamp_of(path);
  if (!stamp) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  const std::string cache_dir = options.cache_dir ? *options.cache_dir : store::default_cache_dir();
  if (!cache_dir.empty()) {
    m->cache_path_ = cache_dir + "/mozc-" + store::cache_tag(path) + ".index";
    if (auto cached = MozcIndexImage::load(m->cache_path_, *stamp)) {
      m->image_ = std::move(*cached);
      m->origin_ = IndexOrigin::kCache;
      return m;
    }
  }
  if (options.notice != nullptr) options.notice->building();
  std::optional<MozcIndexImage> built;
  FileStamp built_from;  // the stamp of the file as it was mapped, which the index carries
  {
    auto file = MappedFile::open(path, error);
    if (!file) {
      return nullptr;
    }
    built_from = file->stamp();
    built = MozcIndexImage::build(*file, error);
    if (!built) {
      error = path + ": " + error;
      return nullptr;
    }
  }
  // Use the saved file rather than the heap copy, so that the pages are shared and
  // reclaimable; the heap copy goes first, so that the two are never held at once.
  if (!m->cache_path_.empty() && built->save(m->cache_path_)) {
    built.reset();
    // Checked against the mapped file's stamp, as the data file may have been replaced since the
    // first one was taken.
    if (auto saved = MozcIndexImage::load(m->cache_path_, built_from)) {
      m->image_ = std::move(*saved);
      m->origin_ = IndexOrigin::kBuiltAndSaved;
      return m;
    }
  }
  // Empty only when the save worked but the saved file would not load; the heap copy is gone by
  // then, so build again.
  if (!built) {
    auto file = MappedFile::open(path, error);
    if (!file) {
      return nullptr;
    }
    built = MozcIndexImage::build(*file, error);
    if (!built) {
      error = path + ": " + error;
      return nullptr;
    }
  }
  m->image_ = std::move(*built);
  m->origin_ = IndexOrigin::kBuiltInMemory;
  return m;
}

MozcModel::Entries MozcModel::lookup(std::string_view reading) const {
  const std::string key = trie_form(reading);
  // The agent keeps a pointer to the query, not a copy, so `key` must outlive the look-up.
  marisa::Agent agent;
  agent.set_query(key.data(), key.size());
  if (!trie().lookup(agent)) {
    return {};
  }
  return entries_of(agent.key().id());
}

const Symbol* MozcModel::symbol(std::uint32_t code) const {
  const auto& symbols = image_.index().symbols;
  const auto it = std::lower_bound(symbols.begin(), symbols.end(), code,
                                   [](const Symbol& s, std::uint32_t c) { return s.code < c; });
  // With codes 5 and 9, a search for 7 stops at 9, so equality must be tested too.
  if (it == symbols.end() || it->code != code) {
    return nullptr;
  }
  return &*it;
}

}  // namespace rozu::host::mozc
