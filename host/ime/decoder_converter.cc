/*
 * Supplies the decoder and the dictionary behind the clause conversion. create() opens the trigram
 * model and the SKK dictionary, both required, and for the combined kind a second model, which may
 * be absent. Whether joint_ exists decides the path from then on: with it, decoding goes through
 * the joint search over both models; without it, through the trigram decoder alone. Both take the
 * words before the reading from the document context.
 */
#include "host/ime/decoder_converter.h"

#include <sys/stat.h>

namespace rozu::host {

namespace {

// Tells the notice that the models are open when create() returns, by whichever way.
class NoticeFinish {
 public:
  explicit NoticeFinish(decoder::IndexNotice* notice) : notice_(notice) {}
  // A null notice means that nobody is to be told.
  ~NoticeFinish() {
    if (notice_ != nullptr) notice_->finished();
  }
  NoticeFinish(const NoticeFinish&) = delete;
  NoticeFinish& operator=(const NoticeFinish&) = delete;

 private:
  decoder::IndexNotice* notice_;
};

}  // namespace

std::unique_ptr<DecoderConverter> DecoderConverter::create(const EngineOptions& given,
                                                           std::string* why, std::string* warning) {
  // Declared before anything is opened, so the early returns for a failed model or dictionary
  // report too.
  const NoticeFinish finish(given.notice);
  EngineOptions options = given;
  // Both models report to the one notice. Without it, notices already set in the two models' own
  // options stay as they are.
  if (given.notice != nullptr) options.model.notice = options.second.notice = given.notice;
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
    // A second model missing from its default place counts as not installed and is passed over
    // silently. A missing file at any other path goes on to open(), whose failure gives a warning.
    struct stat info {};
    const bool not_installed = options.second.data_path == mozc::kDefaultDataPath &&
                               ::stat(options.second.data_path.c_str(), &info) != 0;
    if (!not_installed) {
      second = mozc::MozcModel::open(options.second, error);
      // Not fatal: second stays null and the converter is made with the trigram alone.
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
  // This kind keeps the second model from being opened, so there is no warning to hand back.
  engine.kind = EngineKind::kTrigram;
  return create(engine, why);
}

// decoder_ and the joint search work on the models held here, so model_ has to be initialised
// before decoder_.
DecoderConverter::DecoderConverter(std::unique_ptr<decoder::LanguageModel> model,
                                   std::unique_ptr<decoder::SkkDictionary> dictionary,
                                   std::unique_ptr<mozc::MozcModel> second)
    : model_(std::move(model)),
      dictionary_(std::move(dictionary)),
      second_(std::move(second)),
      decoder_(*model_) {
  if (second_ != nullptr) joint_ = std::make_unique<search::JointSearch>(*model_, *second_);
}

std::vector<search::ScoredPath> DecoderConverter::scored_paths(const std::string& reading,
                                                               int nbest,
                                                               const DocumentContext& context) {
  // Only the joint search gives scored paths; an empty result here does not mean that the reading
  // has no conversion.
  if (joint_ == nullptr) return {};
  const search::SearchContext before = joint_->context_after(context.words, context.ends_sentence);
  return joint_->search(reading, nbest, {}, before);
}

std::vector<decoder::Path> DecoderConverter::decode(const std::string& reading, int nbest,
                                                    const std::vector<int>& constraint,
                                                    const DocumentContext& context) {
  // The scores are dropped here, but the order of the search's paths is kept.
  if (joint_ != nullptr) {
    const search::SearchContext before =
        joint_->context_after(context.words, context.ends_sentence);
    std::vector<decoder::Path> paths;
    for (search::ScoredPath& p : joint_->search(reading, nbest, constraint, before))
      paths.push_back(std::move(p.path));
    return paths;
  }
  decoder::DecodeContext before;
  before.ends_sentence = context.ends_sentence;
  // The trigram knows words by id, found from reading and surface together; a pair the model lacks
  // becomes kUnknownWord.
  auto word = [this](const decoder::Segment& s) {
    return model_->find_word(s.input, s.output).value_or(decoder::kUnknownWord);
  };
  const auto& words = context.words;
  // With one word of context, before_last keeps its default, the sentence start; with none, both
  // do.
  if (!words.empty()) before.last = word(words.back());
  if (words.size() >= 2) before.before_last = word(words[words.size() - 2]);
  return decoder_.decode(reading, nbest, constraint, before);
}

void DecoderConverter::committed(const decoder::Path& words) {
  // The trigram decoder alone keeps no note of commits.
  if (joint_ != nullptr) joint_->note_commit(words);
}

std::vector<std::string> DecoderConverter::dictionary_words(const std::string& reading) {
  std::vector<std::string> words;
  // The second model's words come first, so convert() prefers them when it replaces a katakana
  // result. A word found in both sources is listed twice here.
  if (joint_ != nullptr) words = joint_->second_words(reading);
  for (std::string& word : dictionary_->candidates(reading)) words.push_back(std::move(word));
  return words;
}

}  // namespace rozu::host
