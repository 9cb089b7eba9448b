/*
 * Opens a library at run time and keeps the first failure, from the open or from a later symbol
 * lookup, so one check of ok() after the last bind() covers them all.
 */
#include "host/neural/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace rozu::host::neural {

SharedLibrary::SharedLibrary(const char* soname, const char* what, const char* package)
    : soname_(soname) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = std::string("cannot load ") + what + " (" + (why != nullptr ? why : soname) +
             "; it comes with Debian's " + package + ")";
  }
}

void* SharedLibrary::find(const char* symbol) {
  // The constructor has set the error already. In glibc a null handle means RTLD_DEFAULT, so dlsym
  // would search the whole process.
  if (handle_ == nullptr) return nullptr;
  void* found = ::dlsym(handle_, symbol);
  if (found == nullptr) fail(soname_ + " lacks " + symbol);
  return found;
}

void SharedLibrary::fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
}

}  // namespace rozu::host::neural
