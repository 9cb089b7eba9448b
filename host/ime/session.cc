/*
 * Turns each key into a change of the context and a KeyResult: the key's class and the current
 * state select a command, and the command edits the composer while composing or the clauses while
 * converting. The composer keeps the whole reading through a conversion, so resizing a clause,
 * transliterating or returning to composing all start again from it. The clauses and the vector of
 * chosen candidate indices run in parallel and must change together. Both kinds of commit move the
 * context into take_back_ and leave an empty one behind.
 */
#include "host/ime/session.h"

#include <algorithm>
#include <utility>

#include "host/ime/guide.h"
#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host {
namespace {

// Judged on the raw key byte, not on the character the composer makes of it. The parameter has to
// be unsigned: as a signed char, 0xA1 and 0xA4 would be negative and never match.
bool is_stop_key(uint8_t byte) {
  return byte == ',' || byte == '.' || byte == 0xA1 || byte == 0xA4;
}

}  // namespace

KeyResult Session::handle_key(uint16_t key, uint8_t shift) {
  KeyResult result;
  KeyClass key_class = classify_key(key, shift);
  auto byte = static_cast<uint8_t>(key);
  // In automatic mode a blank typed after a stop character belongs to the clause that character
  // has just converted: it keeps the candidate, as the stop character left it.
  const bool after_stop = std::exchange(context_.stop_converted, false);
  if (after_stop && key_class == KeyClass::kSpace) return result;
  switch (command_for(context_.state, key_class)) {
    case Command::kNothing:
      break;
    case Command::kPassBack:
      result.status = kStatusPassed;
      result.passed_key = passed_back_code(key);
      break;
    case Command::kInsert:
      insert(byte, result);
      break;
    case Command::kTakeBack:
      take_back(key, result);
      break;
    case Command::kConvert:
      convert();
      break;
    case Command::kCommitKana:
      commit_kana(result);
      break;
    case Command::kBackspace:
      backspace();
      break;
    case Command::kCancel:
      cancel();
      break;
    case Command::kTransliterate:
      transliterate(key_class);
      break;
    case Command::kNextCandidate:
      next_candidate();
      break;
    case Command::kPreviousCandidate:
      previous_candidate();
      break;
    case Command::kFocusLeft:
      move_focus(-1);
      break;
    case Command::kFocusRight:
      move_focus(1);
      break;
    case Command::kShrink:
      shrink();
      break;
    case Command::kGrow:
      grow();
      break;
    case Command::kCommitAll:
      commit_all(result);
      break;
    case Command::kBackToComposing:
      back_to_composing();
      break;
    case Command::kCommitAndInsert:
      commit_and_insert(byte, result);
      break;
  }
  // list_shown goes off and on as the focus moves or a clause is resized, while list_seen stays
  // set until the conversion is replaced or dropped, so reopening the list is not reported as a
  // first appearance.
  if (context_.list_shown && !context_.list_seen) {
    context_.list_seen = true;
    result.list_appeared = true;
  }
  return result;
}

InputMode Session::input_mode() const {
  return settings_.input_mode == 2 ? InputMode::kKana : InputMode::kRomaji;
}

// Mode 1 alone asks for a single clause; mode 2, which converts at stop characters, still gets
// several.
Segmentation Session::segmentation() const {
  return settings_.conversion_mode == 1 ? Segmentation::kSingleClause : Segmentation::kMultiClause;
}

// Needs an index in range for every clause, which limit and fix_candidates preserve by cutting
// lists only where the choice is then reset or clamped.
std::u32string Session::chosen_text() const {
  std::u32string text;
  for (size_t i = 0; i < context_.clauses.size(); ++i) {
    text += utf8_to_u32(context_.clauses[i].candidates[context_.chosen[i]]);
  }
  return text;
}

// Spans are resized rather than rebuilt so that their strings keep their storage. The converted
// text is appended, so each reused string must be cleared first.
void Session::composition(std::vector<Span>& spans) const {
  switch (context_.state) {
    case SessionState::kEmpty:
      spans.clear();
      break;
    case SessionState::kComposing:
      spans.resize(1);
      context_.composer.preedit(spans[0].text);
      spans[0].attr = kAttrComposing;
      break;
    case SessionState::kConverting:
      spans.resize(context_.clauses.size());
      for (size_t i = 0; i < context_.clauses.size(); ++i) {
        spans[i].text.clear();
        append_utf8_to_u32(context_.clauses[i].candidates[context_.chosen[i]], spans[i].text);
        spans[i].attr = i == context_.focus ? kAttrFocus : kAttrClause;
      }
      break;
  }
}

// A maximum of 0 means no limit. The chosen index is not touched here, so callers must reset or
// clamp it afterwards.
void Session::limit(Clause& clause) const {
  if (settings_.max_candidates > 0 && clause.candidates.size() > settings_.max_candidates) {
    clause.candidates.resize(settings_.max_candidates);
  }
}

// Fills in the clause's full candidate list the first time it is needed, then applies the limit.
// The maximum can be changed between keys, so the choice is clamped too: with index 7 and a new
// maximum of 5, it becomes 4. The clause must have at least one candidate.
void Session::fix_candidates(size_t index) {
  Clause& clause = context_.clauses[index];
  if (!clause.complete) {
    converter_.complete(context_.clauses, index, segmentation());
    clause.complete = true;
  }
  limit(clause);
  context_.chosen[index] = std::min(context_.chosen[index], clause.candidates.size() - 1);
}

void Session::start_conversion() {
  context_.composer.finish();
  std::string reading = u32_to_utf8(context_.composer.reading());
  context_.clauses = converter_.convert(reading, {}, segmentation());
  for (Clause& clause : context_.clauses) limit(clause);
  context_.chosen.assign(context_.clauses.size(), 0);
  context_.focus = 0;
  // The conversion itself counts as the first press, so the next request for a candidate is the
  // second and opens the list.
  context_.presses = 1;
  context_.list_shown = false;
  context_.list_seen = false;
  // With no clauses the state must not be kConverting, since the commands of that state index the
  // focused clause.
  context_.state = context_.clauses.empty() ? SessionState::kEmpty : SessionState::kConverting;
}

// --- Commands

void Session::insert(uint8_t byte, KeyResult&) {
  context_.composer.insert(byte, input_mode());
  context_.state = SessionState::kComposing;
  if (settings_.conversion_mode == 2 && is_stop_key(byte)) {
    start_conversion();
    // Set only when clauses came out, so that the next key, if it is a blank, is swallowed;
    // handle_key clears it on any key.
    context_.stop_converted = context_.state == SessionState::kConverting;
  }
}

// Only the latest commit can be taken back, and only once: with nothing saved the key is passed
// back to the program.
void Session::take_back(uint16_t key, KeyResult& result) {
  if (!take_back_) {
    result.status = kStatusPassed;
    result.passed_key = passed_back_code(key);
    return;
  }
  context_ = *take_back_;
  take_back_.reset();
  converter_.take_back();
  // A kana commit was saved while still composing, so it comes back converted. A commit of clauses
  // comes back with its clauses and choices as they were.
  if (context_.state == SessionState::kComposing) start_conversion();
  context_.list_shown = false;
  result.status = kStatusTakenBack;
}

void Session::convert() { start_conversion(); }

// Commits the composer's text unconverted, handing it to the converter as one clause with a single
// candidate. The evidence is asked for before the converter is told of the commit.
void Session::commit_kana(KeyResult& result) {
  context_.composer.finish();
  result.status = kStatusCommitted;
  result.commit = context_.composer.preedit();
  Clause kana;
  kana.reading = u32_to_utf8(context_.composer.reading());
  kana.candidates = {u32_to_utf8(result.commit)};
  if (reviewing_) result.evidence = converter_.evidence({kana}, {0});
  converter_.commit({kana}, {0});
  take_back_ = std::move(context_);
  context_ = {};
}

void Session::backspace() {
  context_.composer.backspace();
  // Deleting the last character must also reset the state, or an empty composition would still
  // count as composing.
  if (context_.composer.empty()) context_ = {};
}

void Session::cancel() { context_ = {}; }

void Session::transliterate(KeyClass key) {
  context_.composer.finish();
  std::u32string kana = context_.composer.reading();
  std::u32string keys = context_.composer.keys();
  std::u32string forms[] = {to_hiragana(kana), to_katakana(kana), to_halfwidth_katakana(kana),
                            to_fullwidth_ascii(to_halfwidth_ascii(keys)), to_halfwidth_ascii(keys)};
  // The key's distance from kF6 indexes forms, so the key classes must follow the order of that
  // array: two past kF6 gives index 2, half-width katakana.
  auto first = static_cast<size_t>(static_cast<int>(key) - static_cast<int>(KeyClass::kF6));
  Clause clause;
  clause.reading = u32_to_utf8(kana);
  // The requested form goes in first so that choice 0 selects it; the other forms follow as
  // alternatives.
  add_candidate(clause.candidates, u32_to_utf8(forms[first]));
  for (const std::u32string& form : forms) add_candidate(clause.candidates, u32_to_utf8(form));
  // Marked complete so that fix_candidates does not ask the converter to extend this list.
  clause.complete = true;
  context_.clauses = {clause};
  context_.chosen = {0};
  context_.focus = 0;
  context_.presses = 1;
  context_.list_shown = false;
  context_.list_seen = false;
  context_.state = SessionState::kConverting;
}

// The list is completed before the index advances; otherwise the choice would wrap round within
// the shorter list from the first conversion.
void Session::next_candidate() {
  size_t f = context_.focus;
  fix_candidates(f);
  context_.chosen[f] = (context_.chosen[f] + 1) % context_.clauses[f].candidates.size();
  if (++context_.presses >= 2) context_.list_shown = true;
}

void Session::previous_candidate() {
  size_t f = context_.focus;
  fix_candidates(f);
  size_t n = context_.clauses[f].candidates.size();
  // Adding n first keeps the unsigned index from going below zero: with 5 candidates, 0 becomes (0
  // + 5 - 1) % 5 = 4.
  context_.chosen[f] = (context_.chosen[f] + n - 1) % n;
}

// Computed in signed arithmetic so that a step left of the first clause is seen as negative. At
// either end nothing changes, and an open list stays open.
void Session::move_focus(int delta) {
  long next = static_cast<long>(context_.focus) + delta;
  if (next < 0 || next >= static_cast<long>(context_.clauses.size())) return;
  context_.focus = static_cast<size_t>(next);
  context_.presses = 1;
  context_.list_shown = false;
}

// Reconverts the whole reading with the clause ends fixed up to and including the focused one,
// counted in characters from the start. With readings of 3 and 4 characters and the second shrunk
// to 3, the ends are 3 and 6. Choices before the focus are carried over; those from the focus on
// return to the first candidate.
void Session::resize(size_t new_length) {
  std::vector<size_t> ends;
  size_t end = 0;
  for (size_t i = 0; i < context_.focus; ++i) {
    end += utf8_to_u32(context_.clauses[i].reading).size();
    ends.push_back(end);
  }
  ends.push_back(end + new_length);
  // Kept as texts, not indices, because the new conversion may order its candidates differently.
  std::vector<std::string> kept;
  for (size_t i = 0; i < context_.focus; ++i) {
    kept.push_back(context_.clauses[i].candidates[context_.chosen[i]]);
  }
  std::string reading = u32_to_utf8(context_.composer.reading());
  context_.clauses = converter_.convert(reading, ends, segmentation());
  for (Clause& clause : context_.clauses) limit(clause);
  context_.chosen.assign(context_.clauses.size(), 0);
  for (size_t i = 0; i < kept.size() && i < context_.clauses.size(); ++i) {
    std::vector<std::string>& candidates = context_.clauses[i].candidates;
    auto it = std::find(candidates.begin(), candidates.end(), kept[i]);
    // The kept text may have come from a completed list, so the new list is completed before
    // giving up on it. The search must be repeated because completing can invalidate the iterator.
    // If the text is still not found, the first candidate stands.
    if (it == candidates.end() && !context_.clauses[i].complete) {
      fix_candidates(i);
      it = std::find(candidates.begin(), candidates.end(), kept[i]);
    }
    if (it != candidates.end()) context_.chosen[i] = static_cast<size_t>(it - candidates.begin());
  }
  context_.focus = std::min(context_.focus, context_.clauses.size() - 1);
  context_.presses = 1;
  context_.list_shown = false;
}

// A clause keeps at least one character.
void Session::shrink() {
  size_t length = utf8_to_u32(context_.clauses[context_.focus].reading).size();
  if (length > 1) resize(length - 1);
}

// The extra character comes from the clauses to the right, so the last clause cannot grow.
void Session::grow() {
  size_t length = utf8_to_u32(context_.clauses[context_.focus].reading).size();
  size_t after = 0;
  for (size_t i = context_.focus + 1; i < context_.clauses.size(); ++i) {
    after += utf8_to_u32(context_.clauses[i].reading).size();
  }
  if (after > 0) resize(length + 1);
}

void Session::commit_all(KeyResult& result) {
  result.status = kStatusCommitted;
  result.commit = chosen_text();
  // Only a choice the user made is learnt: a clause committed as its first candidate already
  // comes out that way, and learning it would pin what the engine chose in one context (し as
  // 誌 after 青年) onto every other.
  if (settings_.learning == 1) {
    for (size_t i = 0; i < context_.clauses.size(); ++i) {
      if (context_.chosen[i] == 0) continue;
      converter_.learn(context_.clauses[i].reading,
                       context_.clauses[i].candidates[context_.chosen[i]]);
    }
  }
  if (reviewing_) result.evidence = converter_.evidence(context_.clauses, context_.chosen);
  converter_.commit(context_.clauses, context_.chosen);
  // The saved context keeps the converting state, which tells take_back to restore it without
  // converting again.
  take_back_ = std::move(context_);
  context_ = {};
}

// Drops the conversion only; the composer still holds the reading, so typing can go on from there.
void Session::back_to_composing() {
  context_.clauses.clear();
  context_.chosen.clear();
  context_.focus = 0;
  context_.presses = 0;
  context_.list_shown = false;
  context_.list_seen = false;
  context_.state = SessionState::kComposing;
}

// With the list open, digits 1 to 9 pick from the page holding the current choice. If pages start
// at 0, 4 and 9 and the choice is 5, key 2 picks 4 + 1 = 5, while key 6 gives 9, past the page's
// end, and is swallowed without effect.
void Session::commit_and_insert(uint8_t byte, KeyResult& result) {
  if (context_.list_shown && byte >= '1' && byte <= '9') {
    size_t f = context_.focus;
    const std::vector<std::string>& candidates = context_.clauses[f].candidates;
    std::vector<size_t> pages = candidate_pages(candidates);
    size_t page = 0;
    while (page + 1 < pages.size() && pages[page + 1] <= context_.chosen[f]) ++page;
    size_t end = page + 1 < pages.size() ? pages[page + 1] : candidates.size();
    size_t pick = pages[page] + static_cast<size_t>(byte - '1');
    if (pick < end) {
      context_.chosen[f] = pick;
      context_.list_shown = false;
      context_.presses = 1;
    }
    return;
  }
  // The commit must come first, as it empties the context that the new character then starts. The
  // result keeps the committed text even if that character begins a conversion of its own.
  commit_all(result);
  insert(byte, result);
}

}  // namespace rozu::host
