// The 80-track double-sided TR-DOS disk image: the plan of where each tape
// file goes, catalogue entries, sector counts, the disk information sector,
// the trailer that completes a file's last sector, and the image's name.
// Pure functions over byte buffers and records.
#ifndef ZX_QUILLET_TRD_IMAGE_H
#define ZX_QUILLET_TRD_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "quillet/records.h"

namespace quillet {

constexpr int kTracks = 160;  // 80 cylinders, two sides
constexpr int kSectorsPerTrack = 16;
constexpr std::size_t kImageSize = 655360;
constexpr std::size_t kTrdEntrySize = 16;  // one catalogue entry
constexpr std::size_t kTrdNameSize = 8;    // name bytes of a catalogue entry
constexpr std::size_t kCatalogueSize = kMaxStaged * kTrdEntrySize;  // sectors 0 to 7
constexpr std::size_t kInfoAreaSize = 2048;  // disk information and sectors 9 to 15
constexpr std::size_t kSystemTrackSize = kCatalogueSize + kInfoAreaSize;  // track 0
constexpr int32_t kFreeOnEmptyDisk = (kTracks - 1) * kSectorsPerTrack;    // 2544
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

// Why a complete tape file stays off the disk.
enum class LeftOff {
  kNone,
  kCatalogueFull,  // 128 files stand in the catalogue already
  kTooLong,        // more than 255 sectors
  kNoRoom,         // more sectors than the disk has left
};

// Whether a tape file can take catalogue entry number `entries` (0 the
// first): the catalogue's limit is looked at before the file's own length.
// A file of more than 255 sectors has no correct catalogue entry, so it is
// refused alike on both builds. The room left is the plan's to judge.
LeftOff EntryRefusal(int entries, const StagingRecord& record);

// A tape file's place on the disk.
struct PlannedFile {
  int staged = 0;  // its index among the records planned
  StagingRecord record;
  uint32_t sectors = 0;
  TrdPosition start;
};

// The disk for the records in staging order, up to the first file that
// cannot go on it.
struct DiskPlan {
  std::vector<PlannedFile> files;  // the catalogue, in order
  TrdPosition first_free;
  int32_t free_sectors = kFreeOnEmptyDisk;
  int left_off = -1;  // the index of the first record left off; -1 for none
  LeftOff reason = LeftOff::kNone;
};

// Plans the disk. A record found invalid takes no entry and no sector; the
// plan stops at the first file left off, which takes nothing either.
DiskPlan PlanDisk(const std::vector<StagingRecord>& records);

// The 16-byte catalogue entry (TrdEntry); `count` at most 255.
void BuildTrdEntry(const StagingRecord& record, uint32_t count, TrdPosition start, uint8_t* out);

// Fills the 256-byte disk information sector.
void BuildDiskInfo(TrdPosition first_free, int file_count, int32_t free_sectors, uint8_t* out);

// Fills track 0 (kSystemTrackSize bytes) for the plan: the catalogue with
// an entry for each planned file and zeros after them, the disk information
// sector and the zero sectors after it.
void BuildSystemTrack(const DiskPlan& plan, uint8_t* out);

// Fills the `rest` bytes after a file's data to the end of its last
// sector: for programs and arrays the trailer first, then zeros.
void FillLastSector(const StagingRecord& record, std::size_t rest, uint8_t* out);

// The image name for a TAP name: its base name by zx::BaseNameEitherSlash,
// ".tap" of any case replaced by ".trd" when the base name has at least 5
// characters, else ".trd" added.
std::string MakeTrdName(const char* tap_name);

}  // namespace quillet

#endif
