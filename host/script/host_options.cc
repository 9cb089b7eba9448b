/*
 * Splits the command line into host settings and the words left for the emulated program, and
 * holds the texts of --help and --version. parse_host_options walks argv once and hands each word
 * that begins with "--" to take_host_option, which tries the file options, then the options with a
 * checked value, then the flags through flag_option. Everything gathers in one HostOptions, which
 * the caller gets only if no word was refused; the first refusal fills *error and ends the walk.
 * When an option with a value is repeated, the last one wins.
 */
#include "host/script/host_options.h"

#include <string_view>

namespace rozu::host {

namespace {

// The value of "--name=VALUE" when arg is that option; nullopt otherwise. *bare is set when arg
// is the name without "=".
std::optional<std::string> option_value(std::string_view arg, std::string_view name, bool* bare) {
  // *bare is only ever set to true here, never cleared, so the caller has to start it at false.
  if (arg == name) {
    *bare = true;
    return std::nullopt;
  }
  // The size must be strictly greater than the name's before arg[name.size()] is read, and the '='
  // test keeps a longer word such as "--models=x" from passing as --model.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    // Only the '=' right after the name splits the word: "--dict=a=b" gives "a=b". "--dict=" gives
    // an empty string, not nullopt, so a caller can tell an empty value from a word that is
    // another option.
    return std::string(arg.substr(name.size() + 1));
  }
  return std::nullopt;
}

// Folds ASCII letters only, whatever the locale; other bytes stay as they are. It makes keyword
// values such as "UTF-8" or "Append" match in any case.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The options that take no value: the flag that `arg` sets when it is one; nullptr, with the
// reason in *error, when it is one given a value ("--batch=yes"); nullopt for any other word.
std::optional<bool*> flag_option(std::string_view arg, HostOptions* options, std::string* error) {
  struct Flag {
    std::string_view name;
    bool* target;
  };
  // The targets point into *options, so the caller sets the flag through the returned pointer and
  // this function leaves *options unchanged.
  const Flag flags[] = {{"--batch", &options->batch},
                        {"--no-ime", &options->no_ime},
                        {"--help", &options->help},
                        {"--version", &options->version}};
  for (const Flag& flag : flags) {
    bool bare = false;
    std::optional<std::string> value = option_value(arg, flag.name, &bare);
    if (bare) return flag.target;
    if (value) {
      *error = std::string(flag.name) + " takes no value, not \"" + *value + "\"";
      // This is an optional that holds a null pointer, which is not the same as nullopt: the
      // caller must test the optional first (is it a flag at all?) and then the pointer (was it
      // refused?).
      return nullptr;
    }
  }
  return std::nullopt;
}

// Takes one host option (a word that begins with "--") into *options; false with the reason in
// *error when it is unknown or its value is refused.
bool take_host_option(std::string_view arg, HostOptions* options, std::string* error) {
  struct FileOption {
    std::string_view name;
    std::string* target;
  };
  // Options that differ only in where their path goes. A new one needs a row here and a line in
  // host_help_text; the loop below does the rest.
  const FileOption file_options[] = {{"--keys", &options->keys_path},
                                     {"--screen", &options->screen_path},
                                     {"--dict", &options->dict_path},
                                     {"--learn", &options->learn_path},
                                     {"--mozc-data", &options->second_model_path},
                                     {"--review", &options->review_path}};
  for (const FileOption& option : file_options) {
    bool bare = false;
    auto value = option_value(arg, option.name, &bare);
    // "--keys" and "--keys=" are refused alike. An empty path in HostOptions therefore always
    // means that the option was not given, which the --batch and --keys check in
    // parse_host_options relies on.
    if (bare || (value && value->empty())) {
      *error =
          std::string(option.name) + " needs a file name: " + std::string(option.name) + "=FILE";
      return false;
    }
    if (value) {
      *option.target = *value;
      return true;
    }
  }
  // One flag serves the whole chain below: a word can equal only one of the names, and the chain
  // stops at the branch where that happens.
  bool bare = false;
  // `|| bare` brings a lone "--encoding" into this branch too, where it becomes the empty string
  // and fails as a refused value (not "") instead of as an unknown option. The branches for
  // --existing, --engine and --threads work the same way.
  if (auto value = option_value(arg, "--encoding", &bare); value || bare) {
    std::string encoding = lower(value.value_or(""));
    if (encoding == "shift_jis" || encoding == "sjis") {
      options->encoding = FileEncoding::kShiftJis;
    } else if (encoding == "utf-8" || encoding == "utf8") {
      options->encoding = FileEncoding::kUtf8;
    } else {
      *error = "--encoding takes shift_jis or utf-8, not \"" + value.value_or("") + "\"";
      return false;
    }
  } else if (auto given = option_value(arg, "--existing", &bare); given || bare) {
    // Only two answers can be spelled. kAsk has no word of its own and stays in force just when
    // --existing is left out.
    std::string answer = lower(given.value_or(""));
    if (answer == "overwrite") {
      options->existing = ExistingAnswer::kOverwrite;
    } else if (answer == "append") {
      options->existing = ExistingAnswer::kAppend;
    } else {
      *error = "--existing takes overwrite or append, not \"" + given.value_or("") + "\"";
      return false;
    }
  } else if (auto engine = option_value(arg, "--engine", &bare); engine || bare) {
    std::string kind = lower(engine.value_or(""));
    if (kind == "trigram" || kind == "combined") {
      options->engine = kind == "trigram" ? EngineKind::kTrigram : EngineKind::kCombined;
    } else {
      *error = "--engine takes trigram or combined, not \"" + engine.value_or("") + "\"";
      return false;
    }
  } else if (auto model = option_value(arg, "--model", &bare); model || bare) {
    // Unlike the keyword options, the value is not lowercased, since hub names and folder names
    // can depend on case. Whether such a model exists is not checked here.
    if (!model || model->empty()) {
      *error =
          "--model needs a model: --model=NAME (on the hub, e.g. FacebookAI/xlm-roberta-base) "
          "or --model=DIR (a folder holding its files)";
      return false;
    }
    options->model = *model;
  } else if (auto threads = option_value(arg, "--threads", &bare); threads || bare) {
    const std::string text = threads.value_or("");
    int n = 0;
    // The length limit and the digit test come before std::stoi, so it never sees text it would
    // throw on. "0016" gives 16, "9999" is converted and then refused by the range, and "00016" is
    // refused for its length; a sign or a space fails as a non-digit.
    bool number = !text.empty() && text.size() <= 4;
    for (char c : text) {
      if (c < '0' || c > '9') number = false;
    }
    if (number) n = std::stoi(text);
    // Zero is refused although it is the field's default: there it stands for an automatic choice,
    // which is had by leaving the option out.
    if (!number || n < 1 || n > kMaxThreads) {
      *error = "--threads takes a number of threads from 1 to " + std::to_string(kMaxThreads) +
               ", not \"" + text + "\"";
      return false;
    }
    options->threads = n;
  } else if (std::optional<bool*> flag = flag_option(arg, options, error)) {
    // flag_option has already put its reason in *error.
    if (*flag == nullptr) return false;
    **flag = true;
  } else {
    *error = "unknown option " + std::string(arg) + " (rozu --help lists the options)";
    return false;
  }
  return true;
}

}  // namespace

// program_args keeps the pointers from argv, not copies, so the argv strings must outlive the
// returned options.
std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string* error) {
  HostOptions options;
  // Slot 0 is filled even when argc is 0 (with a null pointer), so the program's own arguments
  // start at index 1 in every case.
  options.program_args.push_back(argc > 0 ? argv[0] : nullptr);
  bool host_options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The ended state is tested first, so after a lone "--" even "--batch" or a second "--" goes
    // to the program. With `rozu memo.txt --batch -- --x` the program gets rozu, memo.txt and --x,
    // and batch is set.
    if (host_options_ended || !arg.starts_with("--")) {
      options.program_args.push_back(argv[i]);
    } else if (arg == "--") {
      host_options_ended = true;
    } else if (!take_host_option(arg, &options, error)) {
      return std::nullopt;
    }
  }
  // Checked after the loop because the two options may come in either order. Like a refused word,
  // this conflict also wins over --help or --version on the same command line.
  if (options.batch && !options.keys_path.empty()) {
    *error = "--batch and --keys exclude each other";
    return std::nullopt;
  }
  return options;
}

// The text is fixed and not built from the option tables, so options, defaults and limits changed
// elsewhere must be changed here by hand. The pieces are adjacent literals that join into one
// string, so each line needs its own "\n".
std::string host_help_text() {
  return "Usage: rozu [host options] [--] [program arguments]\n"
         "\n"
         "Runs ROZU, the PC-9801 romaji and kana to kanji text converter, on an emulated\n"
         "PC-9801 with a resident input method. Every argument that begins with -- is a\n"
         "host option, before or after the program's arguments; the others (the program's\n"
         "options, which begin with - or /, and its input file) go to the program in their\n"
         "order, as do all arguments after a lone --. `rozu` without arguments shows the\n"
         "program's own usage: its options and the input file.\n"
         "\n"
         "Host options:\n"
         "  --keys=FILE         take the key strokes from the key script FILE; no terminal;\n"
         "                      standard output and error get the program's bytes unchanged\n"
         "                      (Shift_JIS, PC-9801 escape sequences), for tests and scripts\n"
         "  --screen=FILE       at exit, write the final text screen to FILE (UTF-8)\n"
         "  --dict=FILE         convert with the dictionary FILE (reading<TAB>candidate...)\n"
         "  --learn=FILE        keep what the input method learns in FILE\n"
         "                      (default $XDG_DATA_HOME/rozu/learning)\n"
         "  --engine=trigram|combined\n"
         "                      convert with the word trigram alone, or with Mozc's open\n"
         "                      dictionary and connection costs beside it (the default,\n"
         "                      where mozc-server's data set can be read)\n"
         "  --mozc-data=FILE    read that data set from FILE (default\n"
         "                      /usr/lib/mozc/mozc_server)\n"
         "  --review=FILE       after the run, list in FILE the conversions most likely\n"
         "                      wrong, one OUTPUT:LINE:COLUMN: line each, for an editor\n"
         "                      to jump to (vim -q FILE)\n"
         "  --model=NAME|DIR    let a pretrained language model choose among the best\n"
         "                      conversions: NAME on the Hugging Face hub (e.g.\n"
         "                      FacebookAI/xlm-roberta-base; NAME@REVISION), downloaded once\n"
         "                      into its cache, or DIR holding config.json,\n"
         "                      sentencepiece.bpe.model and model.safetensors\n"
         "  --threads=N         the model's threads (default: the cores, at most 8)\n"
         "  --batch             no terminal and no keys, for automatic-commit runs (-g); shows\n"
         "                      a progress line when standard error is a terminal\n"
         "  --encoding=shift_jis|utf-8\n"
         "                      the encoding of the files read and written; without it a\n"
         "                      UTF-8 input gives UTF-8 files and a Shift_JIS one Shift_JIS;\n"
         "                      a plain ASCII one follows the locale (UTF-8 in a UTF-8\n"
         "                      locale, else Shift_JIS); an appended output keeps its own\n"
         "  --existing=overwrite|append\n"
         "                      answer the program's question when the output file exists\n"
         "                      (--batch without it ends with status 3 before writing)\n"
         "  --no-ime            start without the resident input method\n"
         "  --help              show this help\n"
         "  --version           show the version\n"
         "\n"
         "Without --keys, what the program writes to standard output and error comes in the\n"
         "locale's character set, without the PC-9801's own escape sequences, and with colours\n"
         "only where the stream is a terminal.\n"
         "\n"
         "Examples:\n"
         "  rozu memo.txt                              convert memo.txt into memo.$$$\n"
         "  rozu --batch -g -r memo.txt                commit by itself, keep the line breaks\n"
         "  rozu -g memo.txt --batch --existing=overwrite\n"
         "                                             commit by itself over an earlier\n"
         "                                             memo.$$$ (host options stand anywhere)\n"
         "  rozu --encoding=utf-8 -o=memo.out memo.txt UTF-8 files, output into memo.out\n"
         "  rozu --batch --review=memo.review -g memo.txt\n"
         "                                             list what to check in memo.review\n"
         "  rozu --batch --model=FacebookAI/xlm-roberta-base -g memo.txt\n"
         "                                             convert with the model's help\n"
         "\n"
         "The manual page rozu(1) tells the rest.\n";
}

// __clang__ is tested before __GNUC__ because clang defines both. Each branch supplies only string
// literals, which leaves the + signs around the #if block valid whichever one is chosen.
std::string host_version_text(const std::string& version) {
  return "rozu " + version + "\n" +
         "The PC-9801 program on an emulated machine for Linux (C++20, compiled with " +
#if defined(__clang__)
         "clang " __clang_version__
#elif defined(__GNUC__)
         "GCC " __VERSION__
#else
         "an unknown compiler"
#endif
         + ")\n";
}

}  // namespace rozu::host
