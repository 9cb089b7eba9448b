/*
 * Turns the character and attribute planes into terminal cells and finds out which of them
 * changed. ScreenModel::update renders each row afresh with render_row, compares it with the cells
 * kept from the last call and lists the indexes of those that differ. The kept cells are both the
 * picture to draw and the base of the next comparison.
 */
#include "host/terminal/screen_model.h"

namespace rozu::host {

namespace {

constexpr uint8_t kShown = 0x01;
constexpr uint8_t kBlink = 0x02;
constexpr uint8_t kReverse = 0x04;
constexpr uint8_t kUnderline = 0x08;

// Uses the low byte only, with the colour in its top three bits: 0x45 is colour 2 (red), reverse
// and shown. The text stays a blank until render_row sets it.
ScreenCell styled(uint16_t attr_word) {
  auto attr = static_cast<uint8_t>(attr_word);
  ScreenCell cell;
  cell.colour = static_cast<uint8_t>(attr >> 5);
  cell.blink = (attr & kBlink) != 0;
  cell.reverse = (attr & kReverse) != 0;
  cell.underline = (attr & kUnderline) != 0;
  return cell;
}

bool shown(uint16_t attr_word) { return (attr_word & kShown) != 0; }

// Full-width characters that are a horizontal line through the middle of their two columns, which
// terminals draw in one: ― — ─ ━.
bool is_horizontal_line(const std::string& text) {
  return text == "\u2015" || text == "\u2014" || text == "\u2500" || text == "\u2501";
}

}  // namespace

std::vector<ScreenCell> render_row(const uint16_t* chars, const uint16_t* attrs,
                                   CellDecoder decode) {
  std::vector<ScreenCell> row(layout::kTextColumns);
  for (int c = 0; c < layout::kTextColumns; ++c) {
    ScreenCell& cell = row[static_cast<size_t>(c)];
    cell = styled(attrs[c]);
    CellGlyph glyph = decode(chars[c]);
    if (glyph.kind == CellGlyph::Kind::kWideLeft) {
      bool paired =
          c + 1 < layout::kTextColumns && decode(chars[c + 1]).kind == CellGlyph::Kind::kWideRight;
      if (!paired || glyph.text.empty()) {
        cell.text = " ";
        continue;
      }
      // Both halves take the left half's look.
      ScreenCell& right = row[static_cast<size_t>(c + 1)];
      right = cell;
      if (!shown(attrs[c])) {
        // Resets the look as well as the text, so that changing the colour of a hidden character
        // changes no cell.
        cell = right = ScreenCell{};
      } else if (glyph.narrow) {
        // A horizontal line spans both columns, as the full-width character does; any other
        // character is followed by a blank.
        cell.text = glyph.text;
        right.text = is_horizontal_line(glyph.text) ? glyph.text : " ";
      } else {
        cell.text = glyph.text;
        cell.wide = true;
        right.text.clear();
      }
      // Skips the right half, which the next pass would otherwise take for a lone half and
      // overwrite with a blank.
      ++c;
      continue;
    }
    if (glyph.kind == CellGlyph::Kind::kWideRight || glyph.text.empty()) {
      cell.text = " ";
    } else {
      cell.text = glyph.text;
    }
    if (!shown(attrs[c])) cell = ScreenCell{};
  }
  return row;
}

void ScreenModel::update(const uint16_t* chars, const uint16_t* attrs, int rows) {
  changed_.clear();
  // invalidate empties cells_, so the size differs here even when the row count is the same.
  bool all = rows != rows_ || cells_.size() != static_cast<size_t>(rows * layout::kTextColumns);
  if (all) {
    rows_ = rows;
    cells_.assign(static_cast<size_t>(rows * layout::kTextColumns), ScreenCell{});
  }
  for (int r = 0; r < rows; ++r) {
    std::vector<ScreenCell> row =
        render_row(chars + r * layout::kTextColumns, attrs + r * layout::kTextColumns, decode_);
    for (int c = 0; c < layout::kTextColumns; ++c) {
      int at = r * layout::kTextColumns + c;
      ScreenCell& old = cells_[static_cast<size_t>(at)];
      ScreenCell& now = row[static_cast<size_t>(c)];
      // `all` is needed besides the comparison: after a reset, a cell that is a plain blank equals
      // the fresh one, yet the terminal may show something else there.
      if (all || !(old == now)) {
        // The row is local and this cell is not read again, so its text can be moved out.
        old = std::move(now);
        changed_.push_back(at);
      }
    }
  }
}

}  // namespace rozu::host
