#include "src/engine/line_feeder.h"

#include <cstring>

#include "src/atok/atok_interface.h"
#include "src/atok/key_code_table.h"
#include "src/console/byte_writer.h"
#include "src/console/run_options.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "src/engine/dialogue.h"
#include "src/engine/engine_state.h"
#include "src/engine/line_result.h"
#include "src/engine/text_buffer.h"

namespace rozu {

namespace {

// Marks a line whose last bytes were a passage: it needs no dialogue at its end.
constexpr int16_t ENDED_IN_PASSAGE = -10;

bool is_stop_byte(uint8_t b) {
  return b == 0xA1 || b == 0xA4 || b == 0x2E || b == 0x2C || b == 0x20;
}

// One call's working state.
struct Feeder {
  const char* source;
  size_t length;
  char text[LINE_TEXT_SIZE];
  char commit[LINE_TEXT_SIZE];
  char passage[LINE_TEXT_SIZE];
  int16_t running = -1;
  uint16_t last_status = 0;
  uint16_t flags = 0;
  uint16_t passed = 0;

  // Sends the key of a key-code table slot with shift byte 0.
  void send_slot(uint8_t slot) { last_status = send_key(key_code_table()[slot], 0); }
  void refresh() {
    flags = display_flags();
    passed = returned_key();
  }
  void dialogue() { running = run_dialogue(last_status, flags, passed, commit, text); }

  // A conversion point before a passage at i > 0.
  void conversion_point(size_t i) {
    const RunOptions& o = run_options();
    if (!(o.conversion_mode == 2 && is_stop_byte(static_cast<uint8_t>(source[i - 1])))) {
      send_slot(o.conversion_key);
    }
    if (o.auto_commit != 0) send_slot(o.commit_key);
    refresh();
    dialogue();
  }

  // Shows and keeps a copied passage; `end` is the index after what the passage consumed.
  void passage_end(size_t end) {
    if (passage[0] != '\0') {
      EngineState& s = engine_state();
      window_locate(s.conv_column, s.conv_row);
      set_colour(6);
      window_put_string(passage);
      set_colour(7);
      reread_engine_cursor();
      append_text(text, passage, LINE_TEXT_SIZE);
    }
    if (end >= length) running = ENDED_IN_PASSAGE;
  }

  // "%%...%%" at i; returns the index after it.
  size_t percent_passage(size_t i) {
    size_t j = i + 2;
    size_t n = 0;
    while (source[j] != '\0' && !(source[j] == '%' && source[j + 1] == '%')) {
      if (n + 1 < LINE_TEXT_SIZE) passage[n++] = source[j];
      ++j;
    }
    passage[n] = '\0';
    if (source[j] != '\0') j += 2;
    passage_end(j);
    return j;
  }

  // A run of two-byte characters at i; returns the index after it.
  size_t two_byte_run(size_t i) {
    size_t j = i;
    size_t n = 0;
    while (is_sjis_lead_byte(static_cast<uint8_t>(source[j]))) {
      bool last = source[j + 1] == '\0';  // a lead byte at the very end is copied alone
      size_t w = last ? 1 : 2;
      if (n + w < LINE_TEXT_SIZE) {
        std::memcpy(passage + n, source + j, w);
        n += w;
      }
      j += w;
      if (last) break;
    }
    passage[n] = '\0';
    passage_end(j);
    return j;
  }

  // One source byte as a key stroke; a blank is a conversion point of its own.
  void key_step(uint8_t c) {
    const RunOptions& o = run_options();
    send_slot(c);
    refresh();
    if (c == ' ' && o.conversion_mode != 2) {
      if (o.auto_commit != 0) {
        send_slot(o.commit_key);
        refresh();
      }
      dialogue();
    } else if (last_status == ATOK_COMMITTED) {
      collect_commit(commit, text);
      last_status = 0;
    }
  }

  int16_t finish(char* result, int16_t code) {
    std::memcpy(result, text, std::strlen(text) + 1);
    return code;
  }

  // A dialogue inside the line ended with r != 0 at position i.
  int16_t finish_early(char* result, size_t i) {
    return finish(result, running == LINE_ABORT && i > 0 ? static_cast<int16_t>(i) : running);
  }
};

}  // namespace

int16_t feed_line(const char* source, char* result) {
  static Feeder f;  // large buffers: kept off the stack
  f.source = source;
  f.length = std::strlen(source);
  f.text[0] = f.commit[0] = f.passage[0] = '\0';
  f.running = -1;
  f.last_status = 0;
  f.flags = f.passed = 0;
  reset_engine_state();
  result[0] = '\0';
  if (f.length == 0) return LINE_NEXT;

  size_t i = 0;
  while (i < f.length) {
    auto c = static_cast<uint8_t>(source[i]);
    if ((c == ' ' || c == '\t') && f.running == 0) {
      ++i;
    } else if (c == '%' && source[i + 1] == '%') {
      if (i > 0) {
        f.conversion_point(i);
        if (f.running != 0) return f.finish_early(result, i);
      }
      i = f.percent_passage(i);
    } else if (is_sjis_lead_byte(c)) {
      if (i > 0) {
        f.conversion_point(i);
        if (f.running != 0) return f.finish_early(result, i);
      }
      i = f.two_byte_run(i);
    } else {
      f.key_step(c);
      if (c == ' ' && run_options().conversion_mode != 2 && f.running != 0) {
        return f.finish_early(result, i);
      }
      ++i;
    }
  }

  // End of the line.
  if (f.running == ENDED_IN_PASSAGE) return f.finish(result, LINE_NEXT);
  const RunOptions& o = run_options();
  auto b = static_cast<uint8_t>(source[f.length - 1]);
  if (!((o.conversion_mode == 2 && is_stop_byte(b)) || b == ' ')) {
    f.send_slot(o.conversion_key);
    f.refresh();
  }
  if (o.auto_commit != 0) f.send_slot(o.commit_key);
  f.dialogue();
  return f.finish(result, f.running);
}

}  // namespace rozu
