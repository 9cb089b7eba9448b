// A converter over a table dictionary: clauses are the longest table readings from left to
// right, with the kana between them as clauses of their own; fully deterministic.
#pragma once

#include "host/conversion/converter.h"
#include "host/conversion/table_dictionary.h"

namespace rozu::host {

class TableConverter : public Converter {
 public:
  explicit TableConverter(TableDictionary dictionary) : dictionary_(std::move(dictionary)) {}

  std::vector<Clause> convert(const std::string& reading, const std::vector<size_t>& fixed_ends,
                              Segmentation segmentation) override;
  void complete(std::vector<Clause>&, size_t, Segmentation) override {}
  // A clause committed as the table's first candidate for a reading that has others: nothing
  // tells them apart (a margin of 0), and the others are its alternatives.
  std::vector<ClauseEvidence> evidence(const std::vector<Clause>& clauses,
                                       const std::vector<size_t>& chosen) override;

 private:
  Clause clause_of(std::u32string_view reading) const;
  // Splits reading[from, end) into longest-match clauses.
  void split(std::u32string_view reading, std::vector<Clause>& out) const;

  TableDictionary dictionary_;
};

}  // namespace rozu::host
