// linear_bench: the encoder's matrix products, our AVX-512 kernel against OpenBLAS over widened
// float16 panels, in GFLOP/s (a float16 weight, float32 inputs and outputs, as the encoder runs
// them), for XLM-R base's shapes: 1000 packed tokens through a 768 -> 768, 768 -> 3072 and
// 3072 -> 768 layer, and 32 masked rows through the 250002-word decoder.
//
//   linear_bench [--threads=N,...]    (default 1,4)
//
// Each product runs for about a second; the figure is its median rate over the runs.

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/neural/blas.h"
#include "host/neural/float16.h"
#include "host/neural/linear.h"
#include "host/neural/math_threads.h"
#include "tools/bench_figures.h"

namespace {

namespace neural = rozu::host::neural;
using neural::kernels::LinearPath;

struct Shape {
  std::size_t rows, in_width, out_width;
};

// GFLOP/s of one product on `path`: the median of runs over about a second.
double rate(const Shape& s, LinearPath path, const std::vector<float>& in,
            const neural::Float16Matrix& weight, const std::vector<float>& bias,
            std::vector<float>& out) {
  neural::kernels::set_linear_path(path);
  neural::kernels::linear(in.data(), s.rows, s.in_width, weight, bias.data(), out.data());
  std::vector<double> rates;
  const auto start = std::chrono::steady_clock::now();
  while (rozu::tools::ms_since(start) < 1000 || rates.size() < 3) {
    const auto t = std::chrono::steady_clock::now();
    neural::kernels::linear(in.data(), s.rows, s.in_width, weight, bias.data(), out.data());
    const double seconds = rozu::tools::ms_since(t) / 1000.0;
    rates.push_back(2.0 * static_cast<double>(s.rows * s.in_width * s.out_width) / seconds / 1e9);
  }
  return rozu::tools::median(rates);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> threads = {1, 4};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--threads=")) {
      std::fprintf(stderr, "usage: linear_bench [--threads=N,...]\n");
      return 2;
    }
    threads.clear();
    std::stringstream list{std::string(arg.substr(10))};
    for (std::string n; std::getline(list, n, ',');) threads.push_back(std::stoi(n));
  }
  std::string why;
  if (!neural::blas::open(&why)) {
    std::fprintf(stderr, "linear_bench: %s\n", why.c_str());
    return 1;
  }
  neural::kernels::set_linear_path(LinearPath::kBest);
  const bool own = neural::kernels::linear_path_name() == "AVX-512";
  std::printf("%-22s %7s %10s %10s\n", "product", "threads", own ? "AVX-512" : "-",
              ("OpenBLAS " + neural::blas::core_name()).c_str());
  const Shape shapes[] = {
      {1000, 768, 768}, {1000, 768, 3072}, {1000, 3072, 768}, {32, 768, 250002}};
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-1, 1);
  for (const Shape& s : shapes) {
    std::vector<float> in(s.rows * s.in_width), values(s.out_width * s.in_width), bias(s.out_width),
        out(s.rows * s.out_width);
    for (float& v : in) v = uniform(random);
    for (float& v : values) v = uniform(random);
    neural::Float16Matrix weight(s.out_width, s.in_width);
    weight.set_rows(0, values);
    values = {};
    for (const int n : threads) {
      neural::set_math_threads(n);
      const double ours = own ? rate(s, LinearPath::kBest, in, weight, bias, out) : 0.0;
      const double blas = rate(s, LinearPath::kOpenBlas, in, weight, bias, out);
      const std::string name = std::to_string(s.rows) + " x " + std::to_string(s.in_width) +
                               " -> " + std::to_string(s.out_width);
      std::printf("%-22s %7d %10.1f %10.1f\n", name.c_str(), n, ours, blas);
    }
  }
  return 0;
}
