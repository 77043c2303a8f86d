#include "trd_model.h"

#include <cstring>

#include "common/bytes.h"
#include "fuzz_check.h"
#include "quillet/messages.h"
#include "quillet/staging.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "quillet/trd_image.h"

namespace zxfuzz {

using namespace quillet;

namespace {

bool HasTrailer(const StagingRecord& record) { return record.type <= kTapeTypeCharacterArray; }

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
  static uint8_t image[kImageSize];
  std::size_t written = 0;
  auto write = [&](const uint8_t* bytes, std::size_t count) {
    FUZZ_CHECK(count <= kImageSize - written);
    std::memcpy(image + written, bytes, count);
    written += count;
  };

  // The catalogue.
  TrdPosition position;
  int32_t free_sectors = kFreeOnEmptyDisk;
  int entries = 0;
  uint32_t used = 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const StagingRecord& record = records[k];
    if (record.valid == 0) continue;
    const uint32_t count = SectorCount(record);
    const uint32_t bytes = record.length + (HasTrailer(record) ? kTrailerSize : 0u);
    FUZZ_CHECK(count * zx::kSectorSize >= bytes &&
               count * zx::kSectorSize < bytes + zx::kSectorSize);
    free_sectors -= static_cast<int32_t>(count);
    if (free_sectors < 0) {
      FUZZ_CHECK(plan.reason == LeftOff::kNoRoom && plan.left_off == static_cast<int>(k) &&
                 plan.files.size() == static_cast<std::size_t>(entries));
      return static_cast<int>(k);
    }
    FUZZ_CHECK(plan.files.size() > static_cast<std::size_t>(entries));
    const PlannedFile& planned = plan.files[static_cast<std::size_t>(entries)];
    FUZZ_CHECK(planned.sectors == count && planned.start.track == position.track &&
               planned.start.sector == position.sector);
    uint8_t entry[kTrdEntrySize];
    BuildTrdEntry(record, count, position, entry);
    FUZZ_CHECK(std::memcmp(entry, record.name, 8) == 0);
    FUZZ_CHECK(entry[8] == 'B' || entry[8] == 'C' || entry[8] == 'D');
    FUZZ_CHECK(entry[13] == (count & 0xFF));
    FUZZ_CHECK(entry[14] == position.sector && entry[15] == position.track);
    // Files follow each other from sector 0 of track 1.
    FUZZ_CHECK(position.track * kSectorsPerTrack + position.sector ==
               static_cast<int>(kSectorsPerTrack + used));
    FUZZ_CHECK(position.sector >= 0 && position.sector < kSectorsPerTrack);
    // An empty file after a full disk starts where the free space would, past
    // the last track, as the disk information sector's first free sector does.
    FUZZ_CHECK(position.track >= 1 &&
               (position.track < kTracks ||
                (count == 0 && position.track == kTracks && position.sector == 0)));
    write(entry, kTrdEntrySize);
    position = Advance(position, count);
    used += count;
    ++entries;
  }
  FUZZ_CHECK(free_sectors == kFreeOnEmptyDisk - static_cast<int32_t>(used));
  FUZZ_CHECK(position.track * kSectorsPerTrack + position.sector + free_sectors ==
             kTracks * kSectorsPerTrack);

  static uint8_t area[kInfoAreaSize];
  std::memset(area, 0, kCatalogueSize);
  write(area, static_cast<std::size_t>(kMaxStaged - entries) * kTrdEntrySize);
  FUZZ_CHECK(written == kCatalogueSize);
  std::memset(area, 0, kInfoAreaSize);
  BuildDiskInfo(position, entries, free_sectors, area);
  FUZZ_CHECK(area[kInfoFirstFreeSector] == position.sector);
  FUZZ_CHECK(area[kInfoFirstFreeTrack] == position.track);
  FUZZ_CHECK(area[kInfoFileCount] == entries);
  FUZZ_CHECK(zx::GetLe16(area + kInfoFreeSectors) == free_sectors);
  FUZZ_CHECK(area[kInfoDiskType] == kDiskType80Double && area[kInfoTrdosId] == kTrdosId);
  write(area, kInfoAreaSize);
  FUZZ_CHECK(plan.left_off == -1 && plan.files.size() == static_cast<std::size_t>(entries));
  FUZZ_CHECK(plan.free_sectors == free_sectors && plan.first_free.track == position.track &&
             plan.first_free.sector == position.sector);
  static uint8_t track[kSystemTrackSize];
  BuildSystemTrack(plan, track);
  FUZZ_CHECK(std::memcmp(track, image, kSystemTrackSize) == 0);

  // The data, each file completed to its last sector in a buffer of exactly
  // its sectors, so that a fill past them is an overflow.
  for (std::size_t k = 0; k < records.size(); ++k) {
    const StagingRecord& record = records[k];
    const StagedFile& file = files[k];
    const uint32_t count = record.valid != 0 ? SectorCount(record) : 0;
    if (count == 0) continue;
    FUZZ_CHECK(file.data.size() >= record.length);
    const std::size_t size = count * zx::kSectorSize;
    std::vector<uint8_t> sectors(size);
    if (record.length > 0) std::memcpy(sectors.data(), file.data.data(), record.length);
    const std::size_t rest = size - record.length;
    FillLastSector(record, rest, sectors.data() + record.length);
    if (HasTrailer(record) && rest >= kTrailerSize) {
      FUZZ_CHECK(sectors[record.length] == 0x80 && sectors[record.length + 1] == 0xAA);
    }
    for (std::size_t i = record.length + (HasTrailer(record) && rest >= kTrailerSize ? 4 : 0);
         i < size; ++i) {
      FUZZ_CHECK(sectors[i] == 0);
    }
    write(sectors.data(), size);
  }

  // The free sectors complete the image to its exact size.
  FUZZ_CHECK(written + static_cast<std::size_t>(free_sectors) * zx::kSectorSize == kImageSize);
  return -1;
}

void CheckListing(const StagingRecord& record, const std::string& line) {
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  if (record.type > kTapeTypeCode) {
    FUZZ_CHECK(line == "Unknown header type " + std::to_string(record.type) + "\n");
    return;
  }
  const std::size_t kind = 10;
  const std::size_t name = DisplayName(record).size();
  const std::size_t comma = kind + 1 + (name > 10 ? name : 10);
  FUZZ_CHECK(line.size() >= comma + 2 + 5 + 8 + 1);
  FUZZ_CHECK(line[kind] == ' ' && line.compare(comma, 2, ", ") == 0);
  FUZZ_CHECK(line.compare(comma + 7, 8, " byte(s)") == 0);
}

}  // namespace zxfuzz
