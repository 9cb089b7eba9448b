#include "host/mozc/data_set.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "host/mozc/sha1.h"
#include "host/mozc/utf8.h"

namespace rozu::host::mozc {
namespace {

// The block ends with the metadata's size (8 bytes, big-endian), the SHA-1 of
// everything before the digest (20 bytes) and the block's size (8 bytes, big-endian).
constexpr std::size_t kFooterBytes = 36;

std::uint64_t read_be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

std::uint32_t read_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::uint16_t read_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Bit i of a bit array, least significant bit first.
bool bit(const std::uint8_t* bits, std::size_t i) { return (bits[i / 8] >> (i % 8) & 1) != 0; }

// ---------------------------------------------------------------------------
// The block and its table of sections.

// A protobuf varint at p (before end), advancing p.
bool read_varint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p == end) return false;
    const std::uint8_t b = *p++;
    v |= std::uint64_t{b & 0x7Fu} << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// One field of a protobuf message: its number, wire type and value (a varint or a byte range).
struct Field {
  std::uint64_t number = 0;
  int wire = 0;
  std::uint64_t varint = 0;
  std::span<const std::uint8_t> bytes;
};

bool read_field(const std::uint8_t*& p, const std::uint8_t* end, Field& f) {
  std::uint64_t tag;
  if (!read_varint(p, end, tag)) return false;
  f.number = tag >> 3;
  f.wire = static_cast<int>(tag & 7);
  switch (f.wire) {
    case 0:
      return read_varint(p, end, f.varint);
    case 1:
      if (end - p < 8) return false;
      p += 8;
      return true;
    case 2: {
      std::uint64_t n;
      if (!read_varint(p, end, n) || n > static_cast<std::uint64_t>(end - p)) return false;
      f.bytes = {p, static_cast<std::size_t>(n)};
      p += n;
      return true;
    }
    case 5:
      if (end - p < 4) return false;
      p += 4;
      return true;
    default:
      return false;
  }
}

// Checks the block [0, size) of `bytes` and reads its table of sections.
bool open_block(std::span<const std::uint8_t> block, DataSetBlock& out, std::string& error) {
  const std::size_t size = block.size();
  if (size < sizeof kDataSetMagic + kFooterBytes) {
    error = "the data set is too small";
    return false;
  }
  if (std::memcmp(block.data(), kDataSetMagic, sizeof kDataSetMagic) != 0) {
    error = "the data set does not start with Mozc's magic bytes";
    return false;
  }
  if (read_be64(block.data() + size - 8) != size) {
    error = "the data set's size field does not match";
    return false;
  }
  const Sha1Digest digest = sha1(block.first(size - 28));
  if (std::memcmp(digest.data(), block.data() + size - 28, digest.size()) != 0) {
    error = "the Mozc data set's checksum does not match (a damaged file)";
    return false;
  }
  const std::uint64_t metadata_size = read_be64(block.data() + size - kFooterBytes);
  const std::size_t room = size - sizeof kDataSetMagic - kFooterBytes;
  if (metadata_size == 0 || metadata_size > room) {
    error = "the data set's table of sections has a size out of range";
    return false;
  }
  const std::size_t metadata_offset = size - kFooterBytes - static_cast<std::size_t>(metadata_size);
  const std::uint8_t* p = block.data() + metadata_offset;
  const std::uint8_t* end = block.data() + size - kFooterBytes;
  std::size_t previous_end = sizeof kDataSetMagic;
  std::unordered_set<std::string> seen;
  out.sections.clear();
  while (p != end) {
    Field f;
    if (!read_field(p, end, f)) {
      error = "the data set's table of sections cannot be read";
      return false;
    }
    if (f.number != 1 || f.wire != 2) continue;  // not an entry
    DataSetSection section;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    const std::uint8_t* q = f.bytes.data();
    const std::uint8_t* q_end = q + f.bytes.size();
    while (q != q_end) {
      Field g;
      if (!read_field(q, q_end, g)) {
        error = "the data set's table of sections cannot be read";
        return false;
      }
      if (g.number == 1 && g.wire == 2) {
        section.name.assign(reinterpret_cast<const char*>(g.bytes.data()), g.bytes.size());
      } else if (g.number == 2 && g.wire == 0) {
        offset = g.varint;
      } else if (g.number == 3 && g.wire == 0) {
        length = g.varint;
      }
    }
    // Sections follow one another, between the magic bytes and the table.
    if (offset < previous_end || offset > metadata_offset || length > metadata_offset - offset) {
      error = "the data set's section \"" + section.name + "\" lies out of range";
      return false;
    }
    if (!seen.insert(section.name).second) {
      error = "the data set names the section \"" + section.name + "\" twice";
      return false;
    }
    section.bytes =
        block.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    previous_end = static_cast<std::size_t>(offset + length);
    out.sections.push_back(std::move(section));
  }
  out.bytes = block;
  return true;
}

}  // namespace

std::uint32_t swap_key_char(std::uint32_t c) {
  if (c >= 0x01 && c <= 0x1F) return c + 0x3040;
  if (c >= 0x3041 && c <= 0x305F) return c - 0x3040;
  if (c >= 0x40 && c <= 0x75) return c + 0x3020;
  if (c >= 0x3060 && c <= 0x3095) return c - 0x3020;
  if (c >= 0x76 && c <= 0x77) return c + 0x3085;
  if (c >= 0x30FB && c <= 0x30FC) return c - 0x3085;
  return c;
}

const DataSetSection* DataSetBlock::find(std::string_view name) const {
  for (const auto& s : sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::optional<DataSetBlock> find_data_set(std::span<const std::uint8_t> file, std::string& error) {
  // Where the magic bytes are.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + sizeof kDataSetMagic <= file.size();) {
    const void* hit = std::memchr(file.data() + at, kDataSetMagic[0], file.size() - at);
    if (hit == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - file.data());
    if (at + sizeof kDataSetMagic <= file.size() &&
        std::memcmp(file.data() + at, kDataSetMagic, sizeof kDataSetMagic) == 0) {
      starts.push_back(at);
    }
    ++at;
  }
  if (starts.empty()) {
    error = "holds no Mozc data set (its magic bytes EF 4D 4F 5A 43 0D 0A are nowhere)";
    return std::nullopt;
  }
  // A block from s ends at e when the 8 bytes before e hold e - s: one pass finds every (s, e).
  std::vector<std::pair<std::size_t, std::size_t>> candidates;
  const std::size_t least = sizeof kDataSetMagic + kFooterBytes;
  for (std::size_t e = least; e <= file.size(); ++e) {
    const std::uint64_t size = read_be64(file.data() + e - 8);
    if (size < least || size > e) continue;
    const std::size_t s = e - static_cast<std::size_t>(size);
    if (std::binary_search(starts.begin(), starts.end(), s)) candidates.emplace_back(s, e);
  }
  if (candidates.empty()) {
    error =
        "holds a Mozc data set without a valid end (no size field matches its start; truncated?)";
    return std::nullopt;
  }
  std::sort(candidates.begin(), candidates.end());
  // Each try checks a checksum over the whole block: a few are plenty for a real file.
  constexpr std::size_t kMostTries = 8;
  if (candidates.size() > kMostTries) candidates.resize(kMostTries);
  std::string first_error;
  for (const auto& [s, e] : candidates) {
    DataSetBlock block;
    block.offset = s;
    std::string why;
    if (open_block(file.subspan(s, e - s), block, why)) return block;
    if (first_error.empty()) first_error = why;
  }
  error = first_error;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// "conn": the connection costs.
//
// Four uint16 (magic 0xCDAB, resolution, rows, columns), a default cost per
// row (uint16, their count padded to even), then for each row: the byte sizes
// of its compact bits and of its values (uint16 each), its chunk bits (a bit
// for every 8 columns, padded to whole 32-bit words), compact bits (for each
// chunk whose bit is set, 8 bits: which of its columns have a value) and
// values (uint16 when the resolution is 1, else uint8 to multiply by it, 255
// standing for 30000). A column without a value costs the row's default.

std::optional<ConnectionMatrix> decode_connection(std::span<const std::uint8_t> bytes,
                                                  std::string& error) {
  if (bytes.size() < 8) {
    error = "connection costs: section too small";
    return std::nullopt;
  }
  const std::uint8_t* base = bytes.data();
  const std::uint16_t magic = read_le16(base);
  const std::uint16_t resolution = read_le16(base + 2);
  const std::uint16_t rows = read_le16(base + 4);
  const std::uint16_t columns = read_le16(base + 6);
  if (magic != 0xCDAB) {
    error = "connection costs: unknown magic number";
    return std::nullopt;
  }
  if (rows != columns || rows == 0 || rows > kMaxIds) {
    error = "connection costs: the matrix is " + std::to_string(rows) + " x " +
            std::to_string(columns) + ", not square with 1 to 4096 rows";
    return std::nullopt;
  }
  if (resolution == 0) {
    error = "connection costs: resolution 0";
    return std::nullopt;
  }
  const std::size_t n = rows;
  const bool one_byte = resolution != 1;
  const std::size_t chunk_bytes = ((n + 7) / 8 + 31) / 32 * 4;
  std::size_t at = 8;
  auto room = [&](std::size_t need) { return need <= bytes.size() - at; };
  const std::size_t defaults_at = at;
  if (!room(2 * (n + (n & 1)))) {
    error = "connection costs: truncated default costs";
    return std::nullopt;
  }
  at += 2 * (n + (n & 1));
  ConnectionMatrix m;
  m.size = rows;
  m.costs.assign(n * n, 0);
  for (std::size_t r = 0; r < n; ++r) {
    auto fail = [&](const char* why) {
      error = "connection costs, row " + std::to_string(r) + ": " + why;
      return std::nullopt;
    };
    if (!room(4)) {
      return fail("truncated");
    }
    const std::size_t compact_bytes = read_le16(base + at);
    const std::size_t value_bytes = read_le16(base + at + 2);
    at += 4;
    // The three arrays each start at a multiple of 4 bytes.
    if (at % 4 != 0 || compact_bytes % 4 != 0 || (one_byte ? 0 : value_bytes % 2) != 0) {
      return fail("misaligned");
    }
    if (!room(chunk_bytes + compact_bytes + value_bytes)) {
      return fail("truncated");
    }
    const std::uint8_t* chunk = base + at;
    const std::uint8_t* compact = chunk + chunk_bytes;
    const std::uint8_t* values = compact + compact_bytes;
    at += chunk_bytes + compact_bytes + value_bytes;
    const std::size_t value_count = one_byte ? value_bytes : value_bytes / 2;
    const std::uint16_t fallback = read_le16(base + defaults_at + 2 * r);
    std::size_t chunks_before = 0;  // set chunk bits before the current chunk
    std::size_t values_before = 0;  // set compact bits before the current column
    for (std::size_t c = 0; c < n; c += 8) {
      if (!bit(chunk, c / 8)) {
        for (std::size_t k = c; k < std::min(n, c + 8); ++k) m.costs[r * n + k] = fallback;
        continue;
      }
      if (chunks_before >= compact_bytes) {
        return fail("more chunks than compact bits");
      }
      const std::uint8_t bits = compact[chunks_before++];
      for (std::size_t k = c; k < std::min(n, c + 8); ++k) {
        if ((bits >> (k - c) & 1) == 0) {
          m.costs[r * n + k] = fallback;
          continue;
        }
        if (values_before >= value_count) {
          return fail("more costs marked than stored");
        }
        std::uint32_t cost;
        if (one_byte) {
          const std::uint8_t v = values[values_before];
          cost = (v == 255 ? 30000u : v) * std::uint32_t{resolution};
        } else {
          cost = read_le16(values + 2 * values_before);
        }
        ++values_before;
        m.costs[r * n + k] = static_cast<std::uint16_t>(std::min<std::uint32_t>(cost, 0xFFFF));
      }
    }
  }
  if (at != bytes.size()) {
    error = "connection costs: " + std::to_string(bytes.size() - at) + " bytes after the last row";
    return std::nullopt;
  }
  return m;
}

// ---------------------------------------------------------------------------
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
    for (; node > 1; node = parent[node]) key += static_cast<char>(labels[node - 1]);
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
    if (!c) return false;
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
      if (end - p < 2) return false;
      c = b == 0xFC ? p[1] : std::uint32_t{p[1]} << 8;
      n = 2;
    } else if (b == 0xFE) {
      if (end - p < 3) return false;
      c = std::uint32_t{p[1]} << 8 | p[2];
      n = 3;
    } else if (b == 0xFF) {
      if (end - p < 2) return false;
      const std::uint8_t flags = p[1];
      c = std::uint32_t{flags & 0x1Fu} << 16;
      n = 2;
      if ((flags & 0x80) == 0) {
        if (end - p < static_cast<std::ptrdiff_t>(n) + 1) return false;
        c |= std::uint32_t{p[n++]} << 8;
      }
      if ((flags & 0x40) == 0) {
        if (end - p < static_cast<std::ptrdiff_t>(n) + 1) return false;
        c |= p[n++];
      }
    } else if (b >= 0x01) {
      if (end - p < 2) return false;
      c = ((b - 0x01u) << 8) + 0x4E00u + p[1];
      n = 2;
    } else {
      return false;  // 0x00 codes nothing
    }
    if (!valid_code_point(c)) return false;
    append_utf8(out, c);
    p += n;
  }
  return true;
}

// Katakana of hiragana text, as Mozc makes an entry's katakana surface from its reading.
void append_katakana(std::string& out, std::string_view hiragana) {
  for (std::size_t i = 0; i < hiragana.size();) {
    const auto c = next_utf8(hiragana, i);
    if (!c) return;  // readings were checked when decoded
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
    if (size == 0) break;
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
    if (!trie) return std::nullopt;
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
    if (!trie) return std::nullopt;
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
      for (++i; i < index_bits && bit(index, i); ++i) ++steps;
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

namespace {

// Mozc's string arrays: uint32 count, then (uint32 offset, uint32 length) each, then the strings.
class StringArray {
 public:
  bool open(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return false;
    count_ = read_le32(bytes.data());
    if (count_ > (bytes.size() - 4) / 8) return false;
    bytes_ = bytes;
    return true;
  }
  std::optional<std::string_view> at(std::uint32_t i) const {
    if (i >= count_) return std::nullopt;
    const std::uint32_t offset = read_le32(bytes_.data() + 4 + 8 * std::size_t{i});
    const std::uint32_t length = read_le32(bytes_.data() + 8 + 8 * std::size_t{i});
    if (offset > bytes_.size() || length > bytes_.size() - offset) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + offset, length);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint32_t count_ = 0;
};

}  // namespace

std::optional<std::uint16_t> find_user_pos_id(std::span<const std::uint8_t> tokens,
                                              std::span<const std::uint8_t> strings,
                                              std::string_view name, std::string& error) {
  // Tokens: four uint16 each: the part of speech's string, two suffix strings, and its id.
  StringArray array;
  if (!array.open(strings)) {
    error = "user parts of speech: malformed strings";
    return std::nullopt;
  }
  if (tokens.size() % 8 != 0) {
    error = "user parts of speech: tokens not in whole records";
    return std::nullopt;
  }
  for (std::size_t at = 0; at < tokens.size(); at += 8) {
    const auto pos = array.at(read_le16(tokens.data() + at));
    if (!pos) {
      error = "user parts of speech: a string index out of range";
      return std::nullopt;
    }
    if (*pos == name) return read_le16(tokens.data() + at + 6);
  }
  error = "user parts of speech: no \"" + std::string(name) + "\"";
  return std::nullopt;
}

std::optional<std::vector<SymbolIds>> decode_symbol_ids(std::span<const std::uint8_t> tokens,
                                                        std::span<const std::uint8_t> strings,
                                                        std::uint32_t id_count,
                                                        std::string& error) {
  // Tokens: 24 bytes each: uint32 reading, surface, description and second description (string
  // indexes), uint16 lid and rid, int16 cost, 2 bytes of padding.
  StringArray array;
  if (!array.open(strings)) {
    error = "symbol dictionary: malformed strings";
    return std::nullopt;
  }
  if (tokens.size() % 24 != 0) {
    error = "symbol dictionary: tokens not in whole records";
    return std::nullopt;
  }
  struct Best {
    SymbolIds ids;
    std::int16_t cost;
  };
  std::vector<Best> found;
  for (std::size_t at = 0; at < tokens.size(); at += 24) {
    const std::uint8_t* t = tokens.data() + at;
    const auto surface = array.at(read_le32(t + 4));
    if (!surface) {
      error = "symbol dictionary: a string index out of range";
      return std::nullopt;
    }
    const std::uint16_t lid = read_le16(t + 16);
    const std::uint16_t rid = read_le16(t + 18);
    const auto cost = static_cast<std::int16_t>(read_le16(t + 20));
    if (lid >= id_count || rid >= id_count) {
      error = "symbol dictionary: id out of range";
      return std::nullopt;
    }
    std::size_t i = 0;
    const auto code = next_utf8(*surface, i);
    if (!code || i != surface->size()) continue;  // not one code point
    found.push_back({{*code, lid, rid}, cost});
  }
  // The cheapest of each code point; among equals, the first.
  std::stable_sort(found.begin(), found.end(), [](const Best& a, const Best& b) {
    return a.ids.code != b.ids.code ? a.ids.code < b.ids.code : a.cost < b.cost;
  });
  std::vector<SymbolIds> out;
  for (const Best& b : found) {
    if (out.empty() || out.back().code != b.ids.code) out.push_back(b.ids);
  }
  return out;
}

}  // namespace rozu::host::mozc
