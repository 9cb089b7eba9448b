// libkkc's converter: libkkc's decoder over libkkc-data's word trigram model and libkkc's reader
// of SKK-JISYO.L, behind the candidate logic the system converters share. The tests' oracle.
// It does not read the document: every reading is decoded as a sentence of its own.
#pragma once

#include <memory>
#include <string>

#include "host/conversion/clause_converter.h"

namespace rozu::host {

class KkcConverter : public ClauseConverter {
 public:
  // Loads the model and the dictionary; null with the reason in *why when either cannot load.
  static std::unique_ptr<KkcConverter> create(std::string* why);
  ~KkcConverter() override;
  KkcConverter(const KkcConverter&) = delete;
  KkcConverter& operator=(const KkcConverter&) = delete;

 protected:
  std::vector<decoder::Path> decode(const std::string& reading, int nbest,
                                    const std::vector<int>& constraint,
                                    const DocumentContext& context) override;
  std::vector<std::string> dictionary_words(const std::string& reading) override;

 private:
  struct Engine;
  explicit KkcConverter(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace rozu::host
