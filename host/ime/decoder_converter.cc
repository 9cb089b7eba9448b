#include "host/ime/decoder_converter.h"

#include <sys/stat.h>

#include "host/decoder/word_score.h"
#include "host/ime/path_evidence.h"

namespace rozu::host {

std::unique_ptr<DecoderConverter> DecoderConverter::create(const EngineOptions& options,
                                                           std::string* why, std::string* warning) {
  std::string error;
  std::unique_ptr<decoder::LanguageModel> model =
      decoder::LanguageModel::open(options.model, error);
  if (model == nullptr) {
    if (why != nullptr)
      *why = "cannot load the language model in " + options.model.model_dir + ": " + error;
    return nullptr;
  }
  std::unique_ptr<decoder::SkkDictionary> dictionary =
      decoder::SkkDictionary::open(decoder::kDefaultSkkDictionary, error);
  if (dictionary == nullptr) {
    if (why != nullptr)
      *why = "cannot open " + std::string(decoder::kDefaultSkkDictionary) + ": " + error;
    return nullptr;
  }
  std::unique_ptr<mozc::MozcModel> second;
  if (options.kind == EngineKind::kCombined) {
    struct stat info {};
    const bool not_installed = options.second.data_path == mozc::kDefaultDataPath &&
                               ::stat(options.second.data_path.c_str(), &info) != 0;
    if (!not_installed) {
      second = mozc::MozcModel::open(options.second, error);
      if (second == nullptr && warning != nullptr) {
        *warning = "converting with the trigram alone: " + error;
      }
    }
  }
  return std::unique_ptr<DecoderConverter>(
      new DecoderConverter(std::move(model), std::move(dictionary), std::move(second)));
}

std::unique_ptr<DecoderConverter> DecoderConverter::create(const decoder::ModelOptions& options,
                                                           std::string* why) {
  EngineOptions engine;
  engine.model = options;
  engine.kind = EngineKind::kTrigram;
  return create(engine, why);
}

DecoderConverter::DecoderConverter(std::unique_ptr<decoder::LanguageModel> model,
                                   std::unique_ptr<decoder::SkkDictionary> dictionary,
                                   std::unique_ptr<mozc::MozcModel> second)
    : model_(std::move(model)),
      dictionary_(std::move(dictionary)),
      second_(std::move(second)),
      decoder_(*model_) {
  if (second_ != nullptr) combination_.emplace(*model_, *second_);
}

decoder::DecodeContext DecoderConverter::decode_context(const DocumentContext& context) const {
  decoder::DecodeContext before;
  before.ends_sentence = context.ends_sentence;
  auto word = [this](const decoder::Segment& s) {
    return model_->find_word(s.input, s.output).value_or(decoder::kUnknownWord);
  };
  const auto& words = context.words;
  if (!words.empty()) before.last = word(words.back());
  if (words.size() >= 2) before.before_last = word(words[words.size() - 2]);
  return before;
}

std::vector<decoder::Path> DecoderConverter::decode(const std::string& reading, int nbest,
                                                    const std::vector<int>& constraint,
                                                    const DocumentContext& context) {
  const decoder::DecodeContext before = decode_context(context);
  std::vector<decoder::Path> paths = decoder_.decode(reading, nbest, constraint, before);
  // The first path of a conversion as the user typed it is both models' choice; clauses the
  // user has fixed, and the further candidates of a clause, are the trigram's.
  if (combination_ && nbest == 1 && constraint.empty() && !paths.empty() && !reading.empty()) {
    paths.front() = combination_->choose(reading, std::move(paths.front()),
                                         decoder_.scores().front(), context, before);
  }
  return paths;
}

std::vector<std::string> DecoderConverter::dictionary_words(const std::string& reading) {
  std::vector<std::string> words;
  if (combination_) words = combination_->words(reading);
  for (std::string& word : dictionary_->candidates(reading)) words.push_back(std::move(word));
  return words;
}

std::vector<ClauseEvidence> DecoderConverter::gather_evidence(const CommittedText& commit) {
  const int paths = combination_ ? 1 : 5;
  constexpr size_t kSecondOthers = 2;
  const decoder::DecodeContext before = decode_context(commit.context);
  CommitAnalyses analyses;
  analyses.readings = commit.readings;
  analyses.texts = commit.texts;
  analyses.words = commit.words;
  analyses.trigram = decoder_.decode(commit.reading, paths, {}, before);
  WordLookups lookups;
  if (combination_) {
    ModelCombination::SecondOpinion second =
        combination_->second_opinion(commit.reading, commit.context, kSecondOthers);
    analyses.second = std::move(second.path);
    analyses.second_others = std::move(second.others);
    lookups.cost = [&](const decoder::Path& path) {
      return combination_->cost(commit.reading, path, commit.context, before);
    };
  } else {
    lookups.cost = [&](const decoder::Path& path) {
      std::vector<std::uint32_t> ids;
      for (const decoder::Segment& s : path)
        ids.push_back(model_->find_word(s.input, s.output).value_or(decoder::kUnknownWord));
      return -decoder::score_words(*model_, ids, before);
    };
  }
  lookups.known = [this](const decoder::Segment& s) {
    return model_->find_word(s.input, s.output).has_value();
  };
  lookups.dictionary = [this](const std::string& reading) { return dictionary_words(reading); };
  return compare_analyses(analyses, lookups);
}

}  // namespace rozu::host
