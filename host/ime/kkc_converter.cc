/*
 * Converts kana readings into clauses through libkkc's C interface, whose objects Engine and Paths
 * own and release. convert asks for the single best path, so a clause starts with few candidates;
 * complete later decodes the same reading again with more paths to fill the list of one clause.
 * Both describe clause boundaries to the decoder as rising end positions, counted in characters
 * and not in bytes.
 */
#include "host/ime/kkc_converter.h"

#include <libkkc/libkkc.h>

#include "host/ime/text.h"

namespace rozu::host {
namespace {

constexpr const char* kModelName = "sorted3";
constexpr const char* kSkkDictionary = "/usr/share/skk/SKK-JISYO.L";
// How many whole paths complete() asks for. Paths may differ only in other clauses, so ten of them
// can give one clause far fewer than ten candidates.
constexpr int kNbest = 10;

// The paths a decode gives, released together.
class Paths {
 public:
  // Takes over the array and a reference to each path in it. Segments read from a path must not be
  // used after this object is gone.
  Paths(KkcSegment** paths, int count) : paths_(paths), count_(count) {}
  ~Paths() {
    for (int i = 0; i < count_; ++i) g_object_unref(paths_[i]);
    g_free(static_cast<gpointer>(paths_));
  }
  Paths(const Paths&) = delete;
  Paths& operator=(const Paths&) = delete;
  int size() const { return paths_ == nullptr ? 0 : count_; }
  KkcSegment* operator[](int i) const { return paths_[i]; }

 private:
  KkcSegment** paths_;
  int count_;
};

// Copies the message, then frees the error; the caller's pointer is dangling afterwards.
std::string error_text(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

size_t char_length(const char* utf8) { return static_cast<size_t>(g_utf8_strlen(utf8, -1)); }

}  // namespace

struct KkcConverter::Engine {
  KkcLanguageModel* model = nullptr;
  KkcDecoder* decoder = nullptr;
  KkcSystemSegmentDictionary* dictionary = nullptr;

  // Skips what is still null, so create() can drop a half-filled engine at any step.
  ~Engine() {
    if (dictionary != nullptr) g_object_unref(dictionary);
    if (decoder != nullptr) g_object_unref(decoder);
    if (model != nullptr) g_object_unref(model);
  }

  // `constraint` is taken by value because the call wants a pointer to non-const; the caller's
  // vector stays as it was.
  Paths decode(const std::string& reading, int nbest, std::vector<int> constraint) {
    int count = 0;
    KkcSegment** paths = kkc_decoder_decode(decoder, reading.c_str(), nbest, constraint.data(),
                                            static_cast<gint>(constraint.size()), &count);
    // Built directly in the caller's object, as Paths cannot be copied.
    return Paths(paths, count);
  }

  void add_dictionary_words(const std::string& reading, std::vector<std::string>& out) {
    KkcCandidate** candidates = nullptr;
    int count = 0;
    if (kkc_segment_dictionary_lookup_candidates(KKC_SEGMENT_DICTIONARY(dictionary),
                                                 reading.c_str(), FALSE, &candidates, &count)) {
      for (int i = 0; i < count; ++i) add_candidate(out, kkc_candidate_get_output(candidates[i]));
    }
    // Runs whether or not the lookup succeeded; with a count of 0 and a null array it does
    // nothing.
    for (int i = 0; i < count; ++i) g_object_unref(candidates[i]);
    g_free(static_cast<gpointer>(candidates));
  }
};

std::unique_ptr<KkcConverter> KkcConverter::create(std::string* why) {
  kkc_init();
  auto engine = std::make_unique<Engine>();
  GError* error = nullptr;
  // The order matters: the decoder is created from the loaded model.
  engine->model = kkc_language_model_load(kModelName, &error);
  if (engine->model == nullptr) {
    if (why != nullptr) *why = "cannot load the language model " + std::string(kModelName) + ": " + error_text(error);
    return nullptr;
  }
  engine->decoder = kkc_decoder_create(engine->model);
  if (engine->decoder == nullptr) {
    if (why != nullptr) *why = "cannot create the decoder";
    return nullptr;
  }
  engine->dictionary = kkc_system_segment_dictionary_new(kSkkDictionary, "EUC-JP", &error);
  if (engine->dictionary == nullptr) {
    if (why != nullptr) *why = "cannot open " + std::string(kSkkDictionary) + ": " + error_text(error);
    return nullptr;
  }
  // The constructor is private, out of reach of make_unique.
  return std::unique_ptr<KkcConverter>(new KkcConverter(std::move(engine)));
}

KkcConverter::KkcConverter(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
// Defined here because unique_ptr needs the complete Engine to destroy it.
KkcConverter::~KkcConverter() = default;

std::vector<Clause> KkcConverter::convert(const std::string& reading,
                                          const std::vector<size_t>& fixed_ends,
                                          Segmentation segmentation) {
  std::vector<int> constraint(fixed_ends.begin(), fixed_ends.end());
  size_t total = utf8_to_u32(reading).size();
  // Asks for all that follows the last fixed end as one clause: six characters with fixed end 2
  // give {2, 6}, and without fixed ends {6}. An end already at the total is not repeated.
  if (segmentation == Segmentation::kSingleClause &&
      (constraint.empty() || static_cast<size_t>(constraint.back()) < total)) {
    constraint.push_back(static_cast<int>(total));
  }
  std::vector<Clause> clauses;
  Paths paths = engine_->decode(reading, 1, constraint);
  if (paths.size() > 0) {
    for (KkcSegment* s = paths[0]; s != nullptr; s = s->next) {
      Clause clause;
      clause.reading = kkc_segment_get_input(s);
      add_candidate(clause.candidates, kkc_segment_get_output(s));
      // Keeps at least one candidate in the clause, as front() is read below.
      if (clause.candidates.empty()) clause.candidates.push_back(clause.reading);
      clauses.push_back(std::move(clause));
    }
  }
  // Without a path the whole reading becomes one clause of kana forms, whatever fixed_ends holds.
  if (clauses.empty() && !reading.empty()) {
    Clause clause;
    clause.reading = reading;
    add_kana_forms(reading, clause.candidates);
    clauses.push_back(std::move(clause));
  }
  // A short reading alone may come out in katakana; a dictionary word ranks before it.
  if (clauses.size() == 1) {
    Clause& only = clauses.front();
    if (only.candidates.front() == u32_to_utf8(to_katakana(utf8_to_u32(only.reading)))) {
      std::vector<std::string> words;
      engine_->add_dictionary_words(only.reading, words);
      if (!words.empty()) {
        // Erased first so that the word is not listed twice. If the dictionary's first word for かに
        // is 蟹, the list カニ becomes 蟹, カニ.
        std::erase(only.candidates, words.front());
        only.candidates.insert(only.candidates.begin(), words.front());
      }
    }
  }
  return clauses;
}

// `index` must be a valid clause. The whole reading is decoded, later clauses included, but only
// the ends up to this clause are fixed: lengths 2, 3, 4 and index 1 give start 2, end 5 and
// constraint {2, 5}.
void KkcConverter::complete(std::vector<Clause>& clauses, size_t index) {
  std::string reading;
  std::vector<int> constraint;
  size_t start = 0;
  size_t end = 0;
  for (size_t i = 0; i < clauses.size(); ++i) {
    reading += clauses[i].reading;
    size_t length = char_length(clauses[i].reading.c_str());
    if (i < index) start += length;
    if (i <= index) {
      end += length;
      constraint.push_back(static_cast<int>(end));
    }
  }
  Clause& clause = clauses[index];
  Paths paths = engine_->decode(reading, kNbest, constraint);
  for (int p = 0; p < paths.size(); ++p) {
    size_t at = 0;
    for (KkcSegment* s = paths[p]; s != nullptr && at <= start; s = s->next) {
      size_t length = char_length(kkc_segment_get_input(s));
      // Only a segment that covers the clause exactly counts; a path that divides it adds nothing.
      if (at == start && at + length == end) add_candidate(clause.candidates, kkc_segment_get_output(s));
      at += length;
    }
  }
  engine_->add_dictionary_words(clause.reading, clause.candidates);
  add_kana_forms(clause.reading, clause.candidates);
  clause.complete = true;
}

}  // namespace rozu::host
