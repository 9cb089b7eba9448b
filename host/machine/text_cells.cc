// Placeholder until the cell decoder lands: ASCII only.
#include "host/machine/text_cells.h"

namespace rozu::host {

CellGlyph decode_cell(uint16_t word) {
  CellGlyph g;
  uint8_t b = static_cast<uint8_t>(word);
  g.text = std::string(1, (word >> 8) == 0 && b >= 0x20 && b < 0x7F ? static_cast<char>(b) : ' ');
  return g;
}

std::string jis_to_utf8(uint16_t) { return ""; }
std::string sjis_to_utf8(const std::string& sjis) { return sjis; }

}  // namespace rozu::host
