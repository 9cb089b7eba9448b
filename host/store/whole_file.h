// Writing a file the host keeps (the learning file, a run's review, an index cache) as a whole,
// so that a reader finds either the old contents or the new, never a part.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rozu::host::store {

// What becomes of a name that holds something other than a regular file (a device such as
// /dev/null, a FIFO, or a link to one of them).
enum class OtherFiles {
  kWrittenInPlace,  // it is opened and written (a review sent to /dev/stdout, say)
  kReplaced,        // the name itself is replaced by a regular file (a cache, which is ours)
};

// Writes `bytes` as the whole contents of `path`, creating its folder and their parents when
// missing. A regular file (or a new one) is written under a temporary name in its folder (see
// temporary_name), flushed to the disk, renamed over the old one and the folder flushed too; a
// link is followed to the file it names, so that the link stays a link. A write cut short or
// interrupted by a signal goes on where it stopped. On failure the temporary file is removed and
// the old contents stay. False when it cannot be written.
bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes,
                      OtherFiles others = OtherFiles::kWrittenInPlace);
bool write_whole_file(const std::string& path, std::string_view text,
                      OtherFiles others = OtherFiles::kWrittenInPlace);

// The temporary name under which this process writes `target`: "<target>.tmp.<process id>".
std::string temporary_name(const std::string& target);

// Removes the temporary files that processes which no longer run left in `folder` while writing a
// file whose name ends in `suffix` (a run killed while it wrote a cache, say): regular files named
// "<name><suffix>.tmp.<process id>" with a non-empty name, whose process is gone. A file of a
// process that still runs, or of one this process may not signal, is left alone. The number of
// files removed.
int remove_abandoned_temporaries(const std::string& folder, std::string_view suffix);

}  // namespace rozu::host::store
