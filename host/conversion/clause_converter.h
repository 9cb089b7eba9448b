// What the system converters share: clauses from a decoder's first path, and a clause's
// candidate list from the decoder's n-best paths within the clause, then the SKK dictionary,
// then the kana forms. An engine supplies the decoder and the dictionary.
//
// It also keeps the document: the words committed so far in this run. Each conversion is
// decoded after the last two of them, and ends a sentence only where its reading ends with a
// sentence-final mark.
#pragma once

#include <string>
#include <vector>

#include "host/conversion/converter.h"
#include "host/decoder/decoder.h"

namespace rozu::host {

// What stands before a reading as the decoder is asked for it.
struct DocumentContext {
  // The words since the sentence start, at most the last two, the last one last (empty: the
  // reading begins a sentence).
  std::vector<decoder::Segment> words;
  // Whether the reading ends a sentence (it does when the document is not read).
  bool ends_sentence = true;
  // The text committed before the reading in this run, at most kTextBefore characters, across
  // sentence ends; kept only for an engine that asks for it (set_keeps_text).
  std::string text_before;
};

// The characters of committed text a conversion is told at most.
inline constexpr size_t kTextBefore = 64;

// How much of the document a conversion reads.
enum class DocumentReading {
  kDocument,      // the words committed before, and a sentence end only at a final mark
  kSentenceEnds,  // a sentence end only at a final mark, no words before
  kSentences,     // every conversion a sentence of its own, as libkkc's decoder decodes it
};

class ClauseConverter : public Converter {
 public:
  std::vector<Clause> convert(const std::string& reading, const std::vector<size_t>& fixed_ends,
                              Segmentation segmentation) final;
  void complete(std::vector<Clause>& clauses, size_t index, Segmentation segmentation) final;
  void commit(const std::vector<Clause>& clauses, const std::vector<size_t>& chosen) final;
  void take_back() final;
  std::vector<ClauseEvidence> evidence(const std::vector<Clause>& clauses,
                                       const std::vector<size_t>& chosen) final;

  // kDocument by default. A change drops what was kept of the document.
  void set_document_reading(DocumentReading reading);
  // Whether contexts carry the text committed before (off by default: nothing reads it).
  void set_keeps_text(bool keeps) { keeps_text_ = keeps; }
  // What stands before `reading` when it is converted next, as a conversion would read it.
  DocumentContext document_context(const std::string& reading) const {
    return context_for(reading, {});
  }
  // The `nbest` best paths for `reading` as its conversion would decode it next.
  std::vector<decoder::Path> best_paths(const std::string& reading, int nbest) {
    return decode(reading, nbest, {}, context_for(reading, {}));
  }

 protected:
  // The `nbest` best paths for `reading` after `context`, best first; `constraint` lists the end
  // offsets, in characters, of the leading clauses kept as they are.
  virtual std::vector<decoder::Path> decode(const std::string& reading, int nbest,
                                            const std::vector<int>& constraint,
                                            const DocumentContext& context) = 0;
  // The dictionary's words for `reading`, in its order (may repeat or be empty).
  virtual std::vector<std::string> dictionary_words(const std::string& reading) = 0;
  // The words of a commit to the document, as the engine may keep them.
  virtual void committed(const decoder::Path& words) { (void)words; }
  // What a commit is, for the evidence on it: its reading, the context it was converted in, its
  // clauses' readings and texts, and its words (whose outputs spell the texts).
  struct CommittedText {
    std::string reading;
    DocumentContext context;
    std::vector<std::string> readings;
    std::vector<std::string> texts;
    decoder::Path words;
  };
  // The evidence on `commit` (see Converter::evidence); none by default.
  virtual std::vector<ClauseEvidence> gather_evidence(const CommittedText& commit) {
    (void)commit;
    return {};
  }

 private:
  // One commit: its words as the decoder knows them, and whether it ended a sentence.
  struct Commit {
    std::vector<decoder::Segment> words;
    bool ends_sentence = false;
  };
  // A candidate joined from several words of a path, so that its commit gives the words back.
  struct Joined {
    std::string reading;
    std::string output;
    decoder::Path words;
  };

  // The context of `reading` when the words `before` of the same conversion precede it.
  DocumentContext context_for(const std::string& reading, const decoder::Path& before) const;
  void remember_joined(const std::string& reading, decoder::Path words);
  // The words of clauses[i] committed as candidate chosen[i]: those of the path its candidate
  // was joined from, else the candidate as one word.
  decoder::Path committed_words(const std::vector<Clause>& clauses,
                                const std::vector<size_t>& chosen) const;

  DocumentReading document_reading_ = DocumentReading::kDocument;
  bool keeps_text_ = false;
  std::vector<Commit> commits_;
  std::vector<Joined> joined_;  // of the current conversion
};

}  // namespace rozu::host
