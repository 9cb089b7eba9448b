// The table dictionary of --dict=FILE: lines `reading<TAB>candidate<TAB>...`, UTF-8, readings in
// hiragana. Later lines of the same reading add their candidates after the earlier ones.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rozu::host {

struct TableDictionary {
  std::map<std::u32string, std::vector<std::string>> entries;  // reading -> candidates
  size_t longest_reading = 0;                                  // in characters
};

// Reads FILE; null with the reason in *why when it cannot be read, is not UTF-8, or holds no
// reading with a candidate. Empty lines, lines beginning with '#' or ';' and lines without a
// reading before a tab are skipped.
std::optional<TableDictionary> load_table_dictionary(const std::string& path, std::string* why);

}  // namespace rozu::host
