#include "quillet/trd_image.h"

#include <cstring>

#include "common/platform.h"

namespace quillet {

namespace {

bool IsArray(const StagingRecord& record) {
  return record.type == kTapeTypeNumberArray || record.type == kTapeTypeCharacterArray;
}

bool HasTrailer(const StagingRecord& record) {
  return record.type == kTapeTypeProgram || IsArray(record);
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

uint32_t SectorCount(const StagingRecord& record) {
  const uint32_t bytes = record.length + (HasTrailer(record) ? kTrailerSize : 0u);
  return (bytes + zx::kSectorSize - 1) / zx::kSectorSize;
}

TrdPosition Advance(TrdPosition position, uint32_t count) {
  const uint32_t linear =
      static_cast<uint32_t>(position.track * kSectorsPerTrack + position.sector) + count;
  position.track = static_cast<int>(linear / kSectorsPerTrack);
  position.sector = static_cast<int>(linear % kSectorsPerTrack);
  return position;
}

LeftOff EntryRefusal(int entries, const StagingRecord& record) {
  if (entries >= kMaxStaged) return LeftOff::kCatalogueFull;
  if (SectorCount(record) > kMaxEntrySectors) return LeftOff::kTooLong;
  return LeftOff::kNone;
}

DiskPlan PlanDisk(const std::vector<StagingRecord>& records) {
  DiskPlan plan;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const StagingRecord& record = records[k];
    if (record.valid == 0) continue;
    const uint32_t sectors = SectorCount(record);
    LeftOff reason = EntryRefusal(static_cast<int>(plan.files.size()), record);
    if (reason == LeftOff::kNone && sectors > static_cast<uint32_t>(plan.free_sectors)) {
      reason = LeftOff::kNoRoom;
    }
    if (reason != LeftOff::kNone) {
      plan.left_off = static_cast<int>(k);
      plan.reason = reason;
      break;
    }
    plan.files.push_back(PlannedFile{static_cast<int>(k), record, sectors, plan.first_free});
    plan.first_free = Advance(plan.first_free, sectors);
    plan.free_sectors -= static_cast<int32_t>(sectors);
  }
  return plan;
}

void BuildTrdEntry(const StagingRecord& record, uint32_t count, TrdPosition start, uint8_t* out) {
  std::memcpy(out, record.name, kTrdNameSize);
  if (record.type == kTapeTypeProgram) {
    out[8] = 'B';
    zx::PutLe16(out + 9, record.length);
    zx::PutLe16(out + 11, record.param2);
  } else if (IsArray(record)) {
    out[8] = 'D';
    zx::PutLe16(out + 9, 0);
    zx::PutLe16(out + 11, record.length);
  } else {
    out[8] = 'C';
    zx::PutLe16(out + 9, record.param1);
    zx::PutLe16(out + 11, record.length);
  }
  out[13] = static_cast<uint8_t>(count & 0xFF);
  out[14] = static_cast<uint8_t>(start.sector);
  out[15] = static_cast<uint8_t>(start.track);
}

void BuildDiskInfo(TrdPosition first_free, int file_count, int32_t free_sectors, uint8_t* out) {
  std::memset(out, 0, zx::kSectorSize);
  out[kInfoFirstFreeSector] = static_cast<uint8_t>(first_free.sector);
  out[kInfoFirstFreeTrack] = static_cast<uint8_t>(first_free.track);
  out[kInfoDiskType] = kDiskType80Double;
  out[kInfoFileCount] = static_cast<uint8_t>(file_count);
  zx::PutLe16(out + kInfoFreeSectors, static_cast<uint16_t>(free_sectors & 0xFFFF));
  out[kInfoTrdosId] = kTrdosId;
  std::memset(out + kInfoBlanks, ' ', 9);
  std::memcpy(out + kInfoLabel, kDiskLabel, 8);
}

void BuildSystemTrack(const DiskPlan& plan, uint8_t* out) {
  std::memset(out, 0, kSystemTrackSize);
  uint8_t* entry = out;
  for (const PlannedFile& file : plan.files) {
    BuildTrdEntry(file.record, file.sectors, file.start, entry);
    entry += kTrdEntrySize;
  }
  BuildDiskInfo(plan.first_free, static_cast<int>(plan.files.size()), plan.free_sectors,
                out + kCatalogueSize);
}

void FillLastSector(const StagingRecord& record, std::size_t rest, uint8_t* out) {
  std::memset(out, 0, rest);
  if (!HasTrailer(record) || rest < kTrailerSize) return;
  out[0] = 0x80;
  out[1] = 0xAA;
  if (record.type == kTapeTypeProgram) {
    zx::PutLe16(out + 2, record.param1);
  } else {
    out[2] = 0x00;
    const uint8_t kind = record.type == kTapeTypeNumberArray ? 0x80 : 0xC0;
    out[3] = static_cast<uint8_t>(kind | (record.array_name & 0x3F));
  }
}

// The name grows with the TAP name: no length is refused here; a name the
// system cannot create is reported when the image is created.
std::string MakeTrdName(const char* tap_name) {
  const char* base = zx::BaseNameEitherSlash(tap_name);
  std::string name = base == nullptr ? "" : base;
  const std::size_t length = name.size();
  bool has_tap = length >= 5;
  for (std::size_t i = 0; has_tap && i < 4; ++i) {
    has_tap = FoldCase(name[length - 4 + i]) == ".tap"[i];
  }
  if (has_tap) name.resize(length - 4);
  return name + ".trd";
}

}  // namespace quillet
