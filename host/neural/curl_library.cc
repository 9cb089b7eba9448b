/*
 * Fills a table of libcurl function pointers once per process and runs libcurl's global setup
 * before anyone receives the table. A caller gets either the table or null with the stored error.
 */
#include "host/neural/curl_library.h"

#include "host/neural/shared_library.h"

namespace rozu::host::neural {
namespace {

struct Loaded {
  Loaded();
  SharedLibrary library{"libcurl.so.4", "libcurl", "libcurl4"};
  CurlLibrary functions;
};

Loaded::Loaded() {
  CurlLibrary& f = functions;
  library.bind(f.global_init, "curl_global_init");
  library.bind(f.easy_init, "curl_easy_init");
  library.bind(f.easy_cleanup, "curl_easy_cleanup");
  library.bind(f.easy_setopt, "curl_easy_setopt");
  library.bind(f.easy_getinfo, "curl_easy_getinfo");
  library.bind(f.easy_perform, "curl_easy_perform");
  library.bind(f.easy_strerror, "curl_easy_strerror");
  library.bind(f.slist_append, "curl_slist_append");
  library.bind(f.slist_free_all, "curl_slist_free_all");
  library.bind(f.url, "curl_url");
  library.bind(f.url_cleanup, "curl_url_cleanup");
  library.bind(f.url_set, "curl_url_set");
  library.bind(f.url_get, "curl_url_get");
  library.bind(f.free, "curl_free");
  // ok() is tested first because global_init may still be null when binding failed.
  if (library.ok() && f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    library.fail("libcurl.so.4 could not be set up (curl_global_init)");
  }
}

const Loaded& loaded() {
  // One-time construction keeps curl_global_init to a single call from here, completed before the
  // table is handed out.
  static const Loaded lib;
  return lib;
}

}  // namespace

const CurlLibrary* curl_library(std::string* why) {
  const Loaded& lib = loaded();
  if (lib.library.ok()) return &lib.functions;
  if (why != nullptr) *why = lib.library.error();
  return nullptr;
}

}  // namespace rozu::host::neural
