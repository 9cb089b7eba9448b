/*
 * Binds the libcrypto digest functions once per process into a table of pointers. Callers get that
 * table when the library reports ok, and otherwise null plus the library's error text.
 */
#include "host/neural/crypto_library.h"

#include "host/neural/shared_library.h"

namespace rozu::host::neural {
namespace {

struct Loaded {
  Loaded();
  SharedLibrary library{"libcrypto.so.3", "OpenSSL's libcrypto", "libssl3"};
  CryptoLibrary functions;
};

Loaded::Loaded() {
  CryptoLibrary& f = functions;
  library.bind(f.md_ctx_new, "EVP_MD_CTX_new");
  library.bind(f.md_ctx_free, "EVP_MD_CTX_free");
  library.bind(f.digest_init, "EVP_DigestInit_ex");
  library.bind(f.digest_update, "EVP_DigestUpdate");
  library.bind(f.digest_final, "EVP_DigestFinal_ex");
  library.bind(f.sha1, "EVP_sha1");
  library.bind(f.sha256, "EVP_sha256");
}

const Loaded& loaded() {
  // Built by the first caller while concurrent first callers wait; later calls see the same
  // outcome, a failure included.
  static const Loaded lib;
  return lib;
}

}  // namespace

const CryptoLibrary* crypto_library(std::string* why) {
  const Loaded& lib = loaded();
  if (lib.library.ok()) return &lib.functions;
  if (why != nullptr) *why = lib.library.error();
  return nullptr;
}

}  // namespace rozu::host::neural
