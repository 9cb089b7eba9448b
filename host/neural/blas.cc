#include "host/neural/blas.h"

#include <cblas.h>

namespace rozu::host::neural::blas {
namespace {

blasint blas_int(std::size_t n) { return static_cast<blasint>(n); }

}  // namespace

std::string core_name() { return openblas_get_corename(); }

void sgemm(bool transpose_a, bool transpose_b, std::size_t m, std::size_t n, std::size_t k,
           float alpha, const float* a, std::size_t lda, const float* b, std::size_t ldb,
           float beta, float* c, std::size_t ldc) {
  cblas_sgemm(CblasRowMajor, transpose_a ? CblasTrans : CblasNoTrans,
              transpose_b ? CblasTrans : CblasNoTrans, blas_int(m), blas_int(n), blas_int(k), alpha,
              a, blas_int(lda), b, blas_int(ldb), beta, c, blas_int(ldc));
}

void set_threads(int n) { openblas_set_num_threads(n); }

}  // namespace rozu::host::neural::blas
