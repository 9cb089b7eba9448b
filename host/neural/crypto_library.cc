#include "host/neural/crypto_library.h"

#include <dlfcn.h>

namespace rozu::host::neural {
namespace {

constexpr char kLibrary[] = "libcrypto.so.3";

struct Loaded {
  void* handle = nullptr;
  CryptoLibrary functions;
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
      l.error = "cannot load OpenSSL's libcrypto (" + std::string(why != nullptr ? why : kLibrary) +
                "; it comes with Debian's libssl3)";
      return l;
    }
    CryptoLibrary& f = l.functions;
    bind(l, f.md_ctx_new, "EVP_MD_CTX_new");
    bind(l, f.md_ctx_free, "EVP_MD_CTX_free");
    bind(l, f.digest_init, "EVP_DigestInit_ex");
    bind(l, f.digest_update, "EVP_DigestUpdate");
    bind(l, f.digest_final, "EVP_DigestFinal_ex");
    bind(l, f.sha1, "EVP_sha1");
    bind(l, f.sha256, "EVP_sha256");
    return l;
  }();
  return lib;
}

}  // namespace

const CryptoLibrary* crypto_library(std::string* why) {
  const Loaded& lib = loaded();
  if (lib.error.empty()) return &lib.functions;
  if (why != nullptr) *why = lib.error;
  return nullptr;
}

}  // namespace rozu::host::neural
