// The system converter: libkkc's decoder over libkkc-data's word trigram model; a clause's
// candidates come from the decoder's n-best within the clause, then SKK-JISYO.L, then the kana
// forms.
#pragma once

#include <memory>
#include <string>

#include "host/ime/converter.h"

namespace rozu::host {

class KkcConverter : public Converter {
 public:
  // Loads the model and the dictionary; null with the reason in *why when either cannot load.
  static std::unique_ptr<KkcConverter> create(std::string* why);
  ~KkcConverter() override;
  KkcConverter(const KkcConverter&) = delete;
  KkcConverter& operator=(const KkcConverter&) = delete;

  std::vector<Clause> convert(const std::string& reading, const std::vector<size_t>& fixed_ends,
                              Segmentation segmentation) override;
  void complete(std::vector<Clause>& clauses, size_t index) override;

 private:
  struct Engine;
  explicit KkcConverter(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace rozu::host
