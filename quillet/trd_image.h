// The pieces of an 80-track double-sided TR-DOS disk image: catalogue
// entries, sector counts, the disk information sector and the trailer that
// completes a file's last sector. Pure functions over byte buffers.
#ifndef ZX_QUILLET_TRD_IMAGE_H
#define ZX_QUILLET_TRD_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "quillet/records.h"

namespace quillet {

constexpr int kTracks = 160;  // 80 cylinders, two sides
constexpr int kSectorsPerTrack = 16;
constexpr std::size_t kSectorSize = 256;
constexpr std::size_t kImageSize = 655360;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kCatalogueSize = kMaxStaged * kEntrySize;  // sectors 0 to 7
constexpr std::size_t kInfoAreaSize = 2048;  // disk information and sectors 9 to 15
constexpr int32_t kFreeOnEmptyDisk = (kTracks - 1) * kSectorsPerTrack;  // 2544
constexpr uint32_t kMaxEntrySectors = 255;  // entry byte 13 counts no more
constexpr std::size_t kTrailerSize = 4;

// Disk information sector offsets and values.
constexpr std::size_t kInfoFirstFreeSector = 0xE1;
constexpr std::size_t kInfoFirstFreeTrack = 0xE2;
constexpr std::size_t kInfoDiskType = 0xE3;
constexpr std::size_t kInfoFileCount = 0xE4;
constexpr std::size_t kInfoFreeSectors = 0xE5;
constexpr std::size_t kInfoTrdosId = 0xE7;
constexpr std::size_t kInfoBlanks = 0xEB;
constexpr std::size_t kInfoLabel = 0xF5;
constexpr uint8_t kDiskType80Double = 0x16;
constexpr uint8_t kTrdosId = 0x10;
constexpr char kDiskLabel[] = "QUILLET ";

// A sector of the disk; files start at sector 0 of track 1.
struct TrdPosition {
  int sector = 0;
  int track = 1;
};

// Sectors a tape file takes: programs and arrays with the 4-byte trailer,
// code its data alone. Counted in 32 bits, so that a file too long for a
// catalogue entry shows as more than kMaxEntrySectors.
uint32_t SectorCount(const StagingRecord& record);

// The position `count` sectors on.
TrdPosition Advance(TrdPosition position, uint32_t count);

// The 16-byte catalogue entry (TrdEntry); `count` at most 255.
void BuildTrdEntry(const StagingRecord& record, uint32_t count, TrdPosition start,
                   uint8_t* out);

// Fills the 256-byte disk information sector.
void BuildDiskInfo(TrdPosition first_free, int file_count, int32_t free_sectors, uint8_t* out);

// Fills the `rest` bytes after a file's data to the end of its last
// sector: for programs and arrays the trailer first, then zeros.
void FillLastSector(const StagingRecord& record, std::size_t rest, uint8_t* out);

}  // namespace quillet

#endif
