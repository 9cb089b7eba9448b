/*
 * Converts a reading by table lookup alone, without costs or context. convert first cuts the
 * clauses whose ends the caller has fixed, then gives the remainder to split or keeps it whole;
 * either way clause_of fills in the candidates. Positions are in characters, so the reading is
 * handled as UTF-32 and turned back to UTF-8 for each clause. evidence looks the readings up in
 * the same table again.
 */
#include "host/conversion/table_converter.h"

#include <algorithm>

#include "host/text/utf8.h"

namespace rozu::host {

// A reading the table lacks is not an error: its candidates are then just what add_kana_forms
// supplies. The clause is marked complete at once, since complete() does nothing in this
// converter.
Clause TableConverter::clause_of(std::u32string_view reading) const {
  Clause clause;
  clause.reading = u32_to_utf8(reading);
  auto it = dictionary_.entries.find(std::u32string(reading));
  if (it != dictionary_.entries.end()) clause.candidates = it->second;
  add_kana_forms(clause.reading, clause.candidates);
  clause.complete = true;
  return clause;
}

void TableConverter::split(std::u32string_view reading, std::vector<Clause>& out) const {
  // With AB and C in the table, xABC finds nothing at x and moves on; AB then matches, so x is put
  // out before it, and C follows with no loose kana between.
  size_t loose = 0;  // start of the kana not covered by a table reading
  size_t at = 0;
  while (at < reading.size()) {
    size_t longest = 0;
    size_t most = std::min(dictionary_.longest_reading, reading.size() - at);
    for (size_t n = most; n > 0; --n) {
      if (dictionary_.entries.contains(std::u32string(reading.substr(at, n)))) {
        longest = n;
        break;
      }
    }
    if (longest == 0) {
      ++at;
      continue;
    }
    if (loose < at) out.push_back(clause_of(reading.substr(loose, at - loose)));
    out.push_back(clause_of(reading.substr(at, longest)));
    at += longest;
    loose = at;
  }
  if (loose < reading.size()) out.push_back(clause_of(reading.substr(loose)));
}

std::vector<Clause> TableConverter::convert(const std::string& reading,
                                            const std::vector<size_t>& fixed_ends,
                                            Segmentation segmentation) {
  std::u32string kana = utf8_to_u32(reading);
  std::vector<Clause> clauses;
  size_t start = 0;
  for (size_t end : fixed_ends) {
    // Ends past the reading are clamped and ends that do not advance are skipped: 2, 2, 9 over
    // five characters give [0, 2) and [2, 5), with nothing left to split.
    end = std::min(end, kana.size());
    if (end <= start) continue;
    clauses.push_back(clause_of(std::u32string_view(kana).substr(start, end - start)));
    start = end;
  }
  if (start < kana.size()) {
    std::u32string_view rest = std::u32string_view(kana).substr(start);
    if (segmentation == Segmentation::kSingleClause) {
      clauses.push_back(clause_of(rest));
    } else {
      split(rest, clauses);
    }
  }
  return clauses;
}

std::vector<ClauseEvidence> TableConverter::evidence(const std::vector<Clause>& clauses,
                                                     const std::vector<size_t>& chosen) {
  std::vector<ClauseEvidence> out;
  for (size_t i = 0; i < clauses.size(); ++i) {
    const size_t pick = i < chosen.size() ? chosen[i] : 0;
    ClauseEvidence e;
    e.text = clauses[i].candidates[pick];
    auto it = dictionary_.entries.find(utf8_to_u32(clauses[i].reading));
    // The text must also be the table's own first candidate, since the clause's list may begin
    // with something else. An entry A, B, C committed as A gets margin 0 and alternatives B, C;
    // other clauses keep the default margin.
    if (pick == 0 && it != dictionary_.entries.end() && it->second.size() > 1 &&
        it->second.front() == e.text) {
      e.margin = 0.0;
      for (size_t k = 1; k < it->second.size() && e.alternatives.size() < kMaxAlternatives; ++k)
        e.alternatives.push_back(it->second[k]);
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace rozu::host
