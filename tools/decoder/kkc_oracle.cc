/*
 * Opens libkkc's model and decoder once and turns the linked segments of each decode into Path
 * values. open() stores both objects in the oracle, whose destructor releases them, decoder before
 * model. The header holds them as void*, so its users need no libkkc headers.
 */
#include "tools/decoder/kkc_oracle.h"

#include <libkkc/libkkc.h>

namespace rozu::host::decoder {

std::unique_ptr<KkcOracle> KkcOracle::open(std::string& error) {
  kkc_init();
  GError* gerror = nullptr;
  KkcLanguageModel* model = kkc_language_model_load("sorted3", &gerror);
  if (model == nullptr) {
    error = gerror != nullptr ? gerror->message : "cannot load the sorted3 model";
    if (gerror != nullptr) g_error_free(gerror);
    return nullptr;
  }
  std::unique_ptr<KkcOracle> oracle(new KkcOracle());
  oracle->model_ = model;
  oracle->decoder_ = kkc_decoder_create(model);
  return oracle;
}

KkcOracle::~KkcOracle() {
  if (decoder_ != nullptr) g_object_unref(decoder_);
  if (model_ != nullptr) g_object_unref(model_);
}

std::vector<Path> KkcOracle::decode(std::string_view reading, int nbest,
                                    std::span<const int> constraint) {
  // A string_view need not end in a NUL, which the C call relies on, hence the copy.
  const std::string input(reading);
  std::vector<gint> c(constraint.begin(), constraint.end());
  gint n = 0;
  KkcSegment** segments =
      kkc_decoder_decode(static_cast<KkcDecoder*>(decoder_), input.c_str(), nbest,
                         c.empty() ? nullptr : c.data(), static_cast<gint>(c.size()), &n);
  std::vector<Path> paths;
  for (gint i = 0; i < n; ++i) {
    Path path;
    for (KkcSegment* s = segments[i]; s != nullptr; s = s->next) {
      path.push_back({kkc_segment_get_input(s), kkc_segment_get_output(s)});
    }
    paths.push_back(std::move(path));
    // Unreferenced only now, after the walk along `next` has copied every segment's strings.
    if (segments[i] != nullptr) g_object_unref(segments[i]);
  }
  g_free(segments);
  return paths;
}

}  // namespace rozu::host::decoder
