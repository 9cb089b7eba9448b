// Fixed places of the emulated machine's memory map.
#pragma once

#include <cstdint>

namespace rozu::host::layout {

inline constexpr uint32_t kMemorySize = 0x110000;  // 1 MiB + 64 KiB

// Interrupt vector table at 0000:0000, a far pointer (offset, segment) per vector.
inline constexpr uint16_t kVectorSegment = 0x0000;

// BIOS work area, segment 0x0000.
inline constexpr uint16_t kBiosSegment = 0x0000;
inline constexpr uint16_t kBiosAh2aGate = 0x0458;    // bit 7 set: INT 18h AH=2Ah is issued
inline constexpr uint16_t kBiosShiftState = 0x053A;  // SHIFT 01, CAPS 02, kana 04, GRPH 08, CTRL 10
inline constexpr uint16_t kBiosResolution = 0x053C;  // bit 7 clear: high resolution

// MS-DOS work area, segment 0x0060.
inline constexpr uint16_t kDosSegment = 0x0060;
inline constexpr uint16_t kDosCursorRow = 0x0110;
inline constexpr uint16_t kDosFkeyShown = 0x0111;
inline constexpr uint16_t kDosScrollEnd = 0x0112;
inline constexpr uint16_t kDosLineMode = 0x0113;
inline constexpr uint16_t kDosCursorColumn = 0x011C;

// Segments of the resident parts and of the program.
inline constexpr uint16_t kKeySettingsSegment = 0x0700;  // INT DCh key settings
inline constexpr uint16_t kImeSegment = 0x0800;          // the resident input method (64 KiB)
inline constexpr uint16_t kEmsDriverSegment = 0x1800;    // the EMS stand-in's device header
inline constexpr uint16_t kProgramDataSegment = 0x2000;  // the program's DS (64 KiB)
inline constexpr uint16_t kEmsPageFrame = 0xD000;        // four 16 KiB pages

// The text screen: 80 cells a row, 20, 25 or 31 rows.
inline constexpr int kTextColumns = 80;
inline constexpr int kMaxTextRows = 31;

// Text VRAM planes.
inline constexpr uint16_t kTextChars = 0xA000;
inline constexpr uint16_t kTextAttrs = 0xA200;
inline constexpr uint16_t kTextCharsHigh = 0xE000;
inline constexpr uint16_t kTextAttrsHigh = 0xE200;

}  // namespace rozu::host::layout
