/*
 * Turns characters and key names into the key code words a PC-9801 keyboard gives, by linear
 * search of two constant tables. Character codes are put together from the key's number and the
 * byte itself, while named keys have their whole code word in the table and may carry a SHIFT
 * flag.
 */
#include "host/ime/key_codes.h"

#include <array>
#include <string>

namespace rozu::host {
namespace {

// One row serves all characters of a key, shifted or not: 'A' and 'a' both stand in row 0x1D.
struct KeyRow {
  uint8_t key;
  std::string_view characters;  // ASCII and half-width kana the key carries
};

// The JIS layout and the JIS kana layout of the PC-9801 keyboard.
constexpr std::array<KeyRow, 49> kKeys = {{
    {0x01, "!1\xC7"},     {0x02, "\"2\xCC"},    {0x03, "#3\xA7\xB1"}, {0x04, "$4\xA9\xB3"},
    {0x05, "%5\xAA\xB4"}, {0x06, "&6\xAB\xB5"}, {0x07, "'7\xAC\xD4"}, {0x08, "(8\xAD\xD5"},
    {0x09, ")9\xAE\xD6"}, {0x0A, "0\xA6\xDC"},  {0x0B, "-=\xCE"},     {0x0C, "^`\xCD"},
    {0x0D, "\\|\xB0"},    {0x10, "Qq\xC0"},     {0x11, "Ww\xC3"},     {0x12, "Ee\xA8\xB2"},
    {0x13, "Rr\xBD"},     {0x14, "Tt\xB6"},     {0x15, "Yy\xDD"},     {0x16, "Uu\xC5"},
    {0x17, "Ii\xC6"},     {0x18, "Oo\xD7"},     {0x19, "Pp\xBE"},     {0x1A, "@~\xDE"},
    {0x1B, "[{\xA2\xDF"}, {0x1D, "Aa\xC1"},     {0x1E, "Ss\xC4"},     {0x1F, "Dd\xBC"},
    {0x20, "Ff\xCA"},     {0x21, "Gg\xB7"},     {0x22, "Hh\xB8"},     {0x23, "Jj\xCF"},
    {0x24, "Kk\xC9"},     {0x25, "Ll\xD8"},     {0x26, "+;\xDA"},     {0x27, "*:\xB9"},
    {0x28, "]}\xA3\xD1"}, {0x29, "Zz\xAF\xC2"}, {0x2A, "Xx\xBB"},     {0x2B, "Cc\xBF"},
    {0x2C, "Vv\xCB"},     {0x2D, "Bb\xBA"},     {0x2E, "Nn\xD0"},     {0x2F, "Mm\xD3"},
    {0x30, ",<\xA4\xC8"}, {0x31, ".>\xA1\xD9"}, {0x32, "/?\xA5\xD2"}, {0x33, "_\xDB"},
    {0x34, " "},
}};

// ESC has a zero high byte, which is the form classify_key tests for.
struct NamedKey {
  std::string_view name;
  uint16_t code;
};

constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"SPACE", 0x3420}, {"XFER", 0x3500},     {"NFER", 0x5100},   {"RET", 0x1C0D},
    {"ESC", 0x001B},   {"BS", 0x0E08},       {"TAB", 0x0F09},    {"INS", 0x3800},
    {"DEL", 0x3900},   {"HOME", 0x3E00},     {"HELP", 0x3F00},   {"ROLLUP", 0x3600},
    {"ROLLDOWN", 0x3700}, {"UP", 0x3A00},    {"DOWN", 0x3D00},   {"LEFT", 0x3B00},
    {"RIGHT", 0x3C00}, {"F1", 0x6200},       {"F2", 0x6300},     {"F3", 0x6400},
    {"F4", 0x6500},    {"F5", 0x6600},       {"F6", 0x6700},     {"F7", 0x6800},
    {"F8", 0x6900},    {"F9", 0x6A00},       {"F10", 0x6B00},
}};

}  // namespace

uint16_t character_key_code(uint8_t byte) {
  for (const KeyRow& row : kKeys) {
    if (row.characters.find(static_cast<char>(byte)) != std::string_view::npos) {
      // The key goes in the high byte and the character in the low one: 'a' gives 0x1D61, 'A'
      // gives 0x1D41.
      return static_cast<uint16_t>((row.key << 8) | byte);
    }
  }
  return 0;
}

// SHIFT is reported beside the code and does not change it: "S-LEFT" gives code 0x3B00 with shift
// 0x01. Names must match exactly, in capitals; an unknown name, or "S-" alone, gives nullopt.
std::optional<KeyStroke> stroke_of_named_key(std::string_view name) {
  uint8_t shift = 0;
  if (name.starts_with("S-")) {
    shift = 0x01;
    name.remove_prefix(2);
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) return KeyStroke{key.code, shift};
  }
  return std::nullopt;
}

}  // namespace rozu::host
