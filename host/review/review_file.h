// The review file of --review=FILE: the doubtful conversions of a run in output order, one a line,
// in the form compilers give their diagnostics, so that editors jump to them:
//
//   memo.$$$:12:5: 公演 (公園, 好演): the models disagree
//
// the output file's name (relative to the current folder when it lies inside it), the line and
// column (characters, from 1) of the committed text in the output file as written, the text, up to
// three alternatives and the reason, in the output file's encoding.
#pragma once

#include <string>
#include <vector>

#include "host/review/review_log.h"

namespace rozu::host {

// What became of the review file.
struct ReviewOutcome {
  size_t doubts = 0;
  std::string message;  // for standard error (without "rozu: "); empty when there is nothing to say
  bool failed = false;  // the review was asked for and not written
};

// Writes the review of `log` to `path` (atomically: a temporary file renamed over it), or, when
// nothing is doubtful, removes an old file of that name. A run that never opened its output file
// leaves `path` alone. A review that would replace one of `keep` (the run's input and output) is
// not written.
ReviewOutcome write_review(const ReviewLog& log, const std::string& path,
                           const std::vector<std::string>& keep);

}  // namespace rozu::host
