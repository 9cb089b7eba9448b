/*
 * Renders the machine's text memory as UTF-8 lines and writes them to a file. The text is complete
 * before the file is opened, and the file is opened in binary mode so that line feeds stay as they
 * are.
 */
#include "host/script/screen_dump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/machine/layout.h"
#include "host/machine/machine.h"
#include "host/machine/text_cells.h"

namespace rozu::host {

std::string screen_dump(const Machine& machine) {
  int rows = std::clamp(machine.display().lines, 1, layout::kMaxTextRows);
  uint16_t segment = machine.text_chars_segment();
  std::string out;
  for (int row = 0; row < rows; ++row) {
    std::string line;
    for (int column = 0; column < layout::kTextColumns; ++column) {
      // Cells are 16-bit words stored row after row, hence the factor 2.
      auto offset = static_cast<uint16_t>((row * layout::kTextColumns + column) * 2);
      CellGlyph glyph = decode_cell(machine.memory().word(segment, offset));
      if (glyph.kind != CellGlyph::Kind::kWideRight) line += glyph.text;
    }
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

bool write_screen_dump(const Machine& machine, const std::string& path, std::string* why) {
  std::string text = screen_dump(machine);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int saved = errno;
  // fclose stands first so that it runs even after a short write; an error while flushing counts
  // as a failure too.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) *why = std::strerror(saved != 0 ? saved : errno);
  return ok;
}

}  // namespace rozu::host
