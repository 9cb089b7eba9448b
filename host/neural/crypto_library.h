#pragma once

#include <openssl/evp.h>

#include <string>

// OpenSSL's libcrypto, for the checksums of downloads, loaded when a download first needs it
// rather than linked: a run without a model would otherwise load it and run its constructors.
// Only this folder's sources include this header.
namespace rozu::host::neural {

// The digest functions of libcrypto the downloads call, with OpenSSL's own types.
struct CryptoLibrary {
  decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&::EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&::EVP_DigestUpdate) digest_update = nullptr;
  decltype(&::EVP_DigestFinal_ex) digest_final = nullptr;
  decltype(&::EVP_sha1) sha1 = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
};

// libcrypto, loaded on the first call; null, with the reason in *why, when it cannot be.
const CryptoLibrary* crypto_library(std::string* why);

}  // namespace rozu::host::neural
