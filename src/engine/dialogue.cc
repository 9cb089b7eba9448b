#include "src/engine/dialogue.h"

#include <cstring>

#include "src/atok/atok_interface.h"
#include "src/console/keyboard.h"
#include "src/console/run_options.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "src/engine/composition_display.h"
#include "src/engine/engine_state.h"
#include "src/engine/line_result.h"
#include "src/engine/text_buffer.h"

namespace rozu {

namespace {

// Width of the conversion area in columns.
constexpr int16_t AREA_WIDTH = 76;

// The pause before a candidate list first appears: a busy loop, as long as the processor takes.
void pause_before_guide() {
  for (int i = 0; i <= 4000; ++i) {
    asm volatile("" ::: "memory");  // an empty loop the compiler keeps
  }
}

// Removes the last whole character from the text and blanks its cells. From column 1 of row 2, a
// two-byte character puts the cursor at column 75 of row 1. At (1, 1) only the text changes.
void backspace(char* text) {
  size_t length = std::strlen(text);
  if (length == 0) return;
  auto e = static_cast<int16_t>(last_char_width(text));
  text[length - static_cast<size_t>(e)] = '\0';
  EngineState& s = engine_state();
  if (s.conv_column == 1 && s.conv_row == 1) return;
  if (s.conv_column == 1) {
    s.conv_column = static_cast<int16_t>(AREA_WIDTH + 1 - e);
    s.conv_row = static_cast<int16_t>(s.conv_row - 1);
  } else {
    s.conv_column = static_cast<int16_t>(s.conv_column - e);
  }
  window_locate(s.conv_column, s.conv_row);
  set_colour(7);
  window_spaces(e);
}

// Undoes the last commit in the text, cutting no more than the text holds, and moves the cursor
// back over it. From column 3, a commit of 5 bytes gives -2, which wraps to column 74 of the row
// above. The length is then zeroed so that a repeated take-back removes nothing more.
void take_back(char* text) {
  EngineState& s = engine_state();
  size_t length = std::strlen(text);
  size_t n = static_cast<size_t>(s.last_commit_length) < length
                 ? static_cast<size_t>(s.last_commit_length)
                 : length;
  text[length - n] = '\0';
  s.conv_column = static_cast<int16_t>(s.conv_column - s.last_commit_length);
  while (s.conv_column < 1) {
    s.conv_column = static_cast<int16_t>(s.conv_column + AREA_WIDTH);
    s.conv_row = static_cast<int16_t>(s.conv_row - 1);
  }
  s.last_commit_length = 0;
}

// The result code of a passed-back key that ends the dialogue, or LINE_NEXT + 1 for none.
constexpr int16_t GO_ON = 1;
int16_t passed_key_result(uint16_t passed_key) {
  switch (passed_key & 0xFF) {
    case 0x0D:
      return LINE_NEXT;  // RETURN
    case 0x1B:
      return LINE_ABORT;  // ESC
    case 0x63:
      return LINE_INSERT;  // INS
    case 0x64:
      return LINE_SKIP;  // DEL
    case 0x69:
      return LINE_RECONVERT;  // CLR (HOME/CLR)
    case 0x6A:
      return LINE_EDIT;  // HELP
    default:
      return GO_ON;
  }
}

}  // namespace

void collect_commit(char* commit, char* text) {
  EngineState& s = engine_state();
  s.last_commit_length = take_commit_text(s.conv_column, s.conv_row, 7, commit);
  // This must follow the drawing, since the new position is read from where the screen cursor was
  // left.
  reread_engine_cursor();
  append_text(text, commit, LINE_TEXT_SIZE);
}

uint16_t display_flags() {
  uint16_t status = atok_word(AtokParams::status_flags);
  uint16_t flags = 0;
  if ((status & 0x100) != 0) flags |= 0x80;
  if ((status & 0x80) != 0) flags |= 0x08;
  if ((status & 0x02) != 0) flags |= 0x02;
  if ((status & 0x01) != 0) flags |= 0x01;
  return flags;
}

// Each pass first acts on the outcome of the previous key, then redraws, and only then reads
// another key. A caller must therefore have sent a key and read its flags and returned key
// beforehand.
int16_t run_dialogue(uint16_t last_status, uint16_t flags, uint16_t passed_key, char* commit,
                     char* text) {
  EngineState& s = engine_state();
  for (;;) {
    switch (last_status) {
      case ATOK_PASSED:
        if ((passed_key & 0xFF) == 0x08) {
          backspace(text);
        } else if (int16_t r = passed_key_result(passed_key); r != GO_ON) {
          return r;
        }
        break;
      case ATOK_COMMITTED:
        collect_commit(commit, text);
        break;
      case ATOK_TAKE_BACK:
        take_back(text);
        break;
      default:
        break;
    }
    if ((flags & 0x80) != 0) {
      int16_t c = show_composition(s.conv_column, s.conv_row);
      // A composition shrinking from 10 bytes to 6 leaves four old cells to blank. After a commit
      // the engine cursor has moved, so the old length no longer counts from this position.
      if (c < s.last_composition_length && last_status != ATOK_COMMITTED) {
        for (int16_t i = c; i < s.last_composition_length; ++i) window_put_char(' ');
      }
      window_locate(s.conv_column, s.conv_row);
      s.last_composition_length = c;
    }
    if ((flags & 0x08) != 0) {
      pause_before_guide();
      show_guide_line(1, 25);
    }
    if ((flags & 0x03) != 0) show_guide_line(1, 25);
    // With automatic commit, the dialogue ends without another key once a commit leaves no
    // composition drawn; shift bit 0x01 held at that moment turns the result into an abort.
    if (run_options().auto_commit != 0 && last_status == ATOK_COMMITTED &&
        s.last_composition_length == 0) {
      return (read_shift_state() & 0x01) != 0 ? LINE_ABORT : LINE_NEXT;
    }
    window_locate(s.conv_column, s.conv_row);
    uint16_t key = read_key();
    auto shift = static_cast<uint8_t>(read_shift_state());
    last_status = send_key(key, shift);
    flags = display_flags();
    passed_key = returned_key();
  }
}

// Clears the shared state and the result first, because commits are appended to whatever text is
// there. One key is sent before the loop starts, giving run_dialogue an outcome to act on.
int16_t insert_typing(char* result) {
  char commit[LINE_TEXT_SIZE] = {};
  reset_engine_state();
  result[0] = '\0';
  window_locate(1, 1);
  uint16_t key = read_key();
  auto shift = static_cast<uint8_t>(read_shift_state());
  uint16_t status = send_key(key, shift);
  uint16_t flags = display_flags();
  uint16_t passed = returned_key();
  return run_dialogue(status, flags, passed, commit, result);
}

}  // namespace rozu
