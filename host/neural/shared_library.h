#pragma once

#include <string>

// A system library opened by its name when first needed (dlopen) rather than linked, so that a
// run that never needs it does not pay for loading it: OpenBLAS (blas.cc), libcurl and libcrypto
// (curl_library.cc, crypto_library.cc). Only this folder's sources include this header.
namespace rozu::host::neural {

class SharedLibrary {
 public:
  // Opens `soname`; on failure error() names `what` and the Debian package it comes with.
  SharedLibrary(const char* soname, const char* what, const char* package);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets f to the library's function `symbol`; a missing one makes the library fail.
  template <typename F>
  void bind(F& f, const char* symbol) {
    f = reinterpret_cast<F>(find(symbol));
  }
  // Makes the library fail with `why`, unless it failed already.
  void fail(std::string why);

  bool ok() const { return error_.empty(); }
  // Why it cannot be used, naming it; empty when it can.
  const std::string& error() const { return error_; }

 private:
  void* find(const char* symbol);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace rozu::host::neural
