// An expanded-memory (LIM EMS) driver for tests: installed on a Machine, it serves INT 67h with
// named handles of 16 KiB logical pages mapped into the four physical pages of the page frame at
// layout::kEmsPageFrame. The frame is ordinary emulated memory: what the program writes there
// lands in the logical page mapped at that place, and mapping a page back shows what it held.
//
// Functions (AH = 0 on success, an EMS error code otherwise):
//   AH=40h status; AH=41h page frame (BX); AX=4E00h save the page map to ES:DI,
//   AX=4E01h restore it from DS:SI, AX=4E03h size of the save area (AL);
//   AX=5000h map CX (logical, physical) word pairs at DS:SI for handle DX (logical FFFFh unmaps);
//   AX=5401h find the handle named by the 8 bytes at DS:SI (DX).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/machine/port.h"

namespace rozu::host {

class Machine;

class EmsStandIn {
 public:
  static constexpr size_t kPageSize = 0x4000;
  static constexpr int kPhysicalPages = 4;
  static constexpr uint8_t kSaveAreaSize = kPhysicalPages * 4;  // (handle, logical page) words

  // EMS error codes.
  static constexpr uint8_t kErrorInternal = 0x80;
  static constexpr uint8_t kErrorBadHandle = 0x83;
  static constexpr uint8_t kErrorBadFunction = 0x84;
  static constexpr uint8_t kErrorBadLogicalPage = 0x8A;
  static constexpr uint8_t kErrorBadPhysicalPage = 0x8B;
  static constexpr uint8_t kErrorBadSubfunction = 0x8F;
  static constexpr uint8_t kErrorNameNotFound = 0xA0;

  // The functions a test can make fail.
  enum class Function {
    kStatus,
    kPageFrame,
    kSaveMap,
    kRestoreMap,
    kSaveSize,
    kMapPages,
    kFindHandle
  };

  // Installs the driver: INT 67h, its vector at layout::kEmsDriverSegment:0000 and the device
  // name "EMMXXXX0" at offset 10 of that segment. The stand-in must outlive the machine's use.
  explicit EmsStandIn(Machine& machine);
  // Takes the service off the machine (the vector and the device name stay).
  ~EmsStandIn();
  EmsStandIn(const EmsStandIn&) = delete;
  EmsStandIn& operator=(const EmsStandIn&) = delete;

  // A handle named `name` (up to 8 bytes, zero-padded) owning `pages` zeroed logical pages.
  // `number` chooses the handle number; -1 takes the next free one from 1. Returns the number.
  uint16_t create_named_handle(const std::string& name, int pages, int number = -1);

  // A logical page's bytes, from `offset` on (also while the page is mapped in the frame).
  std::vector<uint8_t> read_page(uint16_t handle, int page, size_t offset, size_t n);
  void write_page(uint16_t handle, int page, size_t offset, const void* bytes, size_t n);

  // From now on `function` fails with `code` (0 makes it work again).
  void fail(Function function, uint8_t code = kErrorInternal);

  // AX of every INT 67h call so far.
  const std::vector<uint16_t>& calls() const { return calls_; }

 private:
  struct Handle {
    std::array<uint8_t, 8> name{};
    std::vector<std::vector<uint8_t>> pages;
  };
  struct Mapping {             // what a physical page shows
    uint16_t handle = 0xFFFF;  // 0xFFFF: nothing mapped (the page keeps a store of its own)
    uint16_t page = 0xFFFF;
  };

  void serve(Regs& regs);
  uint8_t failure(Function function) const;
  uint8_t map(uint16_t handle, uint16_t logical, uint16_t physical);
  std::vector<uint8_t>& store_of(const Mapping& mapping, int physical);
  void sync_out(int physical);  // frame -> the store of what is mapped there
  void sync_in(int physical);   // the store of what is mapped there -> frame

  Machine& machine_;
  std::map<uint16_t, Handle> handles_;
  std::array<Mapping, kPhysicalPages> mapped_{};
  std::array<std::vector<uint8_t>, kPhysicalPages> unmapped_;  // what an unmapped page shows
  std::map<Function, uint8_t> failures_;
  std::vector<uint16_t> calls_;
};

}  // namespace rozu::host
