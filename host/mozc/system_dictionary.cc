#include "host/mozc/system_dictionary.h"

#include <algorithm>

#include "host/mozc/bytes.h"
#include "host/text/utf8.h"

namespace rozu::host::mozc {

std::uint32_t swap_key_char(std::uint32_t c) {
  if (c >= 0x01 && c <= 0x1F) {
    return c + 0x3040;
  }
  if (c >= 0x3041 && c <= 0x305F) {
    return c - 0x3040;
  }
  if (c >= 0x40 && c <= 0x75) {
    return c + 0x3020;
  }
  if (c >= 0x3060 && c <= 0x3095) {
    return c - 0x3020;
  }
  if (c >= 0x76 && c <= 0x77) {
    return c + 0x3085;
  }
  if (c >= 0x30FB && c <= 0x30FC) {
    return c - 0x3085;
  }
  return c;
}

// "dict": the system dictionary.
//
// int32 magic (20110701) and seed, then sections (int32 size, an 8-byte name
// hash, the data padded to 4 bytes) up to a size of 0. Mozc writes four, in
// this order: the value trie (surfaces), the token array, the key trie
// (readings) and the 256 frequent id pairs (lid << 16 | rid, uint32 each).

namespace {

// A LOUDS trie with 8-bit labels: four int32 (bytes of the tree bits, bytes of the terminal
// bits, label width 8, label count), the tree bits (per node in breadth-first order, a 1 for
// each child and a 0; the root is node 1, the only child of a virtual node 0), the terminal
// bits and the labels (node c's at c - 1), each bit array in whole 32-bit words.
struct Louds {
  std::vector<std::uint32_t> parent;  // by node id (parent[0] unused)
  const std::uint8_t* labels = nullptr;
  std::vector<std::uint32_t> terminals;  // node of each key id, ascending

  // The key of `node`, climbing to the root.
  std::string key_of(std::uint32_t node) const {
    std::string key;
    for (; node > 1; node = parent[node]) {
      key += static_cast<char>(labels[node - 1]);
    }
    std::reverse(key.begin(), key.end());
    return key;
  }
};

constexpr std::size_t kMaxKeyBytes = 256;

std::optional<Louds> read_louds(std::span<const std::uint8_t> bytes, const char* what,
                                std::string& error) {
  const std::string where = std::string("dictionary, ") + what + ": ";
  auto fail = [&](const char* why) {
    error = where + why;
    return std::nullopt;
  };
  if (bytes.size() < 16) {
    return fail("too small");
  }
  const std::uint32_t tree_bytes = read_le32(bytes.data());
  const std::uint32_t terminal_bytes = read_le32(bytes.data() + 4);
  const std::uint32_t label_bits = read_le32(bytes.data() + 8);
  const std::uint32_t label_count = read_le32(bytes.data() + 12);
  if (label_bits != 8) {
    error = where + "labels of " + std::to_string(label_bits) + " bits, not 8";
    return std::nullopt;
  }
  if (std::uint64_t{tree_bytes} + terminal_bytes + label_count > bytes.size() - 16) {
    return fail("sizes out of range");
  }
  if (tree_bytes % 4 != 0 || terminal_bytes % 4 != 0) {
    return fail("bit arrays not in whole words");
  }
  const std::uint8_t* tree = bytes.data() + 16;
  const std::uint8_t* terminal = tree + tree_bytes;
  Louds t;
  t.labels = terminal + terminal_bytes;
  // Node p's children are the 1s of the p-th run of bits (runs end at each 0; the first is the
  // virtual node 0's, whose only child is the root).
  t.parent.push_back(0);
  std::uint32_t p = 0;
  std::uint32_t next = 1;  // the id the next 1 gives
  const std::size_t total_bits = std::size_t{tree_bytes} * 8;
  std::size_t i = 0;
  for (; i < total_bits && p < next; ++i) {
    if (bit(tree, i)) {
      if (p == 0 && next > 1) {
        return fail("inconsistent tree (more than one root)");
      }
      t.parent.push_back(p);
      ++next;
    } else {
      ++p;
    }
  }
  if (p < next) {
    return fail("inconsistent tree (truncated)");
  }
  for (; i < total_bits; ++i) {
    if (bit(tree, i)) {
      return fail("inconsistent tree (children of no node)");
    }
  }
  const std::uint32_t nodes = next - 1;
  if (nodes == 0) {
    return fail("inconsistent tree (no root)");
  }
  if (label_count != nodes) {
    error = where + std::to_string(label_count) + " labels for " + std::to_string(nodes) + " nodes";
    return std::nullopt;
  }
  if (std::size_t{terminal_bytes} * 8 < nodes) {
    return fail("fewer terminal bits than nodes");
  }
  for (std::size_t b = nodes; b < std::size_t{terminal_bytes} * 8; ++b) {
    if (bit(terminal, b)) {
      return fail("terminal bits past the last node");
    }
  }
  if (bit(terminal, 0)) {
    return fail("the empty key is in the trie");
  }
  // Depths, to bound each key's length before it is restored.
  std::vector<std::uint16_t> depth(std::size_t{nodes} + 1, 0);
  for (std::uint32_t node = 2; node <= nodes; ++node) {
    depth[node] =
        static_cast<std::uint16_t>(std::min<std::size_t>(depth[t.parent[node]] + 1, 0xFFFF));
    if (bit(terminal, node - 1)) {
      if (depth[node] > kMaxKeyBytes) {
        error = where + "a key longer than " + std::to_string(kMaxKeyBytes) + " bytes";
        return std::nullopt;
      }
      t.terminals.push_back(node);
    }
  }
  return t;
}

bool decode_key(std::string_view encoded, std::string& out) {
  for (std::size_t i = 0; i < encoded.size();) {
    const auto c = next_utf8(encoded, i);
    if (!c) {
      return false;
    }
    append_utf8(out, swap_key_char(*c));
  }
  return true;
}

// Surfaces are a byte code: 0x01-0x4A and a byte: kanji from U+4E00; 0x4B-0x9E: hiragana
// from U+3041; 0x9F-0xFB: katakana from U+30A1; 0xFC and a byte: U+00xx; 0xFD and a
// byte: U+xx00; 0xFE and two bytes: any other BMP code point; 0xFF, a byte of flags (0x80: no
// middle byte, 0x40: no low byte, low 5 bits: the plane) and the bytes present: beyond the BMP.
bool decode_value(std::string_view encoded, std::string& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(encoded.data());
  const auto* end = p + encoded.size();
  while (p < end) {
    const std::uint8_t b = *p;
    std::uint32_t c;
    std::size_t n;
    if (b >= 0x4B && b <= 0x9E) {
      c = 0x3041u + (b - 0x4Bu);
      n = 1;
    } else if (b >= 0x9F && b <= 0xFB) {
      c = 0x30A1u + (b - 0x9Fu);
      n = 1;
    } else if (b == 0xFC || b == 0xFD) {
      if (end - p < 2) {
        return false;
      }
      c = b == 0xFC ? p[1] : std::uint32_t{p[1]} << 8;
      n = 2;
    } else if (b == 0xFE) {
      if (end - p < 3) {
        return false;
      }
      c = std::uint32_t{p[1]} << 8 | p[2];
      n = 3;
    } else if (b == 0xFF) {
      if (end - p < 2) {
        return false;
      }
      const std::uint8_t flags = p[1];
      c = std::uint32_t{flags & 0x1Fu} << 16;
      n = 2;
      if ((flags & 0x80) == 0) {
        if (end - p < static_cast<std::ptrdiff_t>(n) + 1) {
          return false;
        }
        c |= std::uint32_t{p[n++]} << 8;
      }
      if ((flags & 0x40) == 0) {
        if (end - p < static_cast<std::ptrdiff_t>(n) + 1) {
          return false;
        }
        c |= p[n++];
      }
    } else if (b >= 0x01) {
      if (end - p < 2) {
        return false;
      }
      c = ((b - 0x01u) << 8) + 0x4E00u + p[1];
      n = 2;
    } else {
      return false;  // 0x00 codes nothing
    }
    if (!valid_code_point(c)) {
      return false;
    }
    append_utf8(out, c);
    p += n;
  }
  return true;
}

// Katakana of hiragana text, as Mozc makes an entry's katakana surface from its reading.
void append_katakana(std::string& out, std::string_view hiragana) {
  for (std::size_t i = 0; i < hiragana.size();) {
    const auto c = next_utf8(hiragana, i);
    if (!c) {
      return;  // readings were checked when decoded
    }
    const bool kana = (*c >= 0x3041 && *c <= 0x3096) || *c == 0x309D || *c == 0x309E;
    append_utf8(out, kana ? *c + 0x60 : *c);
  }
}

// Token flags. With kCrammedId, the low 6 bits are the value id's bits 16-21 and the token
// stores its ids as a frequent pair and its surface as a value id.
constexpr std::uint8_t kLastToken = 0x80;
constexpr std::uint8_t kCrammedId = 0x40;
constexpr std::uint8_t kUnusedFlag = 0x20;
constexpr std::uint8_t kSpellingCorrection = 0x10;
constexpr std::uint8_t kIdsMask =
    0x0C;  // 0x00 frequent pair, 0x04 12+12 bits, 0x08 one id, 0x0C as before
constexpr std::uint8_t kValueMask = 0x03;  // 0 value id, 1 the reading, 2 its katakana, 3 as before

}  // namespace

std::optional<DecodedDictionary> decode_dictionary(std::span<const std::uint8_t> bytes,
                                                   std::uint32_t id_count, std::string& error) {
  if (bytes.size() < 12) {
    error = "dictionary: section too small";
    return std::nullopt;
  }
  if (read_le32(bytes.data()) != 20110701u) {
    error = "dictionary: unknown magic number";
    return std::nullopt;
  }
  // Offsets into the decoded text are 32 bits, and it is at most about three times as large.
  if (bytes.size() > (std::size_t{1} << 30)) {
    error = "dictionary: too large";
    return std::nullopt;
  }
  std::vector<std::span<const std::uint8_t>> parts;
  std::size_t at = 8;
  for (;;) {
    if (bytes.size() - at < 4) {
      error = "dictionary: truncated (no end mark)";
      return std::nullopt;
    }
    const auto size = static_cast<std::int32_t>(read_le32(bytes.data() + at));
    at += 4;
    if (size == 0) {
      break;
    }
    const std::size_t padded = (static_cast<std::size_t>(size) + 3) / 4 * 4;
    if (size < 0 || bytes.size() - at < 8 || bytes.size() - at - 8 < padded) {
      error = "dictionary: a part's size is out of range";
      return std::nullopt;
    }
    parts.push_back(bytes.subspan(at + 8, static_cast<std::size_t>(size)));
    at += 8 + padded;
  }
  if (at != bytes.size()) {
    error = "dictionary: bytes after the end mark";
    return std::nullopt;
  }
  if (parts.size() != 4) {
    error = "dictionary: " + std::to_string(parts.size()) +
            " parts, not 4 (surfaces, tokens, readings, frequent ids)";
    return std::nullopt;
  }
  const auto value_part = parts[0];
  const auto token_part = parts[1];
  const auto key_part = parts[2];
  const auto frequent_part = parts[3];
  if (frequent_part.size() != 1024) {
    error = "dictionary: the frequent id pairs are " + std::to_string(frequent_part.size()) +
            " bytes, not 1024";
    return std::nullopt;
  }

  DecodedDictionary dict;
  // Surfaces of the value trie, by value id.
  std::vector<std::uint32_t> values;  // offset and length in dict.text, by value id
  {
    auto trie = read_louds(value_part, "surface trie", error);
    if (!trie) {
      return std::nullopt;
    }
    values.reserve(2 * trie->terminals.size());
    for (std::uint32_t node : trie->terminals) {
      const auto from = static_cast<std::uint32_t>(dict.text.size());
      if (!decode_value(trie->key_of(node), dict.text)) {
        error = "dictionary: a surface has an invalid byte code";
        return std::nullopt;
      }
      values.push_back(from);
      values.push_back(static_cast<std::uint32_t>(dict.text.size()) - from);
    }
  }
  // Readings of the key trie, by key id.
  {
    auto trie = read_louds(key_part, "reading trie", error);
    if (!trie) {
      return std::nullopt;
    }
    dict.keys.reserve(2 * trie->terminals.size());
    for (std::uint32_t node : trie->terminals) {
      const auto from = static_cast<std::uint32_t>(dict.text.size());
      if (!decode_key(trie->key_of(node), dict.text)) {
        error = "dictionary: a reading is not UTF-8";
        return std::nullopt;
      }
      dict.keys.push_back(from);
      dict.keys.push_back(static_cast<std::uint32_t>(dict.text.size()) - from);
    }
  }
  const std::size_t key_count = dict.key_count();

  // The token array: int32 bytes of its index bits, base length, step length, 0; the index
  // bits (per element a 0 and a 1 for each step past the base length, then a closing 0); the
  // elements back to back. Element k holds the tokens of reading k; one more holds 0xFF.
  if (token_part.size() < 16) {
    error = "dictionary, tokens: too small";
    return std::nullopt;
  }
  const std::uint32_t index_bytes = read_le32(token_part.data());
  const std::uint32_t base_length = read_le32(token_part.data() + 4);
  const std::uint32_t step_length = read_le32(token_part.data() + 8);
  if (read_le32(token_part.data() + 12) != 0 || index_bytes % 4 != 0 ||
      index_bytes > token_part.size() - 16 || base_length > 1024 || step_length > 1024) {
    error = "dictionary, tokens: header out of range";
    return std::nullopt;
  }
  const std::uint8_t* index = token_part.data() + 16;
  const std::uint8_t* data = index + index_bytes;
  const std::size_t data_bytes = token_part.size() - 16 - index_bytes;
  // Element starts and lengths: key_count + 1 elements, each a 0 and its steps, then a 0.
  std::vector<std::pair<std::size_t, std::size_t>> elements;
  elements.reserve(key_count + 1);
  {
    const std::size_t index_bits = std::size_t{index_bytes} * 8;
    std::size_t i = 0;
    std::size_t offset = 0;
    for (std::size_t k = 0; k <= key_count; ++k) {
      if (i >= index_bits || bit(index, i)) {
        error = "dictionary, tokens: the index does not match the readings";
        return std::nullopt;
      }
      std::size_t steps = 0;
      for (++i; i < index_bits && bit(index, i); ++i) {
        ++steps;
      }
      const std::size_t length = base_length + step_length * steps;
      elements.emplace_back(offset, length);
      offset += length;
    }
    if (i >= index_bits || offset > data_bytes) {
      error = "dictionary, tokens: the index runs past the data";
      return std::nullopt;
    }
  }
  {
    const auto [offset, length] = elements.back();
    if (length < 1 || data[offset] != 0xFF) {
      error = "dictionary, tokens: no end mark after the last reading";
      return std::nullopt;
    }
  }

  auto frequent = [&](std::uint8_t i) {
    return read_le32(frequent_part.data() + 4 * std::size_t{i});
  };
  std::string katakana;
  dict.entries.reserve(key_count * 2);
  for (std::size_t k = 0; k < key_count; ++k) {
    const auto [offset, length] = elements[k];
    const std::uint8_t* p = data + offset;
    const std::uint8_t* end = p + length;
    auto fail = [&](const char* why) {
      error = "dictionary, tokens of reading " + std::to_string(k) + ": " + why;
      return std::nullopt;
    };
    std::uint16_t lid = 0, rid = 0;
    std::uint32_t surface = 0, surface_bytes = 0;
    std::uint32_t katakana_at = 0xFFFFFFFFu;
    bool first = true;
    for (bool last = false; !last; first = false) {
      if (p == end) {
        return fail("runs past its element");
      }
      std::uint8_t flags = *p++;
      std::uint32_t value_high = 0;
      if (flags & kCrammedId) {
        value_high = flags & 0x3Fu;
        flags &= kLastToken | kCrammedId;
      } else if (flags & kUnusedFlag) {
        return fail("unknown flag");
      }
      last = (flags & kLastToken) != 0;
      auto need = [&](std::ptrdiff_t n) { return end - p >= n; };
      static constexpr std::ptrdiff_t kIdBytes[4] = {1, 3, 2, 0};
      if (!need(kIdBytes[(flags & kIdsMask) >> 2])) {
        return fail("runs past its element");
      }
      switch (flags & kIdsMask) {
        case 0x00: {
          const std::uint32_t pair = frequent(*p++);
          lid = static_cast<std::uint16_t>(pair >> 16);
          rid = static_cast<std::uint16_t>(pair & 0xFFFF);
          break;
        }
        case 0x04:
          lid = static_cast<std::uint16_t>(p[0] | (p[1] & 0x0F) << 8);
          rid = static_cast<std::uint16_t>(p[1] >> 4 | p[2] << 4);
          p += 3;
          break;
        case 0x08:
          lid = rid = read_le16(p);
          p += 2;
          break;
        default:
          if (first) {
            return fail("the first token has the ids of the one before");
          }
          break;
      }
      if (!need(1)) {
        return fail("runs past its element");
      }
      std::uint16_t cost;
      if (*p & 0x80) {
        cost = static_cast<std::uint16_t>((*p & 0x7F) << 8);
        p += 1;
      } else {
        if (!need(2)) {
          return fail("runs past its element");
        }
        cost = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
        p += 2;
      }
      switch (flags & kValueMask) {
        case 0x00: {
          const std::ptrdiff_t n = (flags & kCrammedId) ? 2 : 3;
          if (!need(n)) {
            return fail("runs past its element");
          }
          std::uint32_t id = read_le16(p);
          id |= ((flags & kCrammedId) ? value_high : p[2]) << 16;
          p += n;
          if (id >= values.size() / 2) {
            return fail("surface id out of range");
          }
          surface = values[2 * id];
          surface_bytes = values[2 * id + 1];
          break;
        }
        case 0x01:
          surface = dict.keys[2 * k];
          surface_bytes = dict.keys[2 * k + 1];
          break;
        case 0x02:
          if (katakana_at == 0xFFFFFFFFu) {
            katakana.clear();
            append_katakana(katakana, dict.key(k));
            katakana_at = static_cast<std::uint32_t>(dict.text.size());
            dict.text += katakana;
          }
          surface = katakana_at;
          surface_bytes = static_cast<std::uint32_t>(katakana.size());
          break;
        default:
          if (first) {
            return fail("the first token has the surface of the one before");
          }
          break;
      }
      if (p > end) {
        return fail("runs past its element");
      }
      if (lid >= id_count || rid >= id_count) {
        error = "dictionary, tokens of reading " + std::to_string(k) + ": id " +
                std::to_string(std::max(lid, rid)) + " out of range (" + std::to_string(id_count) +
                " ids)";
        return std::nullopt;
      }
      if (flags & kSpellingCorrection) {
        ++dict.spelling_corrections;
        continue;
      }
      dict.entries.push_back(
          {static_cast<std::uint32_t>(k), surface, surface_bytes, lid, rid, cost});
    }
  }
  return dict;
}

}  // namespace rozu::host::mozc
