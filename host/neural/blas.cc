#include "host/neural/blas.h"

#include <cblas.h>

#include <atomic>
#include <cassert>

#include "host/neural/shared_library.h"

namespace rozu::host::neural::blas {
namespace {

// OpenBLAS, opened when a model first needs it rather than linked: loading it sets up its
// buffers and starts a thread per core, which every run without a model would pay for.
struct Library {
  Library();
  SharedLibrary library{"libopenblas.so.0", "OpenBLAS", "libopenblas0"};
  decltype(&cblas_sgemm) sgemm = nullptr;
  decltype(&openblas_set_num_threads) set_threads = nullptr;
  decltype(&openblas_get_corename) core_name = nullptr;
};

// The threads asked for before OpenBLAS was loaded, given to it when it is; whether it is.
std::atomic<int> wanted_threads{0};
std::atomic<bool> loaded{false};

Library::Library() {
  library.bind(sgemm, "cblas_sgemm");
  library.bind(set_threads, "openblas_set_num_threads");
  library.bind(core_name, "openblas_get_corename");
  if (library.ok()) {
    if (wanted_threads > 0) set_threads(wanted_threads);
    loaded = true;
  }
}

const Library& library() {
  static const Library lib;
  return lib;
}

blasint blas_int(std::size_t n) { return static_cast<blasint>(n); }

}  // namespace

bool open(std::string* why) {
  const Library& lib = library();
  if (lib.library.ok()) return true;
  if (why != nullptr) *why = lib.library.error();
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
  wanted_threads = n;
  if (loaded) library().set_threads(n);
}

}  // namespace rozu::host::neural::blas
