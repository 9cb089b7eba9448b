/*
 * Parses command lines into host options and the arguments left for the program, and checks both
 * halves. A small holder builds an argv, runs the parser and keeps the strings, the error and the
 * result together, since the result refers to those strings. Tables then cover the order of
 * options, defaults, repeated options and refusals, with helpers that turn results into text for
 * comparison. The help and version texts are checked at the end.
 */
#include "host/script/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rozu::host {
namespace {

// The host options of `rozu args...`; keeps the argument strings the result points into.
struct Parsed {
  // The program name goes in first and the pointers are taken only after that, because inserting
  // into storage moves the strings. The error and the result are already constructed when the body
  // runs, so the parser can write to them.
  explicit Parsed(std::vector<std::string> args) : storage(std::move(args)) {
    storage.insert(storage.begin(), "rozu");
    for (std::string& arg : storage) argv.push_back(arg.data());
    options = parse_host_options(static_cast<int>(argv.size()), argv.data(), &error);
  }
  // A copy would have its own strings while its argv and result still pointed into those of the
  // original, so copying is ruled out.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  std::vector<std::string> storage;
  std::vector<char*> argv;
  std::string error;
  std::optional<HostOptions> options;
};

// Makes strings of the program's arguments, so that the tests compare their text and not their
// addresses.
std::vector<std::string> program_args(const HostOptions& options) {
  return {options.program_args.begin(), options.program_args.end()};
}

// `rozu args...` as a shell would show it, for the traces.
std::string command_line(const std::vector<std::string>& args) {
  std::string line = "rozu";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

// Sets the host options that can stand together in one line, with the program's own arguments
// between them. --batch is left out because it cannot be combined with --keys.
TEST(HostOptions, TakesEveryHostOption) {
  Parsed parsed({"--keys=k.txt", "--screen=s.txt", "--dict=d.tsv", "--learn=l", "--encoding=utf-8",
                 "--no-ime", "--engine=trigram", "--mozc-data=m", "-g", "memo.txt",
                 "--existing=append"});
  auto& options = parsed.options;
  // Stops here on a refusal, since the lines below read through the optional.
  ASSERT_TRUE(options.has_value()) << parsed.error;
  EXPECT_EQ(options->keys_path, "k.txt");
  EXPECT_EQ(options->screen_path, "s.txt");
  EXPECT_EQ(options->dict_path, "d.tsv");
  EXPECT_EQ(options->learn_path, "l");
  EXPECT_EQ(options->encoding, FileEncoding::kUtf8);
  EXPECT_TRUE(options->no_ime);
  EXPECT_EQ(options->engine, EngineKind::kTrigram);
  EXPECT_EQ(options->second_model_path, "m");
  EXPECT_EQ(options->existing, ExistingAnswer::kAppend);  // after the program's arguments too
  EXPECT_FALSE(options->batch);
  EXPECT_EQ(program_args(*options), (std::vector<std::string>{"rozu", "-g", "memo.txt"}));
}

// The host options of a command line, in a few words: those that the orders below set.
std::string summary(const HostOptions& options) {
  // The words come in this fixed order, whatever the order on the command line, and each ends in a
  // space. So "--existing=overwrite --batch" also gives "batch overwrite ". Options that are not
  // named here do not show up in a comparison.
  std::string s;
  if (options.batch) s += "batch ";
  if (options.help) s += "help ";
  if (options.existing == ExistingAnswer::kOverwrite) s += "overwrite ";
  if (options.encoding == FileEncoding::kShiftJis) s += "shift_jis ";
  if (options.encoding == FileEncoding::kUtf8) s += "utf-8 ";
  if (!options.dict_path.empty()) s += "dict=" + options.dict_path + " ";
  return s;
}

TEST(HostOptions, HostOptionsStandAnywhereAndTheProgramsArgumentsKeepTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    const char* host;                  // summary() of the host options taken
    std::vector<std::string> program;  // after argv[0]
  };
  // Only words that begin with two dashes are taken as host options, so "-o=--out", "-" and "/"
  // pass through. The first "--" is dropped and a second one is kept: "-- --" leaves the program a
  // single "--". After it even --bogus is no error.
  const Case cases[] = {
      {{"--batch", "-g", "memo.txt"}, "batch ", {"-g", "memo.txt"}},
      {{"-g", "memo.txt", "--batch", "--existing=overwrite"},
       "batch overwrite ",
       {"-g", "memo.txt"}},
      {{"-g", "--batch", "memo.txt", "--existing=overwrite", "-r"},
       "batch overwrite ",
       {"-g", "memo.txt", "-r"}},
      {{"/G", "--dict=d", "-o=--out", "memo.txt", "-", "/"},
       "dict=d ",
       {"/G", "-o=--out", "memo.txt", "-", "/"}},
      // A lone "--" ends the host options: every word after it goes to the program as it is.
      {{"--batch", "-g", "--", "--help", "memo.txt", "--"},
       "batch ",
       {"-g", "--help", "memo.txt", "--"}},
      {{"memo.txt", "--", "--batch", "--bogus"}, "", {"memo.txt", "--batch", "--bogus"}},
      {{"-g", "--help", "--"}, "help ", {"-g"}},
      {{"--", "--"}, "", {"--"}},
      {{}, "", {}},
      // Later host options win, wherever they stand.
      {{"--encoding=utf-8", "memo.txt", "--encoding=sjis", "-g"}, "shift_jis ", {"memo.txt", "-g"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    Parsed parsed(c.args);
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(summary(*parsed.options), c.host);
    // The parser keeps argv[0] at the front of the program's arguments, so the expected list gets
    // it too.
    std::vector<std::string> program = {"rozu"};
    program.insert(program.end(), c.program.begin(), c.program.end());
    EXPECT_EQ(program_args(*parsed.options), program);
  }
}

// An option given twice takes its last value, and values match in any mix of case: "Shift_JIS",
// "Overwrite" and "Combined" are accepted. Help and version do not exclude each other.
TEST(HostOptions, DefaultsAndLaterOptionsWin) {
  Parsed bare({});
  ASSERT_TRUE(bare.options.has_value());
  EXPECT_EQ(program_args(*bare.options), std::vector<std::string>{"rozu"});
  // An unset encoding is nullopt and not a default value, which lets the caller tell "not given"
  // from a choice.
  EXPECT_EQ(bare.options->encoding, std::nullopt);  // the input and the locale decide
  EXPECT_EQ(bare.options->existing, ExistingAnswer::kAsk);
  // Combined, where the second model can be read.
  EXPECT_EQ(bare.options->engine, EngineKind::kCombined);

  Parsed later_wins({"--encoding=utf-8", "--encoding=Shift_JIS", "--existing=append",
                     "--existing=Overwrite", "--engine=trigram", "--engine=Combined", "--help",
                     "--version"});
  ASSERT_TRUE(later_wins.options.has_value());
  EXPECT_EQ(later_wins.options->encoding, FileEncoding::kShiftJis);
  EXPECT_EQ(later_wins.options->existing, ExistingAnswer::kOverwrite);
  EXPECT_EQ(later_wins.options->engine, EngineKind::kCombined);
  EXPECT_TRUE(later_wins.options->help);
  EXPECT_TRUE(later_wins.options->version);
}

// A refusal gives no options at all, only a message. A switch refuses a value even when it is
// empty, as in "--no-ime=", while an option that needs a value refuses both a missing and an empty
// one.
TEST(HostOptions, BadHostOptionsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  // The check for exclusive options cannot depend on their order: --batch with --keys is refused
  // whichever comes first and with program arguments between them. "--no-imes" shows that a known
  // name followed by more letters does not match, and "---" is an unknown option, not the end
  // mark.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus (rozu --help lists the options)"},
      {{"-g", "memo.txt", "--bogus"}, "unknown option --bogus (rozu --help lists the options)"},
      {{"memo.txt", "---"}, "unknown option --- (rozu --help lists the options)"},
      {{"memo.txt", "--batch=yes", "--"}, "--batch takes no value, not \"yes\""},
      {{"--no-ime="}, "--no-ime takes no value, not \"\""},
      {{"--help=all"}, "--help takes no value, not \"all\""},
      {{"--version=1"}, "--version takes no value, not \"1\""},
      {{"memo.txt", "--encoding=latin-1"}, "--encoding takes shift_jis or utf-8"},
      {{"--keys"}, "--keys needs a file name"},
      {{"--screen="}, "--screen needs a file name"},
      {{"--encoding=latin-1"}, "--encoding takes shift_jis or utf-8"},
      {{"--encoding"}, "--encoding takes"},
      {{"--existing=ask"}, "--existing takes overwrite or append, not \"ask\""},
      {{"--existing"}, "--existing takes"},
      {{"--engine=mozc"}, "--engine takes trigram or combined, not \"mozc\""},
      {{"--engine"}, "--engine takes"},
      {{"--mozc-data="}, "--mozc-data needs a file name"},
      {{"--batch", "--keys=k"}, "exclude each other"},
      {{"--no-imes"}, "unknown option"},
      {{"-g", "--keys=k", "memo.txt", "--batch"}, "exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    Parsed parsed(c.args);
    EXPECT_FALSE(parsed.options.has_value());
    // Only a part of the message is looked for, so a case can name just the words that matter; the
    // whole message is shown on failure.
    EXPECT_NE(parsed.error.find(c.message_part), std::string::npos) << parsed.error;
  }
}

// The model is kept as the text given, whether a hub name or a folder, and nothing here needs it
// to exist. The thread count must be a whole decimal number from 1 to 256; 0 is the value for "not
// given", so a user may not type it.
TEST(HostOptions, ModelAndThreads) {
  Parsed bare({});
  ASSERT_TRUE(bare.options.has_value());
  EXPECT_EQ(bare.options->model, "");   // no pretrained model
  EXPECT_EQ(bare.options->threads, 0);  // the cores the process may use

  Parsed given({"-g", "--model=FacebookAI/xlm-roberta-base", "memo.txt", "--threads=4"});
  ASSERT_TRUE(given.options.has_value()) << given.error;
  EXPECT_EQ(given.options->model, "FacebookAI/xlm-roberta-base");
  EXPECT_EQ(given.options->threads, 4);
  EXPECT_EQ(program_args(*given.options), (std::vector<std::string>{"rozu", "-g", "memo.txt"}));
  Parsed folder({"--model=./models/xlmr", "--model=/m", "--threads=256"});
  ASSERT_TRUE(folder.options.has_value()) << folder.error;
  EXPECT_EQ(folder.options->model, "/m");  // the later one wins
  // 256 is the highest count accepted, and 257 below is the first one refused.
  EXPECT_EQ(folder.options->threads, kMaxThreads);

  // The number must fill the whole value, so "4x" is refused and not read as 4. 99999999999 is
  // larger than a 32-bit integer can hold and must be refused, not wrapped into the range.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--model"},
       "--model needs a model: --model=NAME (on the hub, e.g. "
       "FacebookAI/xlm-roberta-base) or --model=DIR (a folder holding its files)"},
      {{"--model="}, "--model needs a model"},
      {{"--threads=0"}, "--threads takes a number of threads from 1 to 256, not \"0\""},
      {{"--threads=-2"}, "--threads takes a number of threads from 1 to 256, not \"-2\""},
      {{"--threads=257"}, "not \"257\""},
      {{"--threads=99999999999"}, "not \"99999999999\""},
      {{"--threads=four"}, "not \"four\""},
      {{"--threads=4x"}, "not \"4x\""},
      {{"--threads="}, "not \"\""},
      {{"--threads"}, "--threads takes a number of threads"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(command_line(c.args));
    Parsed parsed(c.args);
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
  }
  // The new options must be listed in the help as well as parsed.
  const std::string help = host_help_text();
  for (const char* option : {"--model=NAME|DIR", "--threads=N"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// The help is searched for each option's spelling, so an option dropped from the text fails here
// by name.
TEST(HostOptions, HelpAndVersionTexts) {
  std::string help = host_help_text();
  for (const char* option :
       {"--keys=FILE", "--screen=FILE", "--dict=FILE", "--learn=FILE", "--batch", "--encoding=",
        "--existing=", "--engine=", "--mozc-data=FILE", "--no-ime", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  std::string version = host_version_text("1.21");
  // "rozu 1.21" and its newline are 10 characters, so this compares the whole first line and shows
  // that the version passed in is the one printed.
  EXPECT_EQ(version.substr(0, 10), "rozu 1.21\n");
  EXPECT_EQ(version.back(), '\n');
}

}  // namespace
}  // namespace rozu::host
