/*
 * Loads a tab-separated table into memory, or refuses the file with a reason. The path is checked
 * before it is opened, then the lines are read one by one and merged into the map by reading. One
 * line of bad UTF-8 refuses the whole file, while a line without a usable reading is merely passed
 * over. `why` may be null in each case.
 */
#include "host/conversion/table_dictionary.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "host/text/utf8.h"

namespace rozu::host {

std::optional<TableDictionary> load_table_dictionary(const std::string& path, std::string* why) {
  auto refuse = [&](int error) {
    if (why != nullptr) *why = "cannot read the dictionary " + path + ": " + std::strerror(error);
    return std::nullopt;
  };
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return refuse(errno);
  // A directory may open as a stream and fail only when read, so it is refused beforehand.
  if (S_ISDIR(info.st_mode)) return refuse(EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(errno != 0 ? errno : EACCES);
  TableDictionary dict;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comments are skipped before the UTF-8 check, so their bytes do not matter.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (!valid_utf8(line)) {
      if (why != nullptr) *why = path + ":" + std::to_string(number) + ": not UTF-8";
      return std::nullopt;
    }
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::u32string reading = utf8_to_u32(line.substr(0, tab));
    // The entry is made even if no candidate follows; the count at the end leaves such readings
    // out.
    std::vector<std::string>& candidates = dict.entries[reading];
    dict.longest_reading = std::max(dict.longest_reading, reading.size());
    // The bound includes line.size(), so a trailing tab yields one empty candidate, which is
    // dropped.
    for (size_t at = tab + 1; at <= line.size();) {
      size_t end = line.find('\t', at);
      if (end == std::string::npos) end = line.size();
      std::string candidate = line.substr(at, end - at);
      bool known = false;
      for (const std::string& c : candidates) known = known || c == candidate;
      if (!candidate.empty() && !known) candidates.push_back(candidate);
      at = end + 1;
    }
  }
  // Reaching the end of the file does not set badbit; a read error does, and a partly read table
  // is not returned.
  if (in.bad()) return refuse(EIO);
  // A file without one reading and candidate (another kind of file given by mistake) would leave
  // every reading unconverted.
  size_t usable = 0;
  for (const auto& [reading, candidates] : dict.entries) usable += candidates.empty() ? 0 : 1;
  if (usable == 0) {
    if (why != nullptr) {
      *why = "the dictionary " + path + " holds no entry (lines reading<TAB>candidate...)";
    }
    return std::nullopt;
  }
  return dict;
}

}  // namespace rozu::host
