// Writing a file the host keeps (the learning file, a run's review) as a whole.
#pragma once

#include <string>

namespace rozu::host {

// Writes `text` as the whole contents of `path`, creating its folder when missing. A regular file
// (or a new one) is replaced at once through a temporary file beside it, a link being followed to
// the file it names; anything else (a device such as /dev/null, a pipe) is written in place and
// never replaced. False when it cannot be written.
bool write_whole_file(const std::string& path, const std::string& text);

}  // namespace rozu::host
