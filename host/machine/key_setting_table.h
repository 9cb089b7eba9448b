// The keys of the MS-DOS key-setting service (INT DCh CL=0Ch/0Dh) and their factory settings.
//
// | key number | key                    | key code    | setting  |
// |------------|------------------------|-------------|----------|
// | 1 - 10     | f1 - f10               | 0x62 - 0x6B | 16 bytes |
// | 11 - 20    | SHIFT+f1 - f10         | 0x82 - 0x8B | 16 bytes |
// | 21         | ROLL UP                | 0x36        | 6 bytes  |
// | 22         | ROLL DOWN              | 0x37        | 6 bytes  |
// | 23         | INS                    | 0x38        | 6 bytes  |
// | 24         | DEL                    | 0x39        | 6 bytes  |
// | 25 - 28    | up, left, right, down  | 0x3A - 0x3D | 6 bytes  |
// | 29         | HOME/CLR               | 0x3E        | 6 bytes  |
// | 30         | HELP                   | 0x3F        | 6 bytes  |
// | 31         | SHIFT+HOME/CLR (CLR)   | 0xAE        | 6 bytes  |
// | 32 - 36    | vf1 - vf5              | 0x52 - 0x56 | 16 bytes |
// | 37 - 41    | SHIFT+vf1 - vf5        | 0xC2 - 0xC6 | 16 bytes |
// | 42 - 51    | CTRL+f1 - f10          | 0x92 - 0x9B | 16 bytes |
// | 52 - 56    | CTRL+vf1 - vf5         | 0xD2 - 0xD6 | 16 bytes |
//
// A 6-byte setting is the bytes the key sends, up to the first zero byte.
// A 16-byte setting is an 8-byte label field (the label shown on the function-key line, up to its
// first zero byte; zero-padded) followed by an 8-byte field with the bytes the key sends, up to its
// first zero byte.
//
// In memory, the setting of key number n lives at kKeySettingsSegment:(n * 16).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rozu::host {

inline constexpr int kShortKeySetting = 6;
inline constexpr int kLongKeySetting = 16;
inline constexpr int kKeyLabelField = 8;  // label part of a long setting
inline constexpr int kFirstKeyNumber = 1;
inline constexpr int kLastKeyNumber = 56;

struct KeySettingKey {
  uint8_t number;          // INT DCh key number
  uint8_t key_code;        // the key's code (high byte of the key code word)
  uint8_t size;            // kShortKeySetting or kLongKeySetting
  std::string_view label;  // factory label (long settings only), at most 8 bytes
  std::string_view sends;  // factory bytes sent, at most 5 (short) or 8 (long) bytes, no zero
};

inline constexpr std::array<KeySettingKey, 56> kKeySettingKeys = {{
    // f1 - f10: the editing keys of the MS-DOS command line, as ESC sequences.
    {1, 0x62, 16, " C1  ", "\x1bS"},
    {2, 0x63, 16, " CU  ", "\x1bT"},
    {3, 0x64, 16, " CA  ", "\x1bU"},
    {4, 0x65, 16, " S1  ", "\x1bV"},
    {5, 0x66, 16, " SU  ", "\x1bW"},
    {6, 0x67, 16, "VOID ",
     "\x1b"
     "E"},
    {7, 0x68, 16, "NWL  ", "\x1bJ"},
    {8, 0x69, 16, "INS  ", "\x1bP"},
    {9, 0x6A, 16, "REP  ", "\x1bQ"},
    {10, 0x6B, 16, " ^Z  ", "\x1bZ"},
    // SHIFT+f1 - f10: commands.
    {11, 0x82, 16, "dir  ", "dir\r"},
    {12, 0x83, 16, "copy ", "copy "},
    {13, 0x84, 16, "type ", "type "},
    {14, 0x85, 16, "del  ", "del "},
    {15, 0x86, 16, "ren  ", "ren "},
    {16, 0x87, 16, "chkdsk", "chkdsk\r"},
    {17, 0x88, 16, "cls  ", "cls\r"},
    {18, 0x89, 16, "ver  ", "ver\r"},
    {19, 0x8A, 16, "date ", "date\r"},
    {20, 0x8B, 16, "time ", "time\r"},
    // Editing and cursor keys: control codes.
    {21, 0x36, 6, "", ""},
    {22, 0x37, 6, "", ""},
    {23, 0x38, 6, "", "\x1bP"},
    {24, 0x39, 6, "", "\x7f"},
    {25, 0x3A, 6, "", "\x0b"},
    {26, 0x3B, 6, "", "\x08"},
    {27, 0x3C, 6, "", "\x0c"},
    {28, 0x3D, 6, "", "\x0a"},
    {29, 0x3E, 6, "", "\x1e"},
    {30, 0x3F, 6, "", ""},
    {31, 0xAE, 6, "", "\x1a"},
    // vf1 - vf5 with and without SHIFT: unset.
    {32, 0x52, 16, "", ""},
    {33, 0x53, 16, "", ""},
    {34, 0x54, 16, "", ""},
    {35, 0x55, 16, "", ""},
    {36, 0x56, 16, "", ""},
    {37, 0xC2, 16, "", ""},
    {38, 0xC3, 16, "", ""},
    {39, 0xC4, 16, "", ""},
    {40, 0xC5, 16, "", ""},
    {41, 0xC6, 16, "", ""},
    // CTRL+f1 - f10: labelled, sending nothing.
    {42, 0x92, 16, " ^F1 ", ""},
    {43, 0x93, 16, " ^F2 ", ""},
    {44, 0x94, 16, " ^F3 ", ""},
    {45, 0x95, 16, " ^F4 ", ""},
    {46, 0x96, 16, " ^F5 ", ""},
    {47, 0x97, 16, " ^F6 ", ""},
    {48, 0x98, 16, " ^F7 ", ""},
    {49, 0x99, 16, " ^F8 ", ""},
    {50, 0x9A, 16, " ^F9 ", ""},
    {51, 0x9B, 16, " ^F10", ""},
    // CTRL+vf1 - vf5: unset.
    {52, 0xD2, 16, "", ""},
    {53, 0xD3, 16, "", ""},
    {54, 0xD4, 16, "", ""},
    {55, 0xD5, 16, "", ""},
    {56, 0xD6, 16, "", ""},
}};

}  // namespace rozu::host
