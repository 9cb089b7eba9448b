#include "app/entry.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/batch_run.h"
#include "host/conversion/converter.h"
#include "host/conversion/engine.h"
#include "host/ime/resident.h"
#include "host/machine/dos_streams.h"
#include "host/machine/machine.h"
#include "host/machine/text_cells.h"
#include "host/review/review_file.h"
#include "host/review/review_log.h"
#include "host/script/encoding_check.h"
#include "host/script/front_layers.h"
#include "host/script/host_options.h"
#include "host/script/key_script.h"
#include "host/script/screen_dump.h"
#include "host/script/script_front.h"
#include "host/terminal/terminal_front.h"
#include "src/console/platform.h"
#include "src/driver/main.h"
#include "src/driver/options.h"
#include "src/driver/run_texts.h"

namespace rozu::host {
namespace {

// The exit status of a command line whose host options the host refuses, as a Linux tool ends on
// a usage error (the program's own refusals end with its status 1).
constexpr int kBadHostOptionStatus = 2;
// The exit status of a run whose review could not be written (sysexits' EX_IOERR), when the
// program itself ended well.
constexpr int kReviewNotWrittenStatus = 74;

void say(const std::string& line) { std::fprintf(stderr, "rozu: %s\n", line.c_str()); }

// The user's character set (user_charset; the terminal front sets LC_CTYPE again for itself).
std::string locale_charset() { return user_charset(); }

// Reads and parses the key script of --keys; nullptr with the message said when it cannot.
std::unique_ptr<ScriptFront> load_key_script(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    say("cannot read the key script " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  std::ostringstream text;
  text << file.rdbuf();
  KeyScriptError error;
  auto items = parse_key_script(text.str(), &error);
  if (!items) {
    say(path + ": " + error.describe());
    return nullptr;
  }
  return std::make_unique<ScriptFront>(std::move(*items));
}

// Runs the program's main; its status as the process gives it (DOS's -1 is 255). A host failure
// that unwinds through the program ends the run with status 70 and its reason in *host_error, said
// once the terminal is given back.
int run_program(Machine& machine, HostOptions& options, std::string* host_error) {
  rozu::attach_machine(&machine);
  std::vector<char*> args = options.program_args;
  int argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  try {
    int status = rozu::main(argc, args.data());
    machine.streams().close_all();
    return status & 0xFF;
  } catch (const ProgramTerminated& end) {
    return end.status & 0xFF;
  } catch (const std::exception& failure) {
    *host_error = std::string("host error: ") + failure.what();
    return 70;
  }
}

}  // namespace

int run_entry(int argc, char** argv, const EngineFactory& engine, const RunLimits& limits,
              const ReviewHook& review_hook) {
  std::string error;
  auto parsed = parse_host_options(argc, argv, &error);
  if (!parsed) {
    say(error);
    return kBadHostOptionStatus;
  }
  HostOptions& options = *parsed;
  if (options.help) {
    std::fputs(host_help_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(host_version_text(ROZU_VERSION).c_str(), stdout);
    return 0;
  }
  // The encoding of the files: --encoding, or the input and the locale. An input that this
  // encoding cannot read is refused, or named, before anything else happens.
  const std::string charset = locale_charset();
  std::optional<std::string> input =
      program_input_name(options.program_args, &rozu::is_option_argument);
  // Only a regular file is looked at first: the bytes of a pipe are read once, by the program.
  struct stat input_status {};
  const bool input_regular =
      input && ::stat(input->c_str(), &input_status) == 0 && S_ISREG(input_status.st_mode);
  std::optional<std::string> input_text = input_regular ? read_input_text(*input) : std::nullopt;
  const FileEncoding encoding = choose_file_encoding(
      options.encoding, input_text ? std::optional<std::string_view>(*input_text) : std::nullopt,
      charset);
  SjisVariants variants;
  if (input_text) {
    EncodingCheck check = check_input_text(*input, *input_text, encoding);
    variants = check.variants;
    if (check.verdict == EncodingCheck::Verdict::kRefused) {
      say(check.message);
      return 1;
    }
    if (check.verdict == EncodingCheck::Verdict::kLooksUtf8) say("warning: " + check.message);
  }
  input_text.reset();
  std::unique_ptr<Front> script_front;
  if (!options.keys_path.empty()) {
    script_front = load_key_script(options.keys_path);
    if (!script_front) return 1;
  } else if (options.batch) {
    script_front = std::make_unique<BatchFront>();
  }

  MachineConfig config;
  config.utf8_files = encoding == FileEncoding::kUtf8;
  config.sjis_variants = variants;
  config.appends_keep_file_encoding = !options.encoding.has_value();
  // --keys hands the program's bytes on unchanged; --batch and the terminal front are for people.
  config.console_style =
      options.keys_path.empty() ? ConsoleStyle::kUser : ConsoleStyle::kProgramBytes;
  config.console_charset = charset;
  config.step_limit = limits.machine_steps;
  // The review of --review sees the commits and the output file's writes.
  std::optional<ReviewLog> review;
  if (!options.review_path.empty()) review.emplace();
  Machine machine(config);
  if (review) machine.streams().set_output_watch(&*review);

  std::unique_ptr<ResidentIme> ime;
  if (!options.no_ime) {
    std::string why;
    // A first run builds the models' indexes (some seconds): a terminal is told so meanwhile.
    IndexingLine indexing(STDERR_FILENO);
    // The one place that chooses the engine: a caller's factory, or the options' choice.
    std::unique_ptr<Converter> converter;
    if (engine && options.dict_path.empty()) {
      converter = engine(&why);
    } else {
      const EngineChoice choice{options.dict_path, options.engine, options.second_model_path,
                                &indexing,         options.model,  options.threads};
      std::string warning;
      converter = build_engine(choice, &why, &warning);
      if (!warning.empty()) say(warning);
    }
    if (converter) {
      const ImeOptions ime_options{options.learn_path, review ? &*review : nullptr};
      ime = install_resident_ime(machine, ime_options, std::move(converter));
    }
    // A dictionary of --dict or a model of --model that cannot be used is refused before the
    // program starts.
    if (!ime && (!options.dict_path.empty() || !options.model.empty())) {
      say(why);
      return 1;
    }
    if (!ime) say("the input method is not resident: " + why);
  }

  std::unique_ptr<TerminalFront> terminal;
  std::string host_error;
  int status = 1;
  Front* front = script_front.get();
  if (front == nullptr) {
    std::string why;
    terminal = open_terminal_front(machine, &why);
    if (terminal == nullptr) say(why);
    front = terminal.get();
  }
  // The layers over the front: the answer to the existing-output prompt, the progress line.
  // A --batch run also ends on SIGINT and SIGTERM, and its closing messages wait for its status.
  std::optional<ExistingOutputFront> existing;
  std::optional<BatchProgress> progress;
  std::optional<InterruptAbort> interrupts;
  std::optional<HeldStdout> held_stdout;
  if (front != nullptr) {
    if (options.existing != ExistingAnswer::kAsk || options.batch) {
      front = &existing.emplace(*front, options.existing, sjis_to_utf8(MSG_OUTPUT_EXISTS));
    }
    if (options.batch) {
      front = &interrupts.emplace(*front);
      held_stdout.emplace(machine);
    }
    if (options.batch && ::isatty(STDERR_FILENO) != 0) {
      front = &progress.emplace(*front, machine, STDERR_FILENO);
    }
    machine.set_front(front);
    status = run_program(machine, options, &host_error);
    progress.reset();
    machine.streams().flush_all();
    if (held_stdout) held_stdout->release(status != 0);
    if (interrupts) status = InterruptAbort::exit_status(status);
  }

  // Every way out: the program's buffered output first (a terminal front keeps it until it gives
  // the terminal back), then the terminal, the screen dump and what the input method learnt.
  machine.streams().flush_all();
  if (terminal) {
    terminal->close();
    machine.set_console(nullptr);
  }
  machine.set_front(nullptr);
  if (!host_error.empty()) say(host_error);
  if (existing && !existing->refusal().empty()) say(existing->refusal());
  if (!machine.streams().fault_message().empty()) say(machine.streams().fault_message());
  if (!machine.streams().read_failure().empty()) {
    say("cannot read " + machine.streams().read_failure());
  }
  if (!options.screen_path.empty()) {
    std::string why;
    if (!write_screen_dump(machine, options.screen_path, &why)) {
      say("cannot write the screen to " + options.screen_path + ": " + why);
    }
  }
  if (ime) ime->save_learning();
  // The review, after an abort too: what was found up to there.
  if (review) {
    review->finish();
    std::vector<std::string> keep = {review->output_path()};
    if (input) keep.push_back(*input);
    const ReviewOutcome outcome = write_review(*review, options.review_path, keep);
    if (!outcome.message.empty()) say(outcome.message);
    if (outcome.failed && status == 0) status = kReviewNotWrittenStatus;
    if (review_hook) review_hook(*review);
  }
  machine.streams().flush_all();
  std::fflush(stdout);
  interrupts.reset();
  return status;
}

}  // namespace rozu::host
