#include "quillet/trd_image.h"

#include <cstring>

#include "common/bytes.h"

namespace quillet {

namespace {

bool IsArray(const StagingRecord& record) {
  return record.type == kTypeNumberArray || record.type == kTypeCharacterArray;
}

bool HasTrailer(const StagingRecord& record) {
  return record.type == kTypeProgram || IsArray(record);
}

}  // namespace

uint32_t SectorCount(const StagingRecord& record) {
  const uint32_t bytes = record.length + (HasTrailer(record) ? kTrailerSize : 0u);
  return (bytes + kSectorSize - 1) / kSectorSize;
}

TrdPosition Advance(TrdPosition position, uint32_t count) {
  const uint32_t linear =
      static_cast<uint32_t>(position.track * kSectorsPerTrack + position.sector) + count;
  position.track = static_cast<int>(linear / kSectorsPerTrack);
  position.sector = static_cast<int>(linear % kSectorsPerTrack);
  return position;
}

void BuildTrdEntry(const StagingRecord& record, uint32_t count, TrdPosition start,
                   uint8_t* out) {
  std::memcpy(out, record.name, 8);
  if (record.type == kTypeProgram) {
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
  std::memset(out, 0, kSectorSize);
  out[kInfoFirstFreeSector] = static_cast<uint8_t>(first_free.sector);
  out[kInfoFirstFreeTrack] = static_cast<uint8_t>(first_free.track);
  out[kInfoDiskType] = kDiskType80Double;
  out[kInfoFileCount] = static_cast<uint8_t>(file_count);
  zx::PutLe16(out + kInfoFreeSectors, static_cast<uint16_t>(free_sectors & 0xFFFF));
  out[kInfoTrdosId] = kTrdosId;
  std::memset(out + kInfoBlanks, ' ', 9);
  std::memcpy(out + kInfoLabel, kDiskLabel, 8);
}

void FillLastSector(const StagingRecord& record, std::size_t rest, uint8_t* out) {
  std::memset(out, 0, rest);
  if (!HasTrailer(record) || rest < kTrailerSize) return;
  out[0] = 0x80;
  out[1] = 0xAA;
  if (record.type == kTypeProgram) {
    zx::PutLe16(out + 2, record.param1);
  } else {
    out[2] = 0x00;
    const uint8_t kind = record.type == kTypeNumberArray ? 0x80 : 0xC0;
    out[3] = static_cast<uint8_t>(kind | (record.array_name & 0x3F));
  }
}

}  // namespace quillet
