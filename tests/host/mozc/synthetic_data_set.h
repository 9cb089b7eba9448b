// A small Mozc data set written by the tests, in the format data_set.h reads:
// a few words, a connection matrix, the user parts of speech and symbols.
// Its parts can be written damaged, and the block sealed (checksum and size)
// over whatever its sections hold.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/mozc/sha1.h"
#include "host/text/utf8.h"

namespace rozu::host::mozc::synthetic {

// Turns short lists of words, costs and symbols into the bytes of a data set that MozcModel can
// open. In the small namespace, sections() calls the encoder for each section, and block() places
// the results one after another behind the magic bytes and hands their offsets to seal(), which
// closes the block. A test can damage a section before block(), so that the checksum matches the
// damage, or change the finished block and call reseal(). The order inside dictionary() matters:
// the tries assign the ids that the tokens then store.
struct Word {
  std::string reading;
  std::string surface;
  std::uint16_t lid;
  std::uint16_t rid;
  std::uint16_t cost;
  bool spelling_correction = false;
};

// Low byte first. Bits above the sixteenth are dropped silently, so callers must pass values that
// fit.
inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// High byte first, unlike put16 and put32; the two sizes that seal() writes use this order.
inline void put_be64(std::string& out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}
// Pads by the length of the whole string, so the alignment counts from the string's start. A
// length already divisible by 4 gains nothing.
inline void pad4(std::string& out) {
  while (out.size() % 4 != 0) {
    out += '\0';
  }
}

inline std::vector<std::uint32_t> code_points(const std::string& s) {
  std::vector<std::uint32_t> out;
  // The loop has no step of its own: next_utf8 moves i past the character it reads. The input must
  // be valid UTF-8, as value() is taken unchecked.
  for (std::size_t i = 0; i < s.size();) {
    out.push_back(next_utf8(s, i).value());
  }
  return out;
}

// Readings swap their kana with one-byte codes.
inline std::string encode_key(const std::string& reading) {
  std::string out;
  for (std::uint32_t c : code_points(reading)) {
    // The ranges trade places in both directions, so two different readings cannot encode to the
    // same key. わ (U+308F) becomes 0x6F, and a literal 0x6F becomes U+308F. Characters outside
    // these ranges stay as they are.
    if (c >= 0x3041 && c <= 0x305F) {
      c -= 0x3040;
    } else if (c >= 0x3060 && c <= 0x3095) {
      c -= 0x3020;
    } else if (c >= 0x30FB && c <= 0x30FC) {
      c -= 0x3085;
    } else if (c >= 0x01 && c <= 0x1F) {
      c += 0x3040;
    } else if (c >= 0x40 && c <= 0x75) {
      c += 0x3020;
    } else if (c >= 0x76 && c <= 0x77) {
      c += 0x3085;
    }
    append_utf8(out, c);
  }
  return out;
}

// Surfaces are a byte code.
inline std::string encode_value(const std::string& surface) {
  std::string out;
  for (std::uint32_t c : code_points(surface)) {
    // The first byte tells the form: 0x01 to 0x4A for kanji, 0x4B to 0x9E for hiragana, 0x9F to
    // 0xFA for katakana, and 0xFC to 0xFE as prefixes. 私 (U+79C1) becomes 2C C1.
    if (c >= 0x3041 && c < 0x3095) {
      out += static_cast<char>(c - 0x3041 + 0x4B);
    } else if (c >= 0x30A1 && c < 0x30FD) {
      out += static_cast<char>(c - 0x30A1 + 0x9F);
    } else if (c < 0x100) {
      out += '\xFC';
      out += static_cast<char>(c);
    } else if (c < 0x10000 && (c & 0xFF) == 0) {
      out += '\xFD';
      out += static_cast<char>(c >> 8);
    } else if (c >= 0x4E00 && c < 0x9800) {
      out += static_cast<char>(((c - 0x4E00) >> 8) + 1);
      out += static_cast<char>(c & 0xFF);
    } else {
      // Two bytes follow the prefix, so a surface must not hold characters above U+FFFF.
      out += '\xFE';
      out += static_cast<char>((c >> 8) & 0xFF);
      out += static_cast<char>(c & 0xFF);
    }
  }
  return out;
}

inline std::string katakana_of(const std::string& hiragana) {
  std::string out;
  for (std::uint32_t c : code_points(hiragana)) {
    // Katakana lie 0x60 above their hiragana: ぁ (U+3041) gives ァ (U+30A1). Other characters pass
    // through, so a reading without hiragana is its own katakana form.
    append_utf8(out, c >= 0x3041 && c <= 0x3096 ? c + 0x60 : c);
  }
  return out;
}

// Packs bits from the lowest bit of each byte upwards: pushing 1, 0, 1 gives the byte 0x05.
// words() pads a copy to a multiple of 4 bytes, so pushing may go on afterwards.
class BitWriter {
 public:
  void push(bool bit) {
    if (bits_ % 8 == 0) {
      bytes_ += '\0';
    }
    if (bit) {
      bytes_.back() = static_cast<char>(bytes_.back() | (1 << (bits_ % 8)));
    }
    ++bits_;
  }
  std::string words() const {
    std::string out = bytes_;
    pad4(out);
    return out;
  }

 private:
  std::string bytes_;
  std::size_t bits_ = 0;
};

// A LOUDS trie of `keys`; `ids` gets each key's id (its terminal's rank in breadth-first order).
inline std::string louds(std::vector<std::string> keys, std::map<std::string, std::uint32_t>& ids) {
  // Sorting and dropping repeats lets equal surfaces share one id. Keys must not be empty: the
  // root is written as no terminal and would get no id.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  struct Node {
    // Children are held as indexes into nodes, since pointers would dangle when the vector grows.
    // The map keeps labels in unsigned byte order, which fixes the order of siblings and so the
    // ids.
    std::map<unsigned char, int> children;
    bool terminal = false;
    std::string key;
  };
  std::vector<Node> nodes(1);
  for (const auto& k : keys) {
    int at = 0;
    for (char ch : k) {
      const auto c = static_cast<unsigned char>(ch);
      auto it = nodes[static_cast<std::size_t>(at)].children.find(c);
      if (it == nodes[static_cast<std::size_t>(at)].children.end()) {
        nodes.push_back({});
        const int id = static_cast<int>(nodes.size()) - 1;
        // The parent is looked up again by index because push_back may have moved the nodes.
        nodes[static_cast<std::size_t>(at)].children[c] = id;
        at = id;
      } else {
        at = it->second;
      }
    }
    nodes[static_cast<std::size_t>(at)].terminal = true;
    nodes[static_cast<std::size_t>(at)].key = k;
  }
  BitWriter tree, terminal;
  // The root gets a label byte, a 1 bit in the tree and a terminal bit like the other nodes, so
  // the n-th of each of the three belongs to the same node.
  std::string labels(1, '\0');
  tree.push(true);
  tree.push(false);
  terminal.push(false);
  std::vector<int> order{0};
  std::uint32_t next_id = 0;
  // order is the breadth-first queue and grows while it is walked, hence the index loop. Each node
  // writes a 1 per child and then a 0. Keys a, ab and b give the tree bits 10 110 10 0 0 and the
  // ids a=0, b=1, ab=2.
  for (std::size_t q = 0; q < order.size(); ++q) {
    for (const auto& [label, child] : nodes[static_cast<std::size_t>(order[q])].children) {
      tree.push(true);
      labels += static_cast<char>(label);
      terminal.push(nodes[static_cast<std::size_t>(child)].terminal);
      if (nodes[static_cast<std::size_t>(child)].terminal) {
        ids[nodes[static_cast<std::size_t>(child)].key] = next_id++;
      }
      order.push_back(child);
    }
    tree.push(false);
  }
  std::string out;
  const std::string t = tree.words();
  const std::string term = terminal.words();
  // Four 32-bit fields make a 16-byte header, so the tree bits start at byte 16 of the trie;
  // RefusesDamagedFiles relies on this to clear the root's edge.
  put32(out, static_cast<std::uint32_t>(t.size()));
  put32(out, static_cast<std::uint32_t>(term.size()));
  put32(out, 8);
  put32(out, static_cast<std::uint32_t>(labels.size()));
  out += t;
  out += term;
  out += labels;
  return out;
}

// The "dict" section for `words` (ids must fit in 12 bits, costs in 15).
inline std::string dictionary(const std::vector<Word>& words) {
  // The most common (lid, rid) goes in the frequent table.
  std::map<std::pair<std::uint16_t, std::uint16_t>, int> pos_counts;
  for (const auto& w : words) {
    ++pos_counts[{w.lid, w.rid}];
  }
  std::pair<std::uint16_t, std::uint16_t> frequent{0, 0};
  int most = 0;
  for (const auto& [pos, n] : pos_counts) {
    // On a tie the smallest pair wins, as the map runs in ascending order. In the small data set
    // it is (1, 1), with eight words.
    if (n > most) {
      most = n;
      frequent = pos;
    }
  }
  std::map<std::string, std::vector<Word>> by_key;
  std::vector<std::string> values;
  for (const auto& w : words) {
    // Words of one reading keep the order of the input, which matters below where a token refers
    // to the one before it.
    by_key[encode_key(w.reading)].push_back(w);
    // A surface equal to its reading, or to the reading in katakana, is expressed by a flag and
    // needs no place in the value trie.
    if (w.surface != w.reading && w.surface != katakana_of(w.reading)) {
      values.push_back(encode_value(w.surface));
    }
  }
  std::map<std::string, std::uint32_t> value_ids, key_ids;
  if (values.empty()) {
    values.push_back(encode_value("空"));
  }
  const std::string value_trie = louds(values, value_ids);
  std::vector<std::string> keys;
  for (const auto& [k, unused] : by_key) {
    keys.push_back(k);
  }
  const std::string key_trie = louds(keys, key_ids);
  // Tokens are stored at the key's trie id, not in the order of by_key: the ids are breadth-first,
  // so a short key can come before a longer one that sorts ahead of it.
  std::vector<std::string> elements(key_ids.size());
  for (const auto& [k, ws] : by_key) {
    std::string tokens;
    for (std::size_t i = 0; i < ws.size(); ++i) {
      const Word& w = ws[i];
      // The top bit marks the last token of a reading.
      std::uint8_t flags = i + 1 == ws.size() ? 0x80 : 0;
      if (w.spelling_correction) {
        flags |= 0x10;
      }
      std::string ids;
      // The shortest form is tried first: no bytes when the ids repeat the previous word's, one
      // byte for the frequent pair, two when both ids are equal, otherwise three holding 12 bits
      // each. For 性 with lid 3 and rid 1 the three bytes are 03 10 00.
      if (i > 0 && ws[i - 1].lid == w.lid && ws[i - 1].rid == w.rid) {
        flags |= 0x0C;
      } else if (std::make_pair(w.lid, w.rid) == frequent) {
        ids += '\0';
      } else if (w.lid == w.rid) {
        flags |= 0x08;
        put16(ids, w.lid);
      } else {
        flags |= 0x04;
        ids += static_cast<char>(w.lid & 0xFF);
        ids += static_cast<char>(((w.rid << 4) & 0xF0) | (w.lid >> 8));
        ids += static_cast<char>(w.rid >> 4);
      }
      std::string value;
      std::uint32_t value_id = 0;
      bool by_id = false;
      if (w.surface == w.reading) {
        flags |= 0x01;
      } else if (w.surface == katakana_of(w.reading)) {
        flags |= 0x02;
      } else if (i > 0 && ws[i - 1].surface == w.surface) {
        flags |= 0x03;
      } else {
        by_id = true;
        value_id = value_ids.at(encode_value(w.surface));
      }
      // The low six bits are all zero just when the ids are the frequent pair, the surface goes by
      // id and the word is no spelling correction. The value id then takes two bytes after the
      // cost instead of three.
      if ((flags & 0x3F) == 0) {
        flags |= 0x40;  // the value id's high bits go in the flags
      }
      if (by_id) {
        put16(value, value_id & 0xFFFF);
        if (flags & 0x40) {
          flags = static_cast<std::uint8_t>(flags | ((value_id >> 16) & 0x3F));
        } else {
          value += static_cast<char>(value_id >> 16);
        }
      }
      tokens += static_cast<char>(flags);
      tokens += ids;
      // The cost is stored high byte first, unlike the ids: 3000 is 0B B8.
      tokens += static_cast<char>(w.cost >> 8);
      tokens += static_cast<char>(w.cost & 0xFF);
      tokens += value;
    }
    elements[key_ids.at(k)] = tokens;
  }
  elements.push_back("\xFF");
  // The token array: base length 4, step 1.
  BitWriter index;
  std::string data;
  for (auto& e : elements) {
    const std::size_t length = std::max<std::size_t>(4, e.size());
    // Each element writes a 0 and then a 1 for every byte beyond the base length, so 6 bytes give
    // 0 1 1. Shorter elements are filled with zeros to 4 bytes.
    index.push(false);
    for (std::size_t k = 4; k < length; ++k) {
      index.push(true);
    }
    e.resize(length, '\0');
    data += e;
  }
  // A closing 0 ends the run of 1 bits of the last element.
  index.push(false);
  std::string token_array;
  const std::string bits = index.words();
  put32(token_array, static_cast<std::uint32_t>(bits.size()));
  put32(token_array, 4);
  put32(token_array, 1);
  put32(token_array, 0);
  token_array += bits;
  token_array += data;
  std::string frequent_table;
  // The frequent pair is entry 0, the one that the zero id byte in a token selects; lid is in the
  // high half.
  put32(frequent_table, std::uint32_t{frequent.first} << 16 | frequent.second);
  frequent_table.resize(1024, '\0');

  std::string out;
  // The reader checks this number: RefusesDamagedFiles changes its lowest byte and expects an
  // unknown magic.
  put32(out, 20110701);
  put32(out, 0);
  for (const std::string* part :
       std::array<const std::string*, 4>{&value_trie, &token_array, &key_trie, &frequent_table}) {
    // The size leaves out the padding added after the part, so whoever steps to the next part must
    // round it up to 4. The part begins 12 bytes after the start of its size field.
    put32(out, static_cast<std::uint32_t>(part->size()));
    out += std::string(8, 'x');
    out += *part;
    pad4(out);
  }
  put32(out, 0);
  return out;
}

// The "conn" section of a dense matrix, resolution 1; `columns` other than the rows' count
// makes it non-square.
inline std::string connection(std::uint16_t n, const std::vector<std::uint16_t>& costs,
                              std::uint16_t columns = 0, std::uint16_t magic = 0xCDAB) {
  // This changes the header field alone; the rows written below still have n columns.
  if (columns == 0) {
    columns = n;
  }
  std::string out;
  put16(out, magic);
  put16(out, 1);
  put16(out, n);
  put16(out, columns);
  // Defaults: each row's most common cost.
  std::vector<std::uint16_t> defaults(n);
  for (std::size_t r = 0; r < n; ++r) {
    std::map<std::uint16_t, int> counts;
    for (std::size_t c = 0; c < n; ++c) {
      ++counts[costs[r * n + c]];
    }
    int most = 0;
    for (const auto& [v, k] : counts) {
      // On a tie the lowest cost becomes the default. Costs equal to it are not stored in the row.
      if (k > most) {
        most = k;
        defaults[r] = v;
      }
    }
    put16(out, defaults[r]);
  }
  // An odd number of 2-byte defaults would leave the rows off a 4-byte boundary.
  if (n % 2 != 0) {
    put16(out, 0);
  }
  // One bit per group of 8 columns, rounded up to whole 32-bit words: 8 columns need 4 bytes, 2655
  // need 44.
  const std::size_t chunk_bytes = ((std::size_t{n} + 7) / 8 + 31) / 32 * 4;
  for (std::size_t r = 0; r < n; ++r) {
    std::string chunk(chunk_bytes, '\0'), compact, values;
    for (std::size_t c0 = 0; c0 < n; c0 += 8) {
      std::uint8_t bits = 0;
      for (std::size_t c = c0; c < std::min<std::size_t>(n, c0 + 8); ++c) {
        // In the noun row of the small set, whose default is 1000, lid 0 costs 0 and lid 1 costs
        // 3000. That gives bits 0x03, the values 0 and 3000, and bit 0 set in the chunk.
        if (costs[r * n + c] != defaults[r]) {
          bits = static_cast<std::uint8_t>(bits | (1 << (c - c0)));
          put16(values, costs[r * n + c]);
        }
      }
      if (bits == 0) {
        continue;
      }
      chunk[c0 / 64] = static_cast<char>(chunk[c0 / 64] | (1 << (c0 / 8 % 8)));
      compact += static_cast<char>(bits);
    }
    pad4(compact);
    pad4(values);
    // Both sizes include the padding and are 16 bits wide, so a row's differing costs must stay
    // below 65536 bytes.
    put16(out, static_cast<std::uint32_t>(compact.size()));
    put16(out, static_cast<std::uint32_t>(values.size()));
    out += chunk;
    out += compact;
    out += values;
  }
  return out;
}

// Mozc's string array.
inline std::string string_array(const std::vector<std::string>& strings) {
  std::string head, body;
  put32(head, static_cast<std::uint32_t>(strings.size()));
  // Offsets count from the start of the section, past the count and the 8 bytes per string. With
  // 名詞, 記号 and an empty string the texts start at 28, 35 and 42; the zero byte after each is not
  // in its size.
  const std::size_t start = 4 + 8 * strings.size();
  for (const auto& s : strings) {
    put32(head, static_cast<std::uint32_t>(start + body.size()));
    put32(head, static_cast<std::uint32_t>(s.size()));
    body += s;
    body += '\0';
  }
  return head + body;
}

// user_pos_token and user_pos_string naming each part of speech with its id.
inline std::pair<std::string, std::string> user_pos(
    const std::vector<std::pair<std::string, std::uint16_t>>& parts) {
  std::string tokens;
  std::vector<std::string> strings;
  // The index of the empty string appended after the loop, used for the two fields a part of
  // speech leaves blank.
  const auto empty = static_cast<std::uint16_t>(parts.size());
  for (std::uint16_t i = 0; i < parts.size(); ++i) {
    put16(tokens, i);
    put16(tokens, empty);
    put16(tokens, empty);
    put16(tokens, parts[i].second);
    strings.push_back(parts[i].first);
  }
  strings.emplace_back();
  return {tokens, string_array(strings)};
}

// user_pos_token and user_pos_string naming 名詞 and 記号.
inline std::pair<std::string, std::string> user_pos(std::uint16_t noun, std::uint16_t symbol) {
  return user_pos({{"名詞", noun}, {"記号", symbol}});
}

// symbol_token and symbol_string: each symbol with its ids.
struct SymbolWord {
  std::string reading;
  std::string surface;
  std::uint16_t lid;
  std::uint16_t rid;
};
inline std::pair<std::string, std::string> symbols(const std::vector<SymbolWord>& words) {
  // Index 0 is taken by an empty string, so the first symbol's reading and surface are strings 1
  // and 2. Both must be pushed before the indexes are computed from the size.
  std::vector<std::string> strings{""};
  std::string tokens;
  for (const auto& w : words) {
    strings.push_back(w.reading);
    strings.push_back(w.surface);
    put32(tokens, static_cast<std::uint32_t>(strings.size() - 2));
    put32(tokens, static_cast<std::uint32_t>(strings.size() - 1));
    put32(tokens, 0);
    put32(tokens, 0);
    put16(tokens, w.lid);
    put16(tokens, w.rid);
    put16(tokens, 0);
    put16(tokens, 0);
  }
  return {tokens, string_array(strings)};
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
inline void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Appends the table of sections, its size, the checksum and the block's size to `block`,
// which holds the magic bytes and the sections at `places` (name, offset, size).
inline void seal(
    std::string& block,
    const std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>>& places) {
  std::string metadata;
  for (const auto& [name, where] : places) {
    std::string entry;
    // The entries are in protobuf wire format: field 1 is the name with its length, fields 2 and 3
    // are the offset and the size as varints.
    entry += '\x0A';
    put_varint(entry, name.size());
    entry += name;
    entry += '\x10';
    put_varint(entry, where.first);
    entry += '\x18';
    put_varint(entry, where.second);
    metadata += '\x0A';
    put_varint(metadata, entry.size());
    metadata += entry;
  }
  block += metadata;
  put_be64(block, metadata.size());
  // The digest covers everything before it, the table's size included, so nothing in front may
  // change afterwards without reseal().
  const auto digest = sha1({reinterpret_cast<const std::uint8_t*>(block.data()), block.size()});
  block.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  // The extra 8 counts the field being written. With the table's size and the digest the trailer
  // is 36 bytes, which the tests use to find the table.
  put_be64(block, block.size() + 8);
}

// A data set of these sections, each aligned to 8 bytes.
inline std::string block(const std::vector<std::pair<std::string, std::string>>& sections) {
  std::string out =
      "\xEF"
      "MOZC\r\n";
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> places;
  for (const auto& [name, bytes] : sections) {
    // The magic is 7 bytes, so the first section starts at offset 8. Padding comes before the
    // offset is recorded and is not part of any section.
    while (out.size() % 8 != 0) {
      out += '\0';
    }
    places.push_back({name, {out.size(), bytes.size()}});
    out += bytes;
  }
  seal(out, places);
  return out;
}

// Recomputes the checksum of a block whose bytes were changed (the table and sizes kept).
inline void reseal(std::string& block) {
  const std::size_t size = block.size();
  // The last 28 bytes are the 20-byte digest and the 8-byte block size; the digest covers what
  // precedes them, as in seal(). The block must be sealed already and keep its length.
  const auto digest = sha1({reinterpret_cast<const std::uint8_t*>(block.data()), size - 28});
  std::memcpy(block.data() + size - 28, digest.data(), digest.size());
}

// The tests' data set: a few words, 8 ids.
namespace small {

constexpr std::uint16_t kIds = 8;
constexpr std::uint16_t kNoun = 1, kSymbol = 2, kParticle = 3, kPronoun = 4, kOpen = 5, kComma = 6;

// Between them these rows reach every id form and surface form in dictionary(). Tests check the
// number and order of entries for several readings, so a new row can break them.
inline std::vector<Word> words() {
  return {
      {"わたし", "私", kPronoun, kPronoun, 100},
      {"わたし", "渡し", kNoun, kNoun, 3000},
      {"わたし", "ワタシ", kNoun, kNoun, 5000},
      {"わたし", "わたし", kNoun, kNoun, 6000},
      {"わたし", "綿菓子", kNoun, kNoun, 1, true},  // a spelling correction: left out
      {"は", "は", kParticle, kParticle, 50},
      {"は", "葉", kNoun, kNoun, 2000},
      {"がくせい", "学生", kNoun, kNoun, 500},
      {"がく", "額", kNoun, kNoun, 900},
      {"せい", "性", kNoun, kNoun, 900},
      {"せい", "性", kParticle, kNoun, 950},
      {"、", "、", kComma, kComma, 10},
      {"きごう", "∀", kSymbol, 7, 4000},
  };
}

// Rows are rid, columns lid. The zeros link 0, 私, は, 学生 and 0, leaving just the word costs 100 +
// 50 + 500 = 650, while がく followed by せい pays 3000 for joining two nouns.
inline std::vector<std::uint16_t> costs() {
  std::vector<std::uint16_t> c(kIds * kIds, 1000);
  auto set = [&](std::uint16_t rid, std::uint16_t lid, std::uint16_t v) {
    c[rid * kIds + lid] = v;
  };
  set(0, kPronoun, 0);
  set(kPronoun, kParticle, 0);
  set(kParticle, kNoun, 0);
  set(kNoun, 0, 0);
  set(kNoun, kNoun, 3000);
  set(7, 7, 30000);
  return c;
}

inline std::vector<std::pair<std::string, std::string>> sections() {
  const auto [pos_tokens, pos_strings] = user_pos(kNoun, kSymbol);
  const auto [symbol_tokens, symbol_strings] = symbols({{"かっこ", "（", kOpen, kOpen},
                                                        {"かっこ", "「", kOpen, kOpen},
                                                        {"てん", "、", kComma, kComma}});
  // The order matters to RefusesDamagedFiles, which removes conn by its position as the fourth
  // section.
  return {{"pos_matcher", std::string(16, '\0')}, {"user_pos_token", pos_tokens},
          {"user_pos_string", pos_strings},       {"conn", connection(kIds, costs())},
          {"dict", dictionary(words())},          {"symbol_token", symbol_tokens},
          {"symbol_string", symbol_strings},      {"version", "test.1"}};
}

}  // namespace small

}  // namespace rozu::host::mozc::synthetic
