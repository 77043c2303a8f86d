/*
 * Checks quillet's disk writing by counting the expected layout a second time. LayOutImage decodes
 * the staged records, compares PlanDisk's plan with its own running count of sectors, writes the
 * image through the plan's layout into memory, and then walks the bytes from the system track to
 * the last free sector. The steps depend on each other: the image is written only after the plan
 * has passed and the files fit, and the byte checks index it by that layout. CheckListing stands
 * apart and tests one line of text.
 */
#include "trd_model.h"

#include <cstring>

#include "common/bytes.h"
#include "fuzz_check.h"
#include "quillet/messages.h"
#include "quillet/staging.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "quillet/trd_image.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"

namespace zxfuzz {

using namespace quillet;

namespace {

// Programs, number arrays and character arrays have the lowest type codes, 0 to 2 on tape; code
// files and unknown types get no trailer.
bool HasTrailer(const StagingRecord& record) { return record.type <= kTapeTypeCharacterArray; }

// The disk that quillet writes, counted here on its own.
constexpr int kTracks = 160;
constexpr int kSectorsPerTrack = 16;
// Track 0 holds the catalogue and the disk information, which leaves 159 * 16 = 2544 sectors for
// files.
constexpr int32_t kFreeOnEmptyDisk = (kTracks - 1) * kSectorsPerTrack;

bool AllZero(const uint8_t* bytes, std::size_t count) {
  static const uint8_t kZeros[4096] = {};
  // `piece` is set in the body before the loop header steps by it: 10000 bytes go as 4096, 4096
  // and 1808. A count of 0 reads nothing and gives true.
  for (std::size_t piece = 0; count > 0; bytes += piece, count -= piece) {
    piece = count < sizeof kZeros ? count : sizeof kZeros;
    if (std::memcmp(bytes, kZeros, piece) != 0) return false;
  }
  return true;
}

// The record with its name as the disk gets it: a first byte that TR-DOS
// reads as the catalogue's end or a deleted file made '_'.
StagingRecord DiskName(StagingRecord record) {
  if (record.name[0] == 0x00 || record.name[0] == 0x01) record.name[0] = '_';
  return record;
}

}  // namespace

int LayOutImage(const std::vector<StagedFile>& files) {
  FUZZ_CHECK(files.size() <= static_cast<std::size_t>(kMaxStaged));
  // The converter's own plan of the same disk, held against the layout below.
  std::vector<StagingRecord> records;
  for (const StagedFile& file : files) {
    FUZZ_CHECK(file.head.size() == kStagingRecordSize);
    records.push_back(DecodeStagingRecord(file.head.data()));
  }
  const DiskPlan plan = PlanDisk(records);
  const trdos::Layout& layout = plan.layout;

  // Where each file must go: one after the other from sector 0 of track 1.
  int32_t free_sectors = kFreeOnEmptyDisk;
  // `k` counts staged files and `entries` only the valid ones: with an invalid record between two
  // valid ones, entry 1 is staged file 2.
  std::size_t entries = 0;
  uint32_t used = 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const StagingRecord& record = records[k];
    if (record.valid == 0) continue;
    const uint32_t count = SectorCount(record);
    const uint32_t bytes = record.length + (HasTrailer(record) ? trdos::kTrailerSize : 0u);
    // The count must be the bytes rounded up to whole sectors: 260 bytes need 2, since 512 >= 260
    // and 512 < 516. Zero bytes need 0.
    FUZZ_CHECK(count * zx::kSectorSize >= bytes &&
               count * zx::kSectorSize < bytes + zx::kSectorSize);
    free_sectors -= static_cast<int32_t>(count);
    // Exactly 0 still fits. Below 0 this file ends the layout: the plan must hold only the entries
    // before it, smaller files after it are not tried, and no image is written.
    if (free_sectors < 0) {
      FUZZ_CHECK(plan.reason == LeftOff::kNoRoom && plan.left_off == static_cast<int>(k) &&
                 plan.files.size() == entries && layout.entries.size() == entries);
      return static_cast<int>(k);
    }
    FUZZ_CHECK(plan.files.size() > entries && layout.entries.size() > entries);
    FUZZ_CHECK(plan.files[entries].staged == static_cast<int>(k));
    const trdos::CatalogueEntry& placed = layout.entries[entries];
    // Positions count from the start of the disk, so the 16 sectors of track 0 are added: with 20
    // used, sector 36 is track 2, sector 4.
    const trdos::Position position =
        trdos::PositionOf(kSectorsPerTrack + static_cast<int32_t>(used));
    FUZZ_CHECK(placed.file.sectors == count && placed.first.track == position.track &&
               placed.first.sector == position.sector);
    // An empty file after a full disk starts where the free space would, past
    // the last track, as the disk information sector's first free sector does.
    FUZZ_CHECK(position.track >= 1 &&
               (position.track < kTracks ||
                (count == 0 && position.track == kTracks && position.sector == 0)));
    used += count;
    ++entries;
  }
  FUZZ_CHECK(plan.left_off == -1 && plan.files.size() == entries &&
             layout.entries.size() == entries);
  FUZZ_CHECK(layout.free_sectors == free_sectors);
  FUZZ_CHECK(trdos::LinearSector(layout.first_free) ==
             kSectorsPerTrack + static_cast<int32_t>(used));

  // The image, written by the writer that quillet runs.
  trdos::MemorySink sink;
  sink.bytes().reserve(kImageSize);
  trdos::ImageWriter writer(layout, sink);
  // The sink's bytes are checked as one run, so the calls follow the disk's order: system track,
  // files as planned, free sectors.
  WriteSystemTrack(writer);
  FUZZ_CHECK(sink.bytes().size() == trdos::kSystemTrackSize);
  for (const PlannedFile& planned : plan.files) {
    const StagedFile& file = files[static_cast<std::size_t>(planned.staged)];
    // The writer gets a bare pointer and the record's length, so a shorter buffer would be read
    // past its end.
    FUZZ_CHECK(file.data.size() >= planned.record.length);
    writer.WriteFile(file.data.data(), planned.record.length, TrdTrailer(planned.record));
  }
  writer.WriteFreeSectors(kTracks * kSectorsPerTrack);
  const std::vector<uint8_t>& image = sink.bytes();
  FUZZ_CHECK(image.size() == kImageSize);

  // Track 0: the entries, zeros after them, the disk information.
  for (std::size_t k = 0; k < entries; ++k) {
    const uint8_t* entry = image.data() + k * trdos::kEntrySize;
    const StagingRecord& record = plan.files[k].record;
    const trdos::CatalogueEntry& placed = layout.entries[k];
    FUZZ_CHECK(std::memcmp(entry, DiskName(record).name, trdos::kNameSize) == 0);
    const uint8_t type = entry[trdos::kTypeField];
    // A type above kTapeTypeCode also counts as code here.
    FUZZ_CHECK(type ==
               (record.type == kTapeTypeProgram ? trdos::kBasicType
                : record.type == kTapeTypeNumberArray || record.type == kTapeTypeCharacterArray
                    ? trdos::kDataType
                    : trdos::kCodeType));
    FUZZ_CHECK(entry[trdos::kSectorsField] == placed.file.sectors);
    FUZZ_CHECK(entry[trdos::kFirstSectorField] == placed.first.sector &&
               entry[trdos::kFirstTrackField] == placed.first.track);
  }
  FUZZ_CHECK(AllZero(image.data() + entries * trdos::kEntrySize,
                     trdos::kCatalogueSize - entries * trdos::kEntrySize));
  const uint8_t* info = image.data() + trdos::kInfoOffset;
  FUZZ_CHECK(info[trdos::kInfoFirstFreeSector] == layout.first_free.sector);
  FUZZ_CHECK(info[trdos::kInfoFirstFreeTrack] == layout.first_free.track);
  FUZZ_CHECK(info[trdos::kInfoFileCount] == entries);
  FUZZ_CHECK(zx::GetLe16(info + trdos::kInfoFreeSectors) == free_sectors);
  FUZZ_CHECK(info[trdos::kInfoDiskType] == trdos::kDiskType80Double &&
             info[trdos::kInfoTrdosId] == trdos::kTrdosId);
  FUZZ_CHECK(std::memcmp(info + trdos::kInfoLabel, kDiskLabel, trdos::kNameSize) == 0);
  // Whatever the tape names, TR-DOS reads every entry.
  const trdos::CatalogueRead read = trdos::ReadCatalogue(image.data(), image.size());
  FUZZ_CHECK(read.fault == trdos::CatalogueFault::kNone);
  FUZZ_CHECK(read.catalogue.entries.size() == entries);

  // Each file's sectors: its data, then for programs and arrays the
  // trailer, then zeros; the free sectors are zeros to the image's end.
  std::size_t at = trdos::kSystemTrackSize;
  for (std::size_t k = 0; k < entries; ++k) {
    const StagingRecord& record = plan.files[k].record;
    const StagedFile& file = files[static_cast<std::size_t>(plan.files[k].staged)];
    const std::size_t size = layout.entries[k].file.sectors * zx::kSectorSize;
    // `at` adds up the sizes so far, so a gap or an overlap between files shows as a difference
    // from the entry's start.
    FUZZ_CHECK(at == static_cast<std::size_t>(trdos::LinearSector(layout.entries[k].first)) *
                         zx::kSectorSize);
    const uint8_t* sectors = image.data() + at;
    // An empty vector's data() may be null, which memcmp must not get even for no bytes.
    if (record.length > 0) FUZZ_CHECK(std::memcmp(sectors, file.data.data(), record.length) == 0);
    // An offset, not a count: where the zero padding starts within the file's sectors.
    std::size_t zeros = record.length;
    if (HasTrailer(record)) {
      const uint8_t* trailer = sectors + record.length;
      FUZZ_CHECK(trailer[0] == trdos::kTrailerMark0 && trailer[1] == trdos::kTrailerMark1);
      if (record.type == kTapeTypeProgram) {
        FUZZ_CHECK(zx::GetLe16(trailer + 2) == record.param1);
      } else {
        FUZZ_CHECK(trailer[2] == 0 && (trailer[3] & trdos::kArrayLetterMask) ==
                                          (record.array_name & trdos::kArrayLetterMask));
        FUZZ_CHECK((trailer[3] & trdos::kArrayKindMask) == (record.type == kTapeTypeNumberArray
                                                                ? trdos::kNumberArrayName
                                                                : trdos::kCharacterArrayName));
      }
      zeros += trdos::kTrailerSize;
    }
    FUZZ_CHECK(AllZero(sectors + zeros, size - zeros));
    at += size;
  }
  FUZZ_CHECK(at + static_cast<std::size_t>(free_sectors) * zx::kSectorSize == kImageSize);
  FUZZ_CHECK(AllZero(image.data() + at, kImageSize - at));
  return -1;
}

void CheckListing(const StagingRecord& record, const std::string& line) {
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  if (record.type > kTapeTypeCode) {
    FUZZ_CHECK(line == "Unknown header type " + std::to_string(record.type) + "\n");
    return;
  }
  const std::size_t kind = 10;
  const std::size_t name = DisplayName(DiskName(record)).size();
  // A shorter name is padded to ten: a name of 4 puts the comma at 10 + 1 + 10 = 21, the length at
  // 23 to 27 and " byte(s)" at 28, in a line of at least 37 characters.
  const std::size_t comma = kind + 1 + (name > 10 ? name : 10);
  // Tested first, since the checks after it index into the line.
  FUZZ_CHECK(line.size() >= comma + 2 + 5 + 8 + 1);
  FUZZ_CHECK(line[kind] == ' ' && line.compare(comma, 2, ", ") == 0);
  FUZZ_CHECK(line.compare(comma + 7, 8, " byte(s)") == 0);
}

}  // namespace zxfuzz
