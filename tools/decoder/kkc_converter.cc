/*
 * Wraps libkkc's C objects for the shared clause logic, which reaches them through the overrides
 * decode and dictionary_words. create() loads model, decoder and dictionary in that order into one
 * Engine and gives a converter only a complete one, so later calls need no null checks on its
 * members. Results are copied into standard strings before libkkc's objects are released, so
 * nothing returned points into library memory.
 */
#include "tools/decoder/kkc_converter.h"

#include <libkkc/libkkc.h>

namespace rozu::host {
namespace {

constexpr const char* kModelName = "sorted3";
constexpr const char* kSkkDictionary = "/usr/share/skk/SKK-JISYO.L";

// Takes over `error` and frees it, so the text is copied out first.
std::string error_text(GError* error) {
  std::string text =
      error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

// Owns one reference to each object. Members are still null when create() gives up halfway, hence
// the checks in the destructor, which releases in the reverse order of loading.
struct KkcConverter::Engine {
  KkcLanguageModel* model = nullptr;
  KkcDecoder* decoder = nullptr;
  KkcSystemSegmentDictionary* dictionary = nullptr;

  ~Engine() {
    if (dictionary != nullptr) g_object_unref(dictionary);
    if (decoder != nullptr) g_object_unref(decoder);
    if (model != nullptr) g_object_unref(model);
  }

  // `constraint` is a copy because the C call takes a non-const pointer to it.
  std::vector<decoder::Path> decode(const std::string& reading, int nbest,
                                    std::vector<int> constraint) {
    int count = 0;
    KkcSegment** paths = kkc_decoder_decode(decoder, reading.c_str(), nbest, constraint.data(),
                                            static_cast<gint>(constraint.size()), &count);
    std::vector<decoder::Path> out;
    if (paths == nullptr) return out;
    for (int i = 0; i < count; ++i) {
      decoder::Path& path = out.emplace_back();
      for (KkcSegment* s = paths[i]; s != nullptr; s = s->next) {
        path.push_back({kkc_segment_get_input(s), kkc_segment_get_output(s)});
      }
      // The strings of the whole chain are copied by now; the head of each path is released here,
      // and the array itself after the loop.
      g_object_unref(paths[i]);
    }
    g_free(static_cast<gpointer>(paths));
    return out;
  }

  std::vector<std::string> dictionary_words(const std::string& reading) {
    // Starting from null and 0 lets the release code below run even when the lookup fills in
    // nothing: the loop is skipped and g_free ignores null.
    KkcCandidate** candidates = nullptr;
    int count = 0;
    std::vector<std::string> out;
    if (kkc_segment_dictionary_lookup_candidates(KKC_SEGMENT_DICTIONARY(dictionary),
                                                 reading.c_str(), FALSE, &candidates, &count)) {
      for (int i = 0; i < count; ++i) {
        const char* output = kkc_candidate_get_output(candidates[i]);
        out.emplace_back(output != nullptr ? output : "");
      }
    }
    for (int i = 0; i < count; ++i) g_object_unref(candidates[i]);
    g_free(static_cast<gpointer>(candidates));
    return out;
  }
};

std::unique_ptr<KkcConverter> KkcConverter::create(std::string* why) {
  kkc_init();
  auto engine = std::make_unique<Engine>();
  GError* error = nullptr;
  engine->model = kkc_language_model_load(kModelName, &error);
  if (engine->model == nullptr) {
    if (why != nullptr)
      *why = "cannot load the language model " + std::string(kModelName) + ": " + error_text(error);
    return nullptr;
  }
  engine->decoder = kkc_decoder_create(engine->model);
  if (engine->decoder == nullptr) {
    if (why != nullptr) *why = "cannot create the decoder";
    return nullptr;
  }
  // `error` is still null here, as GLib requires of a GError passed in, because a failed model
  // load has already returned.
  engine->dictionary = kkc_system_segment_dictionary_new(kSkkDictionary, "EUC-JP", &error);
  if (engine->dictionary == nullptr) {
    if (why != nullptr)
      *why = "cannot open " + std::string(kSkkDictionary) + ": " + error_text(error);
    return nullptr;
  }
  return std::unique_ptr<KkcConverter>(new KkcConverter(std::move(engine)));
}

// libkkc decodes every reading as a sentence of its own.
KkcConverter::KkcConverter(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {
  set_document_reading(DocumentReading::kSentences);
}
KkcConverter::~KkcConverter() = default;

std::vector<decoder::Path> KkcConverter::decode(const std::string& reading, int nbest,
                                                const std::vector<int>& constraint,
                                                const DocumentContext&) {
  return engine_->decode(reading, nbest, constraint);
}

std::vector<std::string> KkcConverter::dictionary_words(const std::string& reading) {
  return engine_->dictionary_words(reading);
}

}  // namespace rozu::host
