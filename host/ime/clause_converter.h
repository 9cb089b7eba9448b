// What the system converters share: clauses from a decoder's first path, and a clause's
// candidate list from the decoder's n-best paths within the clause, then the SKK dictionary,
// then the kana forms. An engine supplies the decoder and the dictionary.
#pragma once

#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/ime/converter.h"

namespace rozu::host {

class ClauseConverter : public Converter {
 public:
  std::vector<Clause> convert(const std::string& reading, const std::vector<size_t>& fixed_ends,
                              Segmentation segmentation) final;
  void complete(std::vector<Clause>& clauses, size_t index) final;

 protected:
  // The `nbest` best paths for `reading`, best first; `constraint` lists the end offsets, in
  // characters, of the leading clauses kept as they are.
  virtual std::vector<decoder::Path> decode(const std::string& reading, int nbest,
                                            const std::vector<int>& constraint) = 0;
  // The dictionary's words for `reading`, in its order (may repeat or be empty).
  virtual std::vector<std::string> dictionary_words(const std::string& reading) = 0;
};

}  // namespace rozu::host
