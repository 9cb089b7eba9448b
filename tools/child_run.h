// A run of the program in a child process, as the benchmarks time it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rozu::tools {

// Forks; the child sends its standard output and error to the end of `log` and calls
// main(argc, argv) with `words` as its command line, then exits with its status. The seconds
// the child took, or a negative number when it could not run or its status was not 0.
double run_in_child(std::vector<std::string> words, const std::string& log,
                    const std::function<int(int, char**)>& main);

}  // namespace rozu::tools
