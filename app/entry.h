// The Linux entry's whole run: takes the host options out of the command line, builds the
// machine, installs the input method, chooses a front and runs the program with the rest of the
// arguments. The binary calls it as it stands; a benchmark can put another engine behind the
// input method.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rozu::host {

class Converter;

// Makes the system engine of the input method; nullptr with *why set when it cannot.
using EngineFactory = std::function<std::unique_ptr<Converter>(std::string* why)>;

// Runs as `rozu ARGS...` does and returns the process's exit status. Without a factory (or with
// --dict) the input method converts with its own engine.
int run_entry(int argc, char** argv, const EngineFactory& engine = nullptr);

}  // namespace rozu::host
