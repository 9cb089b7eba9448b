// A patch of ATOK8's resident data in expanded memory (LIM EMS), made during the mode set-up,
// and the EMS driver calls it needs (INT 67h, registers as the LIM EMS standard has them).
// Buffers and names are passed as offsets in the program's data segment, as the driver reads
// them by address.
#pragma once

#include <cstdint>

namespace rozu {

// 0 when the INT 67h vector's segment holds "EMMXXXX0" at offset 10, else -1.
int emm_present();
// AH=40h: the driver's status (0 = working).
int emm_status();
// AH=41h: the page-frame segment, 0 on failure.
uint16_t emm_page_frame();
// AX=5401h, DS:SI = 8-byte name: the handle, 0 on failure (handle 0 counts as not found).
uint16_t emm_find_handle(uint16_t name);
// AX=4E03h: bytes needed to save the page map, 0 on failure.
uint16_t emm_map_save_size();
// AX=4E00h, ES:DI = buffer: 0, or -1 on failure.
int emm_save_map(uint16_t buffer);
// AX=4E01h, DS:SI = buffer: 0, or -1 on failure.
int emm_restore_map(uint16_t buffer);
// AX=5000h, DS:SI = `count` pairs of words (logical page, physical page): 0, or -1 on failure.
int emm_map_pages(uint16_t list, uint16_t handle, uint16_t count);

// Maps the first 64 KB of ATOK8's handle "ATOK8A" into the page frame and, where its data carry
// the expected signature and "UCF" stands at one of two places, writes "BJE" behind it and sets
// the flag byte. Quietly does nothing when anything is missing; the page map is given back on
// every path that saved it.
void patch_resident_data();

// Forgets the module's data in the data segment (tests).
void reset_ems_patch();

}  // namespace rozu
