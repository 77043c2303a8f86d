// A disk image's catalogue through the TR-DOS part's reader. A catalogue
// read without a fault is one TR-DOS can trust: the counts agree with the
// entries, every file lies on the disk and in the image, before the first
// free sector, which the free count measures to the disk's end. With a
// fault, the entry it names is one of those read. The entries and the disk
// information decode and encode back to their bytes.
#include <cstdint>
#include <cstring>

#include "disk_input.h"
#include "fuzz_check.h"
#include "trdos/catalogue.h"

namespace {

using trdos::CatalogueFault;

void CheckCodecs(const zxfuzz::DiskImage& image, const trdos::CatalogueRead& read) {
  for (std::size_t k = 0; k < read.catalogue.entries.size(); ++k) {
    const uint8_t* bytes = image.data() + k * trdos::kEntrySize;
    uint8_t again[trdos::kEntrySize];
    trdos::EncodeEntry(read.catalogue.entries[k], again);
    FUZZ_CHECK(std::memcmp(again, bytes, trdos::kEntrySize) == 0);
  }
  if (image.size() < trdos::kInfoOffset + trdos::kSectorSize) return;
  const uint8_t* sector = image.data() + trdos::kInfoOffset;
  uint8_t again[trdos::kSectorSize];
  std::memcpy(again, sector, sizeof again);
  trdos::UpdateDiskInfo(trdos::DecodeDiskInfo(sector), again);
  FUZZ_CHECK(std::memcmp(again, sector, sizeof again) == 0);
}

void CheckTrusted(const zxfuzz::DiskImage& image, const trdos::CatalogueRead& read) {
  const trdos::Catalogue& c = read.catalogue;
  FUZZ_CHECK(read.entry == -1);
  FUZZ_CHECK(image.size() % trdos::kSectorSize == 0 && image.size() >= trdos::kSystemTrackSize);
  const int32_t disk = trdos::TotalSectors(c.geometry);
  const int32_t in_image = static_cast<int32_t>(image.size() / trdos::kSectorSize);
  FUZZ_CHECK(in_image <= disk);
  FUZZ_CHECK(c.entries.size() <= static_cast<std::size_t>(trdos::kMaxFiles));
  FUZZ_CHECK(c.entries.size() == c.info.file_count);
  int deleted = 0;
  const int32_t free_at = trdos::LinearSector(c.info.first_free);
  for (const trdos::CatalogueEntry& e : c.entries) {
    FUZZ_CHECK(e.file.name[0] != trdos::kEndMark);
    if (e.file.name[0] == trdos::kDeletedMark) ++deleted;
    FUZZ_CHECK(e.first.track >= 1 && e.first.sector >= 0 &&
               e.first.sector < trdos::kSectorsPerTrack);
    const int32_t end = trdos::LinearSector(e.first) + e.file.sectors;
    FUZZ_CHECK(end <= in_image && end <= free_at);
  }
  FUZZ_CHECK(deleted == c.deleted && deleted == c.info.deleted_count);
  FUZZ_CHECK(c.info.first_free.track >= 1 && c.info.first_free.sector < trdos::kSectorsPerTrack);
  FUZZ_CHECK(free_at <= disk && c.info.free_sectors == disk - free_at);
  // An entry after the last, if there is room for one, is the end mark.
  if (c.entries.size() < static_cast<std::size_t>(trdos::kMaxFiles)) {
    FUZZ_CHECK(image.data()[c.entries.size() * trdos::kEntrySize] == trdos::kEndMark);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static zxfuzz::DiskImage disk;
  disk.Load(data, size);
  const trdos::CatalogueRead read = trdos::ReadCatalogue(disk.data(), disk.size());
  CheckCodecs(disk, read);
  if (read.fault == CatalogueFault::kNone) {
    CheckTrusted(disk, read);
    return 0;
  }
  const int read_entries = static_cast<int>(read.catalogue.entries.size());
  FUZZ_CHECK(read.entry >= -1 && read.entry < read_entries);
  switch (read.fault) {
    case CatalogueFault::kFileInSystemTrack:
    case CatalogueFault::kFilePastDisk:
    case CatalogueFault::kFirstFree:
      if (read.fault != CatalogueFault::kFirstFree) FUZZ_CHECK(read.entry >= 0);
      break;
    case CatalogueFault::kFileCount:
      FUZZ_CHECK(read_entries != read.catalogue.info.file_count);
      break;
    case CatalogueFault::kDeletedCount:
      FUZZ_CHECK(read.catalogue.deleted != read.catalogue.info.deleted_count);
      break;
    default:
      FUZZ_CHECK(read.entry == -1);
      break;
  }
  return 0;
}
