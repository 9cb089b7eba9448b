/*
 * Turns a reading into clauses in two stages. convert() takes the single best path and gives each
 * clause its first candidate, so it stays cheap; complete() later fills the list of one clause by
 * decoding the whole reading again with the clause's borders fixed. Offsets passed to decode()
 * count characters, not bytes.
 */
#include "host/ime/clause_converter.h"

#include <algorithm>

#include "host/ime/text.h"

namespace rozu::host {
namespace {

constexpr int kNbest = 10;

size_t char_length(const std::string& utf8) {
  // Counts the bytes that do not continue a character: a kana of three bytes counts once.
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<Clause> ClauseConverter::convert(const std::string& reading,
                                             const std::vector<size_t>& fixed_ends,
                                             Segmentation segmentation) {
  std::vector<int> constraint(fixed_ends.begin(), fixed_ends.end());
  size_t total = char_length(reading);
  // Closes what the fixed clauses leave over as one clause: 5 characters with a fixed end at 2
  // give the constraint 2, 5. An end already at the total is not added twice.
  if (segmentation == Segmentation::kSingleClause &&
      (constraint.empty() || static_cast<size_t>(constraint.back()) < total)) {
    constraint.push_back(static_cast<int>(total));
  }
  std::vector<Clause> clauses;
  std::vector<decoder::Path> paths = decode(reading, 1, constraint);
  if (!paths.empty()) {
    for (const decoder::Segment& segment : paths.front()) {
      Clause clause;
      clause.reading = segment.input;
      add_candidate(clause.candidates, segment.output);
      // The katakana test below reads front(), so no clause may be left without a candidate.
      if (clause.candidates.empty()) clause.candidates.push_back(clause.reading);
      clauses.push_back(std::move(clause));
    }
  }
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
      std::vector<std::string> words = dictionary_words(only.reading);
      auto word =
          std::find_if(words.begin(), words.end(), [](const std::string& w) { return !w.empty(); });
      if (word != words.end()) {
        std::string first = *word;
        // Erased before it is inserted, so that a word already listed moves to the front instead
        // of appearing twice.
        std::erase(only.candidates, first);
        only.candidates.insert(only.candidates.begin(), first);
      }
    }
  }
  return clauses;
}

void ClauseConverter::complete(std::vector<Clause>& clauses, size_t index) {
  std::string reading;
  std::vector<int> constraint;
  size_t start = 0;
  size_t end = 0;
  // Needs index < clauses.size(). The later clauses add to the reading as context but set no
  // constraint: lengths 2, 3, 2 with index 1 give start 2, end 5 and the constraint 2, 5.
  for (size_t i = 0; i < clauses.size(); ++i) {
    reading += clauses[i].reading;
    size_t length = char_length(clauses[i].reading);
    if (i < index) start += length;
    if (i <= index) {
      end += length;
      constraint.push_back(static_cast<int>(end));
    }
  }
  Clause& clause = clauses[index];
  for (const decoder::Path& path : decode(reading, kNbest, constraint)) {
    size_t at = 0;
    for (const decoder::Segment& segment : path) {
      if (at > start) break;
      size_t length = char_length(segment.input);
      // Only a segment that covers exactly this clause offers a text for it.
      if (at == start && at + length == end) add_candidate(clause.candidates, segment.output);
      at += length;
    }
  }
  for (const std::string& word : dictionary_words(clause.reading))
    add_candidate(clause.candidates, word);
  add_kana_forms(clause.reading, clause.candidates);
  clause.complete = true;
}

}  // namespace rozu::host
