// The host's own options of `rozu [host options] [--] [program arguments]`.
//
// Every word that begins with "--" is a host option, wherever it stands among the program's
// arguments (the program's own options begin with one "-" or a "/"); a lone "--" ends the host
// options, and every word after it goes to the program unchanged. The program's arguments keep
// their order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/conversion/engine_kind.h"
#include "host/machine/file_encoding.h"

namespace rozu::host {

// The most threads --threads takes.
inline constexpr int kMaxThreads = 256;

// --existing: the answer to the program's prompt for an existing output file.
enum class ExistingAnswer { kAsk, kOverwrite, kAppend };

struct HostOptions {
  std::string keys_path;          // --keys=FILE
  std::string screen_path;        // --screen=FILE
  std::string dict_path;          // --dict=FILE
  std::string learn_path;         // --learn=FILE
  std::string second_model_path;  // --mozc-data=FILE
  std::string review_path;        // --review=FILE
  // --model=NAME|DIR: a pretrained model (a hub name such as FacebookAI/xlm-roberta-base, or the
  // folder of its files) that scores the conversions; empty: none.
  std::string model;
  int threads =
      0;  // --threads=N, from 1 to kMaxThreads; 0: the cores the process may use, at most 8
  EngineKind engine = EngineKind::kCombined;  // --engine=trigram or combined
  bool batch = false;                         // --batch
  bool no_ime = false;                        // --no-ime
  bool help = false;                          // --help
  bool version = false;                       // --version
  // --encoding; unset: the input and the locale decide (choose_file_encoding).
  std::optional<FileEncoding> encoding;
  ExistingAnswer existing = ExistingAnswer::kAsk;  // --existing
  // The program's argument vector: argv[0], then every word that is no host option, in order.
  std::vector<char*> program_args;

  bool operator==(const HostOptions&) const = default;
};

// Takes the host options out of argv. On an unknown host option, or a value it refuses, returns
// nullopt with a one-line message (without "rozu: " and without a line feed) in *error; the
// entry ends the run with status 2 then.
std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string* error);

// The text of --help and of --version, each ending in a line feed.
std::string host_help_text();
std::string host_version_text(const std::string& version);

}  // namespace rozu::host
