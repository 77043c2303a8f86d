// Which file each load reads, and the files that no load reads.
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

// Whether entry k is what a load asks for: the type, and the name as
// TR-DOS compares it, the first 8 characters padded with blanks.
bool DiskWork::Fits(const TapeLoad& load, int k) const {
  const trdos::CatalogueEntry& e = entries_[static_cast<std::size_t>(k)];
  const uint8_t* original = catalogue_.entries[static_cast<std::size_t>(k)].file.name;
  if (!Live(k) || k == own_boot_ || Headerless(k)) return false;
  switch (load.kind) {
    case LoadKind::kProgram:
      if (e.file.type != trdos::kBasicType) return false;
      break;
    case LoadKind::kCode:
    case LoadKind::kScreen:
      if (e.file.type != trdos::kCodeType) return false;
      break;
    case LoadKind::kNumberArray:
    case LoadKind::kCharArray: {
      if (e.file.type != trdos::kDataType) return false;
      const uint8_t* trailer = DataOf(k) + e.file.length;
      if (e.file.length + trdos::kTrailerSize > SectorBytes(k) ||
          trailer[0] != trdos::kTrailerMark0 || trailer[1] != trdos::kTrailerMark1) {
        return false;
      }
      const uint8_t kind = trailer[3] & trdos::kArrayKindMask;
      if (kind != (load.kind == LoadKind::kNumberArray ? trdos::kNumberArrayName
                                                       : trdos::kCharacterArrayName)) {
        return false;
      }
      break;
    }
  }
  if (load.name.empty()) return true;
  for (std::size_t c = 0; c < trdos::kNameSize; ++c) {
    const uint8_t want = c < load.name.size() ? load.name[c] : ' ';
    if (original[c] != want) return false;
  }
  return true;
}

Stop DiskWork::MapLoads() {
  for (BasicFile& file : basic_) {
    const std::vector<TapeLoad>& loads = file.analysis.loads;
    file.load_files.assign(loads.size(), -1);
    for (std::size_t l : MappingOrder(loads)) {
      const TapeLoad& load = loads[l];
      const int after = load.previous < 0 ? file.entry : file.load_files[load.previous];
      int found = -1;
      for (int k = after + 1; k < static_cast<int>(entries_.size()) && found < 0; ++k) {
        if (Fits(load, k)) found = k;
      }
      const Stop here{Reason::kNone, Index(file), load.node, found};
      if (found < 0) return Refuse(here, Reason::kNoFile);
      const std::size_t significant =
          load.name.size() -
          static_cast<std::size_t>(std::count(load.name.begin(), load.name.end(), ' '));
      // A disk name of 8 characters may be a longer tape name cut short:
      // with two files of it, which one the tape meant cannot be told.
      if (load.name.size() >= trdos::kNameSize && significant > 0) {
        for (int k = found + 1; k < static_cast<int>(entries_.size()); ++k) {
          if (Fits(load, k))
            return Refuse(Stop{here.reason, here.file, here.node, k}, Reason::kAmbiguousName);
        }
      }
      const trdos::Descriptor& d = entries_[static_cast<std::size_t>(found)].file;
      if (trdos::QuotedName(d.name).empty()) return Refuse(here, Reason::kBadName);
      if ((load.kind == LoadKind::kCode && load.has_length && d.length > load.length) ||
          (load.kind == LoadKind::kScreen && d.length > kScreenLength)) {
        return Refuse(here, Reason::kLengthTooShort);
      }
      if (load.kind == LoadKind::kProgram) {
        const BasicFile* chained = BasicAt(found);
        if (chained == nullptr || chained->autostart >= trdos::kNoAutostart) {
          return Refuse(here, Reason::kNoAutostartChain);
        }
        // TR-DOS clears the screen that the tape leaves to the program it loads.
        if (chained->analysis.stops_uncleared) return Refuse(here, Reason::kScreenDiffers);
      }
      file.load_files[l] = found;
    }
  }
  return Stop{};
}

std::vector<std::size_t> DiskWork::MappingOrder(const std::vector<TapeLoad>& loads) {
  std::vector<std::size_t> order;
  std::vector<bool> placed(loads.size(), false);
  while (order.size() < loads.size()) {
    const std::size_t before = order.size();
    for (std::size_t l = 0; l < loads.size(); ++l) {
      const int previous = loads[l].previous;
      if (!placed[l] && (previous < 0 || placed[static_cast<std::size_t>(previous)])) {
        placed[l] = true;
        order.push_back(l);
      }
    }
    if (order.size() == before) break;  // a cycle: the analysis refuses those
  }
  return order;
}

Stop DiskWork::Refuse(Stop stop, Reason reason) {
  stop.reason = reason;
  return stop;
}

Stop DiskWork::CheckLeftOver() {
  if (trdos_commands_) return Stop{};  // which files TR-DOS commands read is not followed
  std::vector<int> chain = {0};
  int last = first_;
  for (std::size_t c = 0; c < chain.size(); ++c) {
    const BasicFile& file = basic_[static_cast<std::size_t>(chain[c])];
    last = std::max(last, file.entry);
    for (std::size_t l = 0; l < file.load_files.size(); ++l) {
      const int read = file.load_files[l];
      last = std::max(last, read);
      if (file.analysis.loads[l].kind != LoadKind::kProgram) continue;
      for (std::size_t b = 0; b < basic_.size(); ++b) {
        if (basic_[b].entry == read &&
            std::find(chain.begin(), chain.end(), static_cast<int>(b)) == chain.end()) {
          chain.push_back(static_cast<int>(b));
        }
      }
    }
  }
  // A load passes a block without a header by, which machine code reads.
  for (int k = first_ + 1; k < last; ++k) {
    if (Live(k) && Headerless(k)) return Stop{Reason::kHeaderlessBlock, 0, -1, k};
  }
  for (int k = last + 1; k < static_cast<int>(entries_.size()); ++k) {
    if (Live(k) && k != own_boot_) return Stop{Reason::kTapeLeftOver, 0, -1, k};
  }
  return Stop{};
}

}  // namespace trdboot
