#include "host/mozc/data_set.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "host/mozc/bytes.h"
#include "host/mozc/sha1.h"
#include "host/text/utf8.h"

namespace rozu::host::mozc {

namespace {

// The block ends with the metadata's size (8 bytes, big-endian), the SHA-1 of
// everything before the digest (20 bytes) and the block's size (8 bytes, big-endian).
constexpr std::size_t kFooterBytes = 36;

// ---------------------------------------------------------------------------
// The block and its table of sections.

// A protobuf varint at p (before end), advancing p.
bool read_varint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p == end) {
      return false;
    }
    const std::uint8_t b = *p++;
    v |= std::uint64_t{b & 0x7Fu} << shift;
    if ((b & 0x80) == 0) {
      return true;
    }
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
  if (!read_varint(p, end, tag)) {
    return false;
  }
  f.number = tag >> 3;
  f.wire = static_cast<int>(tag & 7);
  switch (f.wire) {
    case 0:
      return read_varint(p, end, f.varint);
    case 1:
      if (end - p < 8) {
        return false;
      }
      p += 8;
      return true;
    case 2: {
      std::uint64_t n;
      if (!read_varint(p, end, n) || n > static_cast<std::uint64_t>(end - p)) {
        return false;
      }
      f.bytes = {p, static_cast<std::size_t>(n)};
      p += n;
      return true;
    }
    case 5:
      if (end - p < 4) {
        return false;
      }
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
    if (f.number != 1 || f.wire != 2) {
      continue;  // not an entry
    }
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

const DataSetSection* DataSetBlock::find(std::string_view name) const {
  for (const auto& s : sections) {
    if (s.name == name) {
      return &s;
    }
  }
  return nullptr;
}

std::optional<DataSetBlock> find_data_set(std::span<const std::uint8_t> file, std::string& error) {
  // Where the magic bytes are.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + sizeof kDataSetMagic <= file.size();) {
    const void* hit = std::memchr(file.data() + at, kDataSetMagic[0], file.size() - at);
    if (hit == nullptr) {
      break;
    }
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
    if (size < least || size > e) {
      continue;
    }
    const std::size_t s = e - static_cast<std::size_t>(size);
    if (std::binary_search(starts.begin(), starts.end(), s)) {
      candidates.emplace_back(s, e);
    }
  }
  if (candidates.empty()) {
    error =
        "holds a Mozc data set without a valid end (no size field matches its start; truncated?)";
    return std::nullopt;
  }
  std::sort(candidates.begin(), candidates.end());
  // Each try checks a checksum over the whole block: a few are plenty for a real file.
  constexpr std::size_t kMostTries = 8;
  if (candidates.size() > kMostTries) {
    candidates.resize(kMostTries);
  }
  std::string first_error;
  for (const auto& [s, e] : candidates) {
    DataSetBlock block;
    block.offset = s;
    std::string why;
    if (open_block(file.subspan(s, e - s), block, why)) {
      return block;
    }
    if (first_error.empty()) {
      first_error = why;
    }
  }
  error = first_error;
  return std::nullopt;
}

namespace {

// Mozc's string arrays: uint32 count, then (uint32 offset, uint32 length) each, then the strings.
class StringArray {
 public:
  bool open(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) {
      return false;
    }
    count_ = read_le32(bytes.data());
    if (count_ > (bytes.size() - 4) / 8) {
      return false;
    }
    bytes_ = bytes;
    return true;
  }
  // Opens `strings` for a table of `record`-byte tokens that name them; false, with `error`
  // set (beginning with `what`), when either is malformed.
  bool open_for(std::span<const std::uint8_t> strings, std::span<const std::uint8_t> tokens,
                std::size_t record, const char* what, std::string& error) {
    if (!open(strings)) {
      error = std::string(what) + ": malformed strings";
      return false;
    }
    if (tokens.size() % record != 0) {
      error = std::string(what) + ": tokens not in whole records";
      return false;
    }
    return true;
  }
  std::optional<std::string_view> at(std::uint32_t i) const {
    if (i >= count_) {
      return std::nullopt;
    }
    const std::uint32_t offset = read_le32(bytes_.data() + 4 + 8 * std::size_t{i});
    const std::uint32_t length = read_le32(bytes_.data() + 8 + 8 * std::size_t{i});
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      return std::nullopt;
    }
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
  if (!array.open_for(strings, tokens, 8, "user parts of speech", error)) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < tokens.size(); at += 8) {
    const auto pos = array.at(read_le16(tokens.data() + at));
    if (!pos) {
      error = "user parts of speech: a string index out of range";
      return std::nullopt;
    }
    if (*pos == name) {
      return read_le16(tokens.data() + at + 6);
    }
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
  if (!array.open_for(strings, tokens, 24, "symbol dictionary", error)) {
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
    if (!code || i != surface->size()) {
      continue;  // not one code point
    }
    found.push_back({{*code, lid, rid}, cost});
  }
  // The cheapest of each code point; among equals, the first.
  std::stable_sort(found.begin(), found.end(), [](const Best& a, const Best& b) {
    return a.ids.code != b.ids.code ? a.ids.code < b.ids.code : a.cost < b.cost;
  });
  std::vector<SymbolIds> out;
  for (const Best& b : found) {
    if (out.empty() || out.back().code != b.ids.code) {
      out.push_back(b.ids);
    }
  }
  return out;
}

}  // namespace rozu::host::mozc
