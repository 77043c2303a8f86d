// Whether the programs, 112 bytes higher and rewritten, still fit.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/listing.h"
#include "basic/number.h"
#include "common/bytes.h"
#include "trdboot/disk_work.h"
#include "trdos/command.h"
#include "trdos/names.h"

namespace trdboot {

// What moves when the program starts 112 bytes higher and grows: the
// addresses it names must stay clear of it, and it must fit below CLEAR.
Stop DiskWork::CheckMemory() {
  // One past the highest byte that a moved program and its variables may take. It is the maximum
  // over the programs, and the second loop holds each moved program to it, not just to its own
  // size.
  uint32_t high = 0;
  for (const BasicFile& file : basic_) {
    if (file.runs_from_trdos) continue;  // where TR-DOS has it already
    // `top` is an exclusive end, so a program whose last byte is at kStartRamtop itself still
    // fits.
    const uint32_t top = trdos::kDiskProgramStart + file.new_total + trdos::kRoomAboveProgram;
    // A program is loaded before any CLEAR of its own has run.
    if (top > trdos::kStartRamtop + 1u) return Stop{Reason::kNoRoomToLoad, Index(file), -1};
    high = std::max<uint32_t>(high, top + VariableRoom(file));
  }
  for (const BasicFile& file : basic_) {
    if (file.runs_from_trdos) continue;
    const Analysis& a = file.analysis;
    const int index = Index(file);
    for (const Noted<uint16_t>& clear : a.clear_values) {
      if (clear.value < high) return Stop{Reason::kNoRoomBelowClear, index, clear.node};
    }
    for (const Noted<uint16_t>& address : a.addresses) {
      // The range is half open: 23627 to 23654 are refused, 23655 is not.
      if (address.value >= kFirstPointer && address.value < kPointersEnd) {
        return Stop{Reason::kSystemPointer, index, address.node};
      }
      if (address.value >= trdos::kChannelArea && address.value < high) {
        return Stop{Reason::kAddressInProgram, index, address.node};
      }
    }
    for (const Noted<double>& number : a.numbers) {
      if (number.value >= kFirstPointer && number.value < kPointersEnd) {
        return Stop{Reason::kSystemPointer, index, number.node};
      }
      // A plain number counts as an address inside the program only when the program computes some
      // address; the pointer range above is refused either way.
      if (a.computed_address && number.value >= trdos::kChannelArea && number.value < high) {
        return Stop{Reason::kAddressInProgram, index, number.node};
      }
    }
    // `load_files` runs parallel to `loads`: the same index gives the catalogue entry that the
    // load reads.
    for (std::size_t l = 0; l < a.loads.size(); ++l) {
      const TapeLoad& load = a.loads[l];
      if (load.kind != LoadKind::kCode && load.kind != LoadKind::kScreen) continue;
      const trdos::Descriptor& d = entries_[static_cast<std::size_t>(file.load_files[l])].file;
      const uint32_t start = load.kind == LoadKind::kScreen ? kScreenStart
                             : load.has_address             ? load.address
                                                            : d.start;
      const uint32_t end = start + d.length;
      // A screen of 6912 bytes at 16384 ends at 23296 exactly and passes; one byte more reaches
      // the printer buffer and is refused if `high` lies above 16384. An end of 65536 is still
      // allowed.
      if (start < kScreenStart || end > 65536u || (end > kPrinterBuffer && start < high)) {
        return Stop{Reason::kLoadIntoSystem, index, load.node};
      }
    }
  }
  return Stop{};
}

uint32_t DiskWork::VariableRoom(const BasicFile& file) const {
  const Analysis& a = file.analysis;
  // The namespace is spelled out because inside this method the plain name would find the method,
  // not the type.
  std::vector<trdboot::VariableRoom> rooms = a.variables;
  for (std::size_t l = 0; l < a.loads.size(); ++l) {
    const TapeLoad& load = a.loads[l];
    if (load.kind != LoadKind::kNumberArray && load.kind != LoadKind::kCharArray) continue;
    const uint32_t bytes = entries_[static_cast<std::size_t>(file.load_files[l])].file.length +
                           kArrayHeadSize;
    auto known = std::find_if(rooms.begin(), rooms.end(), [&load](const trdboot::VariableRoom& r) {
      return r.name == load.array;
    });
    if (known == rooms.end()) {
      rooms.push_back({load.array, bytes});
    } else {
      // Loads into one array replace each other, so the largest counts, not the sum: files of 200
      // and 500 bytes need room for 500 and one head.
      known->bytes = std::max(known->bytes, bytes);
    }
  }
  uint32_t room = 0;
  for (const trdboot::VariableRoom& r : rooms) room += r.bytes;
  return room;
}

}  // namespace trdboot
