#include "host/terminal/kitty_keys.h"

#include <cstdint>
#include <vector>

namespace rozu::host {

namespace {

constexpr uint32_t kLeftShift = 57441;
constexpr uint32_t kRightShift = 57447;
constexpr uint32_t kReleaseEvent = 3;

// One control sequence "ESC [ <private> <params> <final>": params split at ';', sub-params at ':'.
struct Csi {
  char private_marker = 0;
  std::vector<std::vector<uint32_t>> params;
  char final = 0;
};

// Parses the sequence starting at bytes[at] (an ESC); returns the index after it, or npos when
// the sequence is not complete (or not a CSI, then at + 1).
size_t parse_csi(std::string_view bytes, size_t at, Csi* csi) {
  if (at + 1 >= bytes.size()) return std::string_view::npos;
  if (bytes[at + 1] != '[') return at + 1;
  size_t i = at + 2;
  *csi = Csi{};
  if (i < bytes.size() &&
      (bytes[i] == '?' || bytes[i] == '>' || bytes[i] == '<' || bytes[i] == '=')) {
    csi->private_marker = bytes[i++];
  }
  csi->params.emplace_back(1, 0);
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      uint32_t& value = csi->params.back().back();
      value = value * 10 + static_cast<uint32_t>(c - '0');
    } else if (c == ';') {
      csi->params.emplace_back(1, 0);
    } else if (c == ':') {
      csi->params.back().push_back(0);
    } else if (c >= 0x40 && c <= 0x7E) {
      csi->final = c;
      return i + 1;
    } else {
      return i;  // not a sequence we read
    }
  }
  return std::string_view::npos;
}

// Hands every complete sequence that begins with ESC in `bytes` to `visit`, in order, until
// `visit` returns true or a sequence is cut off at the end; whether `visit` returned true.
template <typename Visit>
bool any_sequence(std::string_view bytes, Visit visit) {
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] != '\033') {
      ++i;
      continue;
    }
    Csi csi;
    size_t next = parse_csi(bytes, i, &csi);
    if (next == std::string_view::npos) return false;
    i = next;
    if (visit(csi)) return true;
  }
  return false;
}

}  // namespace

KittyAnswer parse_kitty_answer(std::string_view bytes) {
  KittyAnswer answer;
  any_sequence(bytes, [&answer](const Csi& csi) {
    if (csi.private_marker == '?' && csi.final == 'u') answer.flags = true;
    if (csi.private_marker == '?' && csi.final == 'c') answer.attributes = true;
    return false;
  });
  return answer;
}

bool kitty_reports_shift(std::string_view bytes) {
  return any_sequence(bytes, [](const Csi& csi) {
    if (csi.private_marker != 0 || csi.final == 0) return false;
    uint32_t key = csi.params[0][0];
    uint32_t mods = csi.params.size() > 1 ? csi.params[1][0] : 1;
    uint32_t event = csi.params.size() > 1 && csi.params[1].size() > 1 ? csi.params[1][1] : 1;
    if (event == kReleaseEvent) return false;
    bool shift_key = csi.final == 'u' && (key == kLeftShift || key == kRightShift);
    return shift_key || (mods >= 1 && ((mods - 1) & 1) != 0);
  });
}

}  // namespace rozu::host
