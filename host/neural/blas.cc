#include "host/neural/blas.h"

#include <cblas.h>
#include <dlfcn.h>

#include <cassert>

namespace rozu::host::neural::blas {
namespace {

// OpenBLAS, opened when a model first needs it rather than linked: loading it sets up its
// buffers and starts a thread per core, which every run without a model would pay for.
constexpr char kLibrary[] = "libopenblas.so.0";

struct Library {
  void* handle = nullptr;
  decltype(&cblas_sgemm) sgemm = nullptr;
  decltype(&openblas_set_num_threads) set_threads = nullptr;
  decltype(&openblas_get_corename) core_name = nullptr;
  std::string error;
};

template <typename F>
void bind(Library& lib, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(lib.handle, name));
  if (f == nullptr && lib.error.empty()) lib.error = std::string(kLibrary) + " lacks " + name;
}

const Library& library() {
  static const Library lib = [] {
    Library l;
    l.handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) {
      const char* why = ::dlerror();
      l.error = "cannot load OpenBLAS (" + std::string(why != nullptr ? why : kLibrary) +
                "; it comes with Debian's libopenblas0)";
      return l;
    }
    bind(l, l.sgemm, "cblas_sgemm");
    bind(l, l.set_threads, "openblas_set_num_threads");
    bind(l, l.core_name, "openblas_get_corename");
    return l;
  }();
  return lib;
}

blasint blas_int(std::size_t n) { return static_cast<blasint>(n); }

}  // namespace

bool open(std::string* why) {
  const Library& lib = library();
  if (lib.error.empty()) return true;
  if (why != nullptr) *why = lib.error;
  return false;
}

std::string core_name() { return open(nullptr) ? library().core_name() : "none"; }

void sgemm(bool transpose_a, bool transpose_b, std::size_t m, std::size_t n, std::size_t k,
           float alpha, const float* a, std::size_t lda, const float* b, std::size_t ldb,
           float beta, float* c, std::size_t ldc) {
  assert(open(nullptr));
  library().sgemm(CblasRowMajor, transpose_a ? CblasTrans : CblasNoTrans,
                  transpose_b ? CblasTrans : CblasNoTrans, blas_int(m), blas_int(n), blas_int(k),
                  alpha, a, blas_int(lda), b, blas_int(ldb), beta, c, blas_int(ldc));
}

void set_threads(int n) {
  if (open(nullptr)) library().set_threads(n);
}

}  // namespace rozu::host::neural::blas
