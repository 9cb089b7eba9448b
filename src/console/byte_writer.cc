#include "src/console/byte_writer.h"

#include <cstdio>

#include "src/console/bios.h"
#include "src/console/text_screen.h"

namespace rozu {

namespace {

constexpr int kPrintBufferSize = 512;

struct WriterShared {
  int tab_width = 8;
  char print_buffer[kPrintBufferSize] = {};
};

WriterShared shared;

// The cursor moves to the left of the next row, or the area scrolls on its last row.
void next_row(WriterState& state, const WriterRules& rules) {
  state.column = state.left;
  if (state.row < state.bottom) {
    ++state.row;
  } else {
    rules.scroll();
  }
}

void write_full_width(WriterState& state, const WriterRules& rules, uint8_t trail) {
  if (state.wrap_pending) {
    rules.scroll();
  }
  if (state.column >= state.right) {
    next_row(state, rules);
  }
  uint16_t jis = sjis_to_jis(static_cast<uint16_t>((state.lead_byte << 8) | trail));
  uint16_t left = jis_left_cell(jis);
  uint16_t right = static_cast<uint16_t>(left | (rules.window_right_cell ? 0x8000 : 0x0080));
  put_cell(state.column, state.row, left);
  // Only a window one column wide has no room for the right half; it is dropped there.
  if (state.column + 1 <= state.right) {
    put_cell(state.column + 1, state.row, right);
  }
  state.column += 2;
  state.lead_byte = 0;
}

}  // namespace

int tab_width() { return shared.tab_width; }
void set_tab_width(int width) { shared.tab_width = width; }

int format_print_buffer(const char* format, va_list args) {
  int n = std::vsnprintf(shared.print_buffer, sizeof shared.print_buffer, format, args);
  if (n < 0) {
    shared.print_buffer[0] = '\0';
    return 0;
  }
  return n < kPrintBufferSize ? n : kPrintBufferSize - 1;
}

const char* print_buffer() { return shared.print_buffer; }

bool is_sjis_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void write_byte(WriterState& state, const WriterRules& rules, uint8_t b) {
  if (state.lead_byte != 0) {
    write_full_width(state, rules, b);
  } else if (is_sjis_lead_byte(b)) {
    state.lead_byte = b;
  } else if (b == 0x0B || b == 0x0C) {
    return;
  } else {
    if (state.wrap_pending) {
      rules.scroll();
    }
    switch (b) {
      case 0x07:  // bell
        dos_bell();
        break;
      case 0x08:  // back space, erasing nothing
        if (state.column > state.left) {
          --state.column;
        }
        break;
      case 0x09: {  // tab: blanks up to the next stop
        int width = shared.tab_width;
        int spaces = width - (state.column - state.left + rules.tab_base) % width;
        for (int i = 0; i < spaces; ++i) {
          write_byte(state, rules, ' ');
        }
        break;
      }
      case 0x0A:  // line feed, back to the left edge
        next_row(state, rules);
        break;
      case 0x0D:  // carriage return
        state.column = state.left;
        break;
      default:
        put_cell(state.column, state.row, b);
        ++state.column;
        break;
    }
  }
  if (state.column > state.right) {
    if (state.row < state.bottom) {
      state.column = state.left;
      ++state.row;
    } else {
      state.column = state.right;
      state.wrap_pending = true;
    }
  }
}

}  // namespace rozu
