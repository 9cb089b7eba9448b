// The Linux entry's whole run: takes the host options out of the command line, builds the
// machine, installs the input method, chooses a front and runs the program with the rest of the
// arguments. The binary calls it as it stands; a benchmark can put another engine behind the
// input method.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rozu::host {

class Converter;
class ReviewLog;

// Makes the system engine of the input method; nullptr with *why set when it cannot.
using EngineFactory = std::function<std::unique_ptr<Converter>(std::string* why)>;

// Bounds of a run for callers that must see it end whatever its input (the fuzz targets).
struct RunLimits {
  uint64_t machine_steps = 0;  // MachineConfig::step_limit: past it, status 70; 0: no limit
};

// Sees the whole review of a run with --review at its end, after the review file is written.
using ReviewHook = std::function<void(const ReviewLog& review)>;

// Runs as `rozu ARGS...` does and returns the process's exit status. Without a factory (or with
// --dict) the input method converts with its own engine.
int run_entry(int argc, char** argv, const EngineFactory& engine = nullptr,
              const RunLimits& limits = {}, const ReviewHook& review_hook = nullptr);

}  // namespace rozu::host
