#include "src/console/line_editor.h"

#include <cassert>
#include <cstring>

#include "src/console/byte_writer.h"
#include "src/console/console_mode.h"
#include "src/console/keyboard.h"
#include "src/console/screen_writer.h"
#include "src/console/status_lines.h"
#include "src/console/text_screen.h"

namespace rozu {

namespace {

constexpr int FIRST_EDIT_KEY = 21;  // ROLL UP; then ROLL DOWN, INS, DEL, up, left, right, down
constexpr int EDIT_KEYS = 8;
constexpr int SHORT_SETTING = 6;
constexpr int FILL_COLOUR_DEFAULT = 7;

// The settings of keys 21 to 28 while an edit runs: the code to send, then zero bytes.
constexpr uint8_t EDIT_KEY_TABLE[EDIT_KEYS][SHORT_SETTING] = {
    {EDIT_KEY_ROLL_UP, 0, 0, 0, 0, 0}, {EDIT_KEY_ROLL_DOWN, 0, 0, 0, 0, 0},
    {EDIT_KEY_INSERT, 0, 0, 0, 0, 0},  {EDIT_KEY_DELETE, 0, 0, 0, 0, 0},
    {EDIT_KEY_UP, 0, 0, 0, 0, 0},      {EDIT_KEY_LEFT, 0, 0, 0, 0, 0},
    {EDIT_KEY_RIGHT, 0, 0, 0, 0, 0},   {EDIT_KEY_DOWN, 0, 0, 0, 0, 0},
};

enum class Clear { kFull, kAfterDelete, kNone };

struct LineEditorState {
  char* text = nullptr;
  int max_length = 0;
  int left = 1;
  int top = 1;
  int right = 1;
  int bottom = 1;
  int row_width = 1;
  int length = 0;
  int cursor = 0;
  int insert_mode = 1;
  int flags = 0;
  int text_colour = 7;
  int fill_colour = 7;
  int16_t column[EDIT_TABLE_SIZE] = {};
  int16_t row[EDIT_TABLE_SIZE] = {};
  uint8_t width[EDIT_TABLE_SIZE] = {};
  bool keys_programmed = false;
  uint8_t saved_keys[EDIT_KEYS][SHORT_SETTING] = {};
};

LineEditorState ed;

uint8_t byte_at(int i) { return static_cast<uint8_t>(ed.text[i]); }

bool is_control(uint8_t c) { return c < 0x20 || c == 0x7F; }

bool is_trail_byte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// A two-byte character begins at i: a lead byte followed by a byte that can be its second.
// A lead byte without one counts as a character of its own and shows as a blank.
bool pair_at(int i) { return is_sjis_lead_byte(byte_at(i)) && is_trail_byte(byte_at(i + 1)); }

void build_width_table() {
  int i = 0;
  while (ed.text[i] != '\0' && i < EDIT_TABLE_SIZE - 1) {
    if (pair_at(i)) {
      ed.width[i] = 2;
      ed.width[i + 1] = 1;
      i += 2;
    } else {
      ed.width[i] = 1;
      i += 1;
    }
  }
}

// Index of the first byte of the character that holds byte i.
int character_start(int i) { return i > 0 && ed.width[i - 1] == 2 ? i - 1 : i; }

void set_position(int i, int x, int y) {
  ed.column[i] = static_cast<int16_t>(x);
  ed.row[i] = static_cast<int16_t>(y);
}

// Draws the text from byte k at (x, y), fills the position tables from k on, and clears after
// the end of the text by `mode`.
void redraw_text(int k, int x, int y, Clear mode) {
  char piece[kScreenColumns + 1];
  int n = 0;
  auto flush = [&] {
    piece[n] = '\0';
    put_string(piece);
    n = 0;
  };
  auto next_row = [&] {
    flush();
    ++y;
    x = ed.left;
    locate(x, y);
  };
  set_cursor(2);
  set_colour(ed.text_colour);
  locate(x, y);
  int i = k;
  while (ed.text[i] != '\0' && i < EDIT_TABLE_SIZE - 1) {
    if (x > ed.right) {
      next_row();
    } else if (n >= kScreenColumns - 1) {
      flush();
    }
    if (pair_at(i)) {
      if (x == ed.right && ed.left < ed.right) {
        // The character would straddle the right edge: a filler blank, and on to the next row.
        flush();
        set_colour(ed.fill_colour);
        put_char(' ');
        set_colour(ed.text_colour);
        next_row();
      }
      set_position(i, x, y);
      set_position(i + 1, x + 1, y);
      x += 2;
      piece[n++] = ed.text[i];
      piece[n++] = ed.text[i + 1];
      i += 2;
    } else {
      set_position(i, x, y);
      x += 1;
      // A lone lead byte, and a control byte (a TAB of the source line), show as a blank: one
      // cell for every byte, as the position tables count them.
      piece[n++] = is_sjis_lead_byte(byte_at(i)) || is_control(byte_at(i)) ? ' ' : ed.text[i];
      i += 1;
    }
  }
  flush();
  if (x > ed.right) {
    set_position(i, ed.left, y + 1);
  } else {
    set_position(i, x, y);
  }
  set_colour(ed.fill_colour);
  switch (mode) {
    case Clear::kFull:
      if (x <= ed.right) put_spaces(ed.right - x + 1);
      for (int r = y + 1; r <= ed.bottom; ++r) {
        locate(ed.left, r);
        put_spaces(ed.row_width);
      }
      break;
    case Clear::kAfterDelete:
      if (x <= ed.right) {
        put_spaces(ed.right - x + 1);
      } else {
        locate(ed.left, y + 1);
        put_spaces(ed.row_width);
      }
      break;
    case Clear::kNone:
      break;
  }
  set_cursor(2);
}

// Redraws from byte k at the place the tables hold for it.
void redraw_from(int k, Clear mode) { redraw_text(k, ed.column[k], ed.row[k], mode); }

void redraw_all() { redraw_text(0, ed.left, ed.top, Clear::kFull); }

// Removes the byte at k; the rest of the string, zero included, moves down by one.
void delete_byte_at(char* s, int k) { std::memmove(s + k, s + k + 1, std::strlen(s + k + 1) + 1); }

// Inserts b at k into the string s of `length` bytes; when the length has reached `limit`, the
// last byte goes instead. Returns the new length.
int insert_byte_at(char* s, int length, int k, char b, int limit) {
  std::memmove(s + k + 1, s + k, static_cast<size_t>(length - k) + 1);
  s[k] = b;
  ++length;
  if (length - 1 >= limit) {
    s[length - 1] = '\0';
    --length;
  }
  return length;
}

// Removes n bytes at k from the text and the width table; the new length.
int delete_bytes(int k, int n) {
  for (int i = 0; i < n; ++i) delete_byte_at(ed.text, k);
  std::memmove(ed.width + k, ed.width + k + n, static_cast<size_t>(ed.length - k - n));
  return ed.length - n;
}

// Places one byte of a typed character at the cursor (width code w) and moves on; true when the
// text's last byte went to make room.
bool place_byte(char b, uint8_t w) {
  bool dropped = false;
  int k = ed.cursor;
  if (k >= ed.length) {
    ed.text[k] = b;
    ed.text[k + 1] = '\0';
    ed.length += 1;
    ed.width[ed.length - 1] = w;
  } else if (ed.insert_mode != 0) {
    dropped = ed.length >= ed.max_length;
    std::memmove(ed.width + k + 1, ed.width + k, static_cast<size_t>(ed.length - k));
    ed.width[k] = w;
    ed.length = insert_byte_at(ed.text, ed.length, k, b, ed.max_length);
  } else {
    // A character of one byte over the first byte of a two-byte one: its second byte is blanked.
    if (ed.width[k] == 2 && w == 1) ed.text[k + 1] = ' ';
    ed.text[k] = b;
    ed.width[k] = w;
  }
  ed.cursor += 1;
  return dropped;
}

void second_byte_step() { ed.cursor = character_start(ed.cursor); }

void type_char(uint8_t c) {
  int n = is_sjis_lead_byte(c) ? 2 : 1;
  uint8_t second = 0;
  if (n == 2) {
    second = static_cast<uint8_t>(wait_console_char());
    if (!is_trail_byte(second)) return;  // no character: both bytes are dropped
    // Appended with the cursor at the limit (an edit that starts there still reads a key), it
    // would take the text two bytes past the limit, out of the caller's max_length + 2 bytes.
    if (ed.cursor >= ed.length && ed.length + 2 > ed.max_length + 1) return;
  }
  int old_length = ed.length;
  bool dropped = place_byte(static_cast<char>(c), static_cast<uint8_t>(n));
  if (n == 2) dropped = place_byte(static_cast<char>(second), 1) || dropped;
  build_width_table();
  // Dropping the text's last byte may have cut a two-byte character: it goes as a whole.
  if (dropped && ed.length > 0 && is_sjis_lead_byte(byte_at(ed.length - 1)) &&
      ed.width[ed.length - 1] == 1 && character_start(ed.length - 1) == ed.length - 1) {
    ed.text[--ed.length] = '\0';
    if (ed.cursor > ed.length) ed.cursor = ed.length;  // it may have been the cursor's place
  }
  int s = character_start(ed.cursor - n);
  second_byte_step();
  if (ed.column[s] == ed.left && ed.row[s] != ed.top && s > 0) s = character_start(s - 1);
  redraw_from(s, ed.length > old_length ? Clear::kNone : Clear::kAfterDelete);
}

// Deletes the character of n bytes at the cursor and draws the rest again.
void delete_at_cursor(int n) {
  ed.length = delete_bytes(ed.cursor, n);
  build_width_table();
  ed.cursor = character_start(ed.cursor);
  redraw_from(ed.cursor, Clear::kAfterDelete);
}

void place_cursor() { locate(ed.column[ed.cursor], ed.row[ed.cursor]); }

uint8_t wait_for_byte() {
  for (;;) {
    if (ed.flags != 0 && update_status_line(ed.flags) == 1) place_cursor();
    int c = poll_console_char();
    if (c != 0) return static_cast<uint8_t>(c);
  }
}

}  // namespace

void program_edit_keys() {
  for (int i = 0; i < EDIT_KEYS; ++i) {
    read_key_setting_bytes(FIRST_EDIT_KEY + i, ed.saved_keys[i], SHORT_SETTING);
  }
  for (int i = 0; i < EDIT_KEYS; ++i) {
    write_key_setting_bytes(FIRST_EDIT_KEY + i, EDIT_KEY_TABLE[i], SHORT_SETTING);
  }
  ed.keys_programmed = true;
}

void restore_edit_keys() {
  for (int i = 0; i < EDIT_KEYS; ++i) {
    write_key_setting_bytes(FIRST_EDIT_KEY + i, ed.saved_keys[i], SHORT_SETTING);
  }
  ed.keys_programmed = false;
}

bool edit_keys_programmed() { return ed.keys_programmed; }

int edit_line(char* text, int max_length, int left, int top, int right, int bottom, int colour) {
  int16_t position = 1;
  return edit_line_ex(text, max_length, left, top, right, bottom, &position, colour,
                      FILL_COLOUR_DEFAULT, 0);
}

int edit_line_ex(char* text, int max_length, int left, int top, int right, int bottom,
                 int16_t* position, int text_colour, int fill_colour, int flags) {
  const int saved_cursor = cursor_type();
  const int saved_colour = current_colour();
  const bool restore_keys = !ed.keys_programmed;
  if (restore_keys) program_edit_keys();

  ed.text = text;
  ed.max_length = max_length;
  ed.left = left;
  ed.top = top;
  ed.right = right;
  ed.bottom = bottom;
  ed.insert_mode = 1;
  ed.row_width = right - left + 1;
  ed.flags = flags;
  if (flags != 0) status_lines_begin(flags);

  ed.length = static_cast<int>(std::strlen(text));
  assert(ed.length < EDIT_TABLE_SIZE && max_length < EDIT_TABLE_SIZE - 1);
  ed.text_colour = text_colour != 0 ? text_colour : saved_colour;
  ed.fill_colour = fill_colour != 0 ? fill_colour : saved_colour;
  ed.cursor = *position > ed.length ? ed.length : (*position > 0 ? *position - 1 : 0);

  redraw_all();
  build_width_table();
  second_byte_step();

  uint8_t c = 0;
  do {
    const int prev = ed.cursor > 0 ? ed.cursor - character_start(ed.cursor - 1) : 1;
    const int here = ed.cursor < ed.length ? ed.width[ed.cursor] : 1;
    place_cursor();
    c = wait_for_byte();
    bool ends = false;
    switch (c) {
      case EDIT_KEY_RIGHT:
        if (ed.cursor < ed.length) ed.cursor += here;
        break;
      case EDIT_KEY_UP:
        if (ed.cursor >= ed.row_width) ed.cursor -= ed.row_width;
        second_byte_step();
        break;
      case EDIT_KEY_DELETE:
        if (ed.cursor < ed.length) delete_at_cursor(here);
        break;
      case EDIT_KEY_BACKSPACE:
        if (ed.cursor > 0) {
          ed.cursor -= prev;
          delete_at_cursor(prev);
        }
        break;
      case EDIT_KEY_LEFT:
        if (ed.cursor > 0) ed.cursor -= prev;
        break;
      case EDIT_KEY_INSERT:
        ed.insert_mode = ed.insert_mode != 0 ? 0 : 1;
        if (flags != 0) show_insert_mode(ed.insert_mode);
        set_cursor(2 + ed.insert_mode);
        break;
      case EDIT_KEY_DOWN:
        if (ed.cursor + ed.row_width < ed.length) ed.cursor += ed.row_width;
        second_byte_step();
        break;
      case EDIT_KEY_CLEAR:
        ed.text[0] = '\0';
        redraw_all();
        ed.length = 0;
        ed.cursor = 0;
        break;
      default:
        if (is_control(c)) {
          ends = true;
        } else {
          type_char(c);
        }
        break;
    }
    if (ends) break;
  } while (ed.cursor < ed.max_length);

  *position = static_cast<int16_t>(ed.cursor + 1);
  if (flags != 0) restore_screen_row(line_count());
  if (restore_keys) restore_edit_keys();
  set_cursor(saved_cursor);
  set_colour(saved_colour);
  return c;
}

void reset_line_editor() { ed = LineEditorState{}; }

}  // namespace rozu
