/*
 * Turns a reading into n-best word paths, with a word trigram model alone or with a joint search
 * over it and a second model, and collects what the models say of a commit. create() settles the
 * mode once: joint_ exists just when the second model was opened, and decoding, dictionary lookup,
 * commit notes and evidence all branch on it. With a scorer as well, decode() reranks the search's
 * paths before it cuts them to the number asked for. The document context is first turned into the
 * form the chosen decoder takes.
 */
#include "host/conversion/decoder_converter.h"

#include <sys/stat.h>

#include <algorithm>

#include "host/conversion/path_evidence.h"
#include "host/decoder/word_score.h"

namespace rozu::host {

namespace {

// Tells the notice that the models are open when create() returns, by whichever way.
class NoticeFinish {
 public:
  explicit NoticeFinish(store::IndexNotice* notice) : notice_(notice) {}
  ~NoticeFinish() {
    if (notice_ != nullptr) notice_->finished();
  }
  NoticeFinish(const NoticeFinish&) = delete;
  NoticeFinish& operator=(const NoticeFinish&) = delete;

 private:
  store::IndexNotice* notice_;
};

}  // namespace

std::unique_ptr<DecoderConverter> DecoderConverter::create(const EngineOptions& given,
                                                           std::string* why, std::string* warning) {
  // Declared before anything that can return, so its destructor calls finished() on the failure
  // returns as well as on success.
  const NoticeFinish finish(given.notice);
  EngineOptions options = given;
  // A null notice leaves whatever notices the model options already carry, which the overload
  // taking ModelOptions relies on.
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
    struct stat info {};
    // Only the default place may be empty without a word. A path the caller chose goes on to
    // open(), so a missing file there ends in a warning.
    const bool not_installed = options.second.data_path == mozc::kDefaultDataPath &&
                               ::stat(options.second.data_path.c_str(), &info) != 0;
    if (!not_installed) {
      second = mozc::MozcModel::open(options.second, error);
      // Unlike the two failures above, this one is not fatal: a null second model leaves joint_
      // null, and the trigram decoder does the work.
      if (second == nullptr && warning != nullptr) {
        *warning = "converting with the trigram alone: " + error;
      }
    }
  }
  std::unique_ptr<DecoderConverter> converter(new DecoderConverter(
      std::move(model), std::move(dictionary), std::move(second), options.weights));
  // Reranking needs the joint search's scored paths, so without it the scorer is left unused; the
  // caller can tell from combined(). scorer_ shares ownership because the rescorer is built over
  // the bare object, and it is declared before rescorer_ so that it is destroyed after it.
  if (options.scorer != nullptr && converter->joint_ != nullptr) {
    converter->scorer_ = options.scorer;
    converter->rescorer_ = std::make_unique<ModelRescorer>(*options.scorer, options.rescore);
    converter->set_keeps_text(true);
  }
  return converter;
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
                                   std::unique_ptr<mozc::MozcModel> second,
                                   const search::Features& weights)
    : model_(std::move(model)),
      dictionary_(std::move(dictionary)),
      second_(std::move(second)),
      decoder_(*model_) {
  // The search is built over the objects model_ and second_ own. Both members are declared before
  // joint_ and decoder_, so they are constructed first and destroyed last; keep that order in the
  // header.
  if (second_ != nullptr)
    joint_ = std::make_unique<search::JointSearch>(*model_, *second_, weights);
}

// Takes the last two words of the context, latest at the back: for A B C, last is C and
// before_last is B. With fewer words the defaults of DecodeContext stand, and a word the model
// lacks becomes kUnknownWord.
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
  if (joint_ != nullptr) {
    const search::SearchContext before =
        joint_->context_after(context.words, context.ends_sentence);
    std::vector<decoder::Path> paths;
    if (rescorer_ == nullptr) {
      for (search::ScoredPath& p : joint_->search(reading, nbest, constraint, before))
        paths.push_back(std::move(p.path));
      return paths;
    }
    // The rescorer can only lift a path it is given, so the search may return more than the caller
    // wants: with nbest 1 and a paths option of 8, 8 are searched, reordered, and then cut to 1.
    // Cutting before the rerank would fix the winner too early.
    const int asked = std::max(nbest, static_cast<int>(rescorer_->options().paths));
    std::vector<search::ScoredPath> scored = joint_->search(reading, asked, constraint, before);
    rescorer_->rerank(context.text_before, scored);
    if (scored.size() > static_cast<std::size_t>(nbest))
      scored.resize(static_cast<std::size_t>(nbest));
    for (search::ScoredPath& p : scored) paths.push_back(std::move(p.path));
    return paths;
  }
  return decoder_.decode(reading, nbest, constraint, decode_context(context));
}

// Only the joint search takes note of commits; with the trigram alone nothing is recorded here.
void DecoderConverter::committed(const decoder::Path& words) {
  if (joint_ != nullptr) joint_->note_commit(words);
}

std::vector<std::string> DecoderConverter::dictionary_words(const std::string& reading) {
  std::vector<std::string> words;
  if (joint_ != nullptr) words = joint_->second_words(reading);
  for (std::string& word : dictionary_->candidates(reading)) words.push_back(std::move(word));
  return words;
}

// Lays the commit beside the models' own analyses and hands compare_analyses() lookups to price
// and check other texts. The lookups borrow this converter and the commit, so they must not
// outlive this call.
std::vector<ClauseEvidence> DecoderConverter::gather_evidence(const CommittedText& commit) {
  constexpr size_t kSecondOthers = 2;
  constexpr int kJointPaths = 16;
  const decoder::DecodeContext before = decode_context(commit.context);
  CommitAnalyses analyses;
  analyses.readings = commit.readings;
  analyses.texts = commit.texts;
  analyses.words = commit.words;
  WordLookups lookups;
  if (joint_ != nullptr) {
    // The joint search's n-best paths and the second model's own best path beside the commit.
    const search::SearchContext context =
        joint_->context_after(commit.context.words, commit.context.ends_sentence);
    // The joint search's n-best paths give the other texts and their scores; a text none of
    // them has scores as nothing the search would choose.
    const std::vector<search::ScoredPath> nbest =
        joint_->search(commit.reading, kJointPaths, {}, context);
    for (const search::ScoredPath& p : nbest) analyses.nbest.push_back(p.path);
    if (second_decoder_ == nullptr)
      second_decoder_ = std::make_unique<mozc::LatticeDecoder>(*second_);
    const mozc::MozcPath best = second_decoder_->best_path(commit.reading, context.second_rid,
                                                           context.trigram.ends_sentence);
    decoder::Path second;
    for (std::size_t i = 0; i < best.segments.size(); ++i) {
      second.push_back({best.segments[i].reading, best.segments[i].surface});
      // One entry is added for each segment, even when it has no alternatives, so second_others[i]
      // always belongs to segment i of the second model's path.
      std::vector<std::string>& others = analyses.second_others.emplace_back();
      for (const mozc::MozcSegment& s : second_decoder_->alternatives(
               best, i, kSecondOthers, context.second_rid, context.trigram.ends_sentence))
        others.push_back(s.surface);
    }
    analyses.second = std::move(second);
    std::string committed;
    for (const std::string& t : commit.texts) committed += t;
    std::vector<std::pair<std::string, double>> scored;  // the n-best paths' texts
    for (const search::ScoredPath& p : nbest) {
      scored.emplace_back(decoder::output_of(p.path), p.score);
    }
    // Costs are looked up by the whole output text, not by segmentation, so two paths that spell
    // the same text get the score of the first one listed. The committed text may be missing from
    // the n-best; it alone is then scored directly, and falls to kUnscored if the search cannot
    // spell it.
    lookups.cost = [this, &commit, context, committed = std::move(committed),
                    scored = std::move(scored)](const decoder::Path& path) {
      const std::string text = decoder::output_of(path);
      for (const auto& [other, score] : scored) {
        if (other == text) return score;
      }
      if (text == committed)
        return joint_->score_of(commit.reading, path, context).value_or(kUnscored);
      return kUnscored;
    };
  } else {
    analyses.nbest = decoder_.decode(commit.reading, 5, {}, before);
    lookups.cost = [&](const decoder::Path& path) {
      std::vector<std::uint32_t> ids;
      for (const decoder::Segment& s : path)
        ids.push_back(model_->find_word(s.input, s.output).value_or(decoder::kUnknownWord));
      // Negated to make a cost, where lower is better, in line with the large kUnscored of the
      // other branch.
      return -decoder::score_words(*model_, ids, before);
    };
  }
  // Asks the trigram's vocabulary in both modes; a word that only the second model has counts as
  // unknown.
  lookups.known = [this](const decoder::Segment& s) {
    return model_->find_word(s.input, s.output).has_value();
  };
  lookups.dictionary = [this](const std::string& reading) { return dictionary_words(reading); };
  return compare_analyses(analyses, lookups);
}

}  // namespace rozu::host
