#include "host/neural/curl_library.h"

#include <dlfcn.h>

namespace rozu::host::neural {
namespace {

constexpr char kLibrary[] = "libcurl.so.4";

struct Loaded {
  void* handle = nullptr;
  CurlLibrary functions;
  std::string error;
};

template <typename F>
void bind(Loaded& lib, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(lib.handle, name));
  if (f == nullptr && lib.error.empty()) lib.error = std::string(kLibrary) + " lacks " + name;
}

const Loaded& loaded() {
  static const Loaded lib = [] {
    Loaded l;
    l.handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) {
      const char* why = ::dlerror();
      l.error = "cannot load libcurl (" + std::string(why != nullptr ? why : kLibrary) +
                "; it comes with Debian's libcurl4)";
      return l;
    }
    CurlLibrary& f = l.functions;
    bind(l, f.global_init, "curl_global_init");
    bind(l, f.easy_init, "curl_easy_init");
    bind(l, f.easy_cleanup, "curl_easy_cleanup");
    bind(l, f.easy_setopt, "curl_easy_setopt");
    bind(l, f.easy_getinfo, "curl_easy_getinfo");
    bind(l, f.easy_perform, "curl_easy_perform");
    bind(l, f.easy_strerror, "curl_easy_strerror");
    bind(l, f.slist_append, "curl_slist_append");
    bind(l, f.slist_free_all, "curl_slist_free_all");
    bind(l, f.url, "curl_url");
    bind(l, f.url_cleanup, "curl_url_cleanup");
    bind(l, f.url_set, "curl_url_set");
    bind(l, f.url_get, "curl_url_get");
    bind(l, f.free, "curl_free");
    if (l.error.empty() && f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      l.error = std::string(kLibrary) + " could not be set up (curl_global_init)";
    }
    return l;
  }();
  return lib;
}

}  // namespace

const CurlLibrary* curl_library(std::string* why) {
  const Loaded& lib = loaded();
  if (lib.error.empty()) return &lib.functions;
  if (why != nullptr) *why = lib.error;
  return nullptr;
}

}  // namespace rozu::host::neural
