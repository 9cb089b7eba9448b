// INT 67h of the EMS stand-in: one switch on AH.
#include "tests/host/machine/ems.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {

namespace {

constexpr char kDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
// Programs look for an EMS driver by taking the segment of the INT 67h vector and comparing the 8
// bytes at offset 10 with the device name.
constexpr uint16_t kDeviceNameOffset = 10;

// The product is narrowed to 16 bits, so the page frame has to fit in one segment.
uint16_t frame_offset(int physical) {
  return static_cast<uint16_t>(static_cast<size_t>(physical) * EmsStandIn::kPageSize);
}

}  // namespace

// The present contents of the page frame are kept first, as what each physical page shows while
// nothing is mapped there. Then the name and the vector are put in place for programs that look
// for the driver. The service captures `this`, so the object must stay where it is until the
// destructor takes the service out.
EmsStandIn::EmsStandIn(Machine& machine) : machine_(machine) {
  for (int p = 0; p < kPhysicalPages; ++p) {
    auto& store = unmapped_[static_cast<size_t>(p)];
    store.resize(kPageSize);
    machine_.read_block(layout::kEmsPageFrame, frame_offset(p), store.data(), kPageSize);
  }
  machine_.write_block(layout::kEmsDriverSegment, kDeviceNameOffset, kDeviceName,
                       sizeof kDeviceName);
  machine_.set_vector(0x67, layout::kEmsDriverSegment, 0x0000);
  machine_.set_service(0x67, [this](Machine&, Regs& regs) { serve(regs); });
}

EmsStandIn::~EmsStandIn() { machine_.set_service(0x67, {}); }

// A negative number asks for the lowest free handle, counting from 1. A given number is used as it
// is, and if it exists its pages are replaced by zeroed ones.
uint16_t EmsStandIn::create_named_handle(const std::string& name, int pages, int number) {
  assert(name.size() <= 8 && pages >= 0);
  uint16_t n = 1;
  if (number >= 0) {
    n = static_cast<uint16_t>(number);
  } else {
    while (handles_.count(n) != 0) ++n;
  }
  Handle& h = handles_[n];
  std::copy(name.begin(), name.end(), h.name.begin());
  h.pages.assign(static_cast<size_t>(pages), std::vector<uint8_t>(kPageSize, 0));
  return n;
}

// Handle 0xFFFF marks a physical page with nothing mapped, which has a store of its own. For other
// mappings `at` throws if the handle or the page does not exist.
std::vector<uint8_t>& EmsStandIn::store_of(const Mapping& mapping, int physical) {
  if (mapping.handle == 0xFFFF) return unmapped_[static_cast<size_t>(physical)];
  return handles_.at(mapping.handle).pages.at(mapping.page);
}

// The program writes straight into the page frame in machine memory, so the store is out of date
// while its page is mapped. This copies the frame back, and it has to run before the mapping
// changes or the store is read.
void EmsStandIn::sync_out(int physical) {
  auto& store = store_of(mapped_[static_cast<size_t>(physical)], physical);
  machine_.read_block(layout::kEmsPageFrame, frame_offset(physical), store.data(), kPageSize);
}

// The other direction: shows the store of the current mapping in the frame, and so runs after the
// mapping has changed.
void EmsStandIn::sync_in(int physical) {
  auto& store = store_of(mapped_[static_cast<size_t>(physical)], physical);
  machine_.write_block(layout::kEmsPageFrame, frame_offset(physical), store.data(), kPageSize);
}

std::vector<uint8_t> EmsStandIn::read_page(uint16_t handle, int page, size_t offset, size_t n) {
  assert(offset + n <= kPageSize);
  for (int p = 0; p < kPhysicalPages; ++p) {
    const Mapping& m = mapped_[static_cast<size_t>(p)];
    // If the page is mapped, its newest bytes are in the frame.
    if (m.handle == handle && m.page == page) sync_out(p);
  }
  const auto& store = handles_.at(handle).pages.at(static_cast<size_t>(page));
  return {store.begin() + static_cast<std::ptrdiff_t>(offset),
          store.begin() + static_cast<std::ptrdiff_t>(offset + n)};
}

void EmsStandIn::write_page(uint16_t handle, int page, size_t offset, const void* bytes, size_t n) {
  assert(offset + n <= kPageSize);
  for (int p = 0; p < kPhysicalPages; ++p) {
    const Mapping& m = mapped_[static_cast<size_t>(p)];
    // The frame is fetched first because just n bytes are replaced; the copy back below would
    // otherwise undo what the program wrote elsewhere in the page.
    if (m.handle == handle && m.page == page) sync_out(p);
  }
  auto& store = handles_.at(handle).pages.at(static_cast<size_t>(page));
  std::memcpy(store.data() + offset, bytes, n);
  for (int p = 0; p < kPhysicalPages; ++p) {
    const Mapping& m = mapped_[static_cast<size_t>(p)];
    if (m.handle == handle && m.page == page) sync_in(p);
  }
}

// Makes the function fail with this code until it is called again with 0.
void EmsStandIn::fail(Function function, uint8_t code) {
  if (code == 0) {
    failures_.erase(function);
  } else {
    failures_[function] = code;
  }
}

uint8_t EmsStandIn::failure(Function function) const {
  auto it = failures_.find(function);
  return it == failures_.end() ? 0 : it->second;
}

// The arguments are checked before anything changes, so a refused call leaves the mapping alone.
// Logical page 0xFFFF unmaps the physical page, but the handle must still exist.
uint8_t EmsStandIn::map(uint16_t handle, uint16_t logical, uint16_t physical) {
  if (physical >= kPhysicalPages) return kErrorBadPhysicalPage;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kErrorBadHandle;
  if (logical != 0xFFFF && logical >= it->second.pages.size()) return kErrorBadLogicalPage;
  // The order matters: save the frame to the old page, switch, then load the new page. Switching
  // first would write the old bytes into the new page.
  sync_out(physical);
  mapped_[physical] = logical == 0xFFFF ? Mapping{} : Mapping{handle, logical};
  sync_in(physical);
  return 0;
}

// Each call is recorded with the AX it came with, before the handlers change it. A failure set
// through fail() is looked up before the work is done, and the status goes back in AH, 0 for
// success.
void EmsStandIn::serve(Regs& regs) {
  calls_.push_back(regs.ax);
  uint8_t status = 0;
  switch (regs.ah()) {
    case 0x40:  // status
      status = failure(Function::kStatus);
      break;
    case 0x41:  // page frame segment: BX
      status = failure(Function::kPageFrame);
      if (status == 0) regs.bx = layout::kEmsPageFrame;
      break;
    case 0x4E:  // page map: AL 00 save to ES:DI, 01 restore from DS:SI, 03 size of the save area
      if (regs.al() == 0x00) {
        status = failure(Function::kSaveMap);
        if (status != 0) break;
        for (int p = 0; p < kPhysicalPages; ++p) {
          // Four bytes per physical page: the handle word, then the page word. Page 2 is at DI +
          // 8. The cast makes the offset wrap within the segment.
          uint16_t at = static_cast<uint16_t>(regs.di + p * 4);
          machine_.poke_word(regs.es, at, mapped_[static_cast<size_t>(p)].handle);
          machine_.poke_word(regs.es, static_cast<uint16_t>(at + 2),
                             mapped_[static_cast<size_t>(p)].page);
        }
      } else if (regs.al() == 0x01) {
        status = failure(Function::kRestoreMap);
        if (status != 0) break;
        // The whole save area is read and checked before the first page is switched, so one bad
        // entry leaves the present map untouched.
        std::array<Mapping, kPhysicalPages> saved{};
        for (int p = 0; p < kPhysicalPages; ++p) {
          uint16_t at = static_cast<uint16_t>(regs.si + p * 4);
          saved[static_cast<size_t>(p)] = {
              machine_.peek_word(regs.ds, at),
              machine_.peek_word(regs.ds, static_cast<uint16_t>(at + 2))};
          const Mapping& m = saved[static_cast<size_t>(p)];
          if (m.handle != 0xFFFF &&
              (handles_.count(m.handle) == 0 || m.page >= handles_.at(m.handle).pages.size())) {
            status = kErrorInternal;  // a corrupt save area
          }
        }
        if (status != 0) break;
        for (int p = 0; p < kPhysicalPages; ++p) {
          // Same save, switch and load as in map, here for each physical page.
          sync_out(p);
          mapped_[static_cast<size_t>(p)] = saved[static_cast<size_t>(p)];
          sync_in(p);
        }
      } else if (regs.al() == 0x03) {
        status = failure(Function::kSaveSize);
        // The size goes back in AL, which the status written to AH at the end does not disturb.
        if (status == 0) regs.set_al(kSaveAreaSize);
      } else {
        status = kErrorBadSubfunction;
      }
      break;
    case 0x50:  // AL 00: map CX (logical, physical) pairs at DS:SI for handle DX
      if (regs.al() != 0x00) {
        status = kErrorBadSubfunction;
        break;
      }
      status = failure(Function::kMapPages);
      // Stops at the first pair that fails, and the pairs before it stay mapped. With CX = 0
      // nothing is mapped and the status is 0.
      for (uint16_t i = 0; status == 0 && i < regs.cx; ++i) {
        uint16_t at = static_cast<uint16_t>(regs.si + i * 4);
        status = map(regs.dx, machine_.peek_word(regs.ds, at),
                     machine_.peek_word(regs.ds, static_cast<uint16_t>(at + 2)));
      }
      break;
    case 0x54:  // AL 01: find the handle named by the 8 bytes at DS:SI: DX
      if (regs.al() != 0x01) {
        status = kErrorBadSubfunction;
        break;
      }
      status = failure(Function::kFindHandle);
      if (status == 0) {
        std::array<uint8_t, 8> name{};
        machine_.read_block(regs.ds, regs.si, name.data(), name.size());
        // All 8 bytes must match, padding included.
        auto it = std::find_if(handles_.begin(), handles_.end(),
                               [&](const auto& entry) { return entry.second.name == name; });
        if (it == handles_.end()) {
          status = kErrorNameNotFound;
        } else {
          regs.dx = it->first;
        }
      }
      break;
    default:  // other functions: not served
      status = kErrorBadFunction;
      break;
  }
  // Writes AH alone, so results already placed in AL, BX or DX stay.
  regs.set_ah(status);
}

}  // namespace rozu::host
