/*
 * Converts TR-DOS catalogue entries, descriptors, trailers and the disk information sector between
 * raw bytes and plain records, and checks a whole image's catalogue. The encoders and decoders
 * work on fixed field offsets and trust the caller for buffer sizes. ReadCatalogue is where a size
 * is checked: it decodes the information sector, looks up the geometry, collects the entries and
 * hands them to CheckCounts, which runs the per-entry and first-free checks. Positions are
 * compared as linear sector numbers throughout, so one subtraction or comparison spans tracks.
 */
#include "trdos/catalogue.h"

#include <cstring>

namespace trdos {

// Track 1 sector 0 gives 16. The sector is not reduced to 0-15, so sector 20 of track 1 gives 36,
// the same as sector 4 of track 2; callers holding bytes from a disk have to check the sector
// apart.
int32_t LinearSector(Position position) {
  return static_cast<int32_t>(position.track) * kSectorsPerTrack + position.sector;
}

// Inverse of LinearSector for numbers from 0 up: 37 becomes sector 5 of track 2.
Position PositionOf(int32_t linear) {
  Position position;
  position.sector = static_cast<int>(linear % kSectorsPerTrack);
  position.track = static_cast<int>(linear / kSectorsPerTrack);
  return position;
}

void EncodeDescriptor(const Descriptor& descriptor, uint8_t* out) {
  std::memcpy(out + kNameField, descriptor.name, kNameSize);
  out[kTypeField] = descriptor.type;
  zx::PutLe16(out + kStartField, descriptor.start);
  zx::PutLe16(out + kLengthField, descriptor.length);
  out[kSectorsField] = descriptor.sectors;
}

Descriptor DecodeDescriptor(const uint8_t* bytes) {
  Descriptor descriptor;
  std::memcpy(descriptor.name, bytes + kNameField, kNameSize);
  descriptor.type = bytes[kTypeField];
  descriptor.start = zx::GetLe16(bytes + kStartField);
  descriptor.length = zx::GetLe16(bytes + kLengthField);
  descriptor.sectors = bytes[kSectorsField];
  return descriptor;
}

void EncodeEntry(const CatalogueEntry& entry, uint8_t* out) {
  // Fills the first 14 bytes; the two position bytes below complete the 16, so `out` needs room
  // for kEntrySize bytes.
  EncodeDescriptor(entry.file, out);
  out[kFirstSectorField] = static_cast<uint8_t>(entry.first.sector & 0xFF);
  out[kFirstTrackField] = static_cast<uint8_t>(entry.first.track & 0xFF);
}

CatalogueEntry DecodeEntry(const uint8_t* bytes) {
  CatalogueEntry entry;
  entry.file = DecodeDescriptor(bytes);
  entry.first.sector = bytes[kFirstSectorField];
  entry.first.track = bytes[kFirstTrackField];
  return entry;
}

// Start, length and sector count play no part, and bytes are compared as they are, so letter case
// and blank padding count.
bool SameFile(const Descriptor& a, const Descriptor& b) {
  return std::memcmp(a.name, b.name, kNameSize) == 0 && a.type == b.type;
}

bool GeometryOf(uint8_t disk_type, Geometry* out) {
  int tracks = 0;
  switch (disk_type) {
    case kDiskType80Double:
      tracks = 160;
      break;
    case kDiskType40Double:
    case kDiskType80Single:
      tracks = 80;
      break;
    case kDiskType40Single:
      tracks = 40;
      break;
    default:
      // `out` is left untouched here, so a caller keeps whatever geometry it had.
      return false;
  }
  out->disk_type = disk_type;
  out->tracks = tracks;
  return true;
}

DiskInfo DecodeDiskInfo(const uint8_t* sector) {
  DiskInfo info;
  info.first_free.sector = sector[kInfoFirstFreeSector];
  info.first_free.track = sector[kInfoFirstFreeTrack];
  info.disk_type = sector[kInfoDiskType];
  info.file_count = sector[kInfoFileCount];
  info.free_sectors = zx::GetLe16(sector + kInfoFreeSectors);
  info.trdos_id = sector[kInfoTrdosId];
  info.deleted_count = sector[kInfoDeletedCount];
  std::memcpy(info.label, sector + kInfoLabel, kNameSize);
  return info;
}

void UpdateDiskInfo(const DiskInfo& info, uint8_t* sector) {
  sector[kInfoFirstFreeSector] = static_cast<uint8_t>(info.first_free.sector & 0xFF);
  // On a full disk of 160 tracks the first free position is sector 0 of track 160, one past the
  // last track, and that still fits the byte.
  sector[kInfoFirstFreeTrack] = static_cast<uint8_t>(info.first_free.track & 0xFF);
  sector[kInfoDiskType] = info.disk_type;
  sector[kInfoFileCount] = info.file_count;
  zx::PutLe16(sector + kInfoFreeSectors, info.free_sectors);
  sector[kInfoTrdosId] = info.trdos_id;
  sector[kInfoDeletedCount] = info.deleted_count;
  std::memcpy(sector + kInfoLabel, info.label, kNameSize);
}

void EncodeBasicTrailer(uint16_t autostart, uint8_t* out) {
  out[0] = kTrailerMark0;
  out[1] = kTrailerMark1;
  zx::PutLe16(out + 2, autostart);
}

bool DecodeBasicTrailer(const uint8_t* bytes, uint16_t* autostart) {
  // `autostart` keeps its old value on failure. An array's trailer carries the same two marks and
  // passes too: its 0x00 and a name byte of 0x81 read, low byte first, as 0x8100, which is above
  // 32767 and so means no autostart.
  if (bytes[0] != kTrailerMark0 || bytes[1] != kTrailerMark1) return false;
  *autostart = zx::GetLe16(bytes + 2);
  return true;
}

void EncodeArrayTrailer(uint8_t name_byte, uint8_t* out) {
  out[0] = kTrailerMark0;
  out[1] = kTrailerMark1;
  out[2] = 0x00;
  out[3] = name_byte;
}

namespace {

// The first fault among the entries' own positions (step 6 of the order).
CatalogueFault CheckEntries(const Catalogue& catalogue, int32_t image_sectors, int* entry) {
  const int32_t disk_sectors = TotalSectors(catalogue.geometry);
  for (std::size_t k = 0; k < catalogue.entries.size(); ++k) {
    const CatalogueEntry& e = catalogue.entries[k];
    *entry = static_cast<int>(k);
    // Tested before the end of the file, so an entry starting on track 0 gets this fault even if
    // its sectors also run too far.
    if (e.first.track == 0) return CatalogueFault::kFileInSystemTrack;
    // `end` is one past the file's last sector. On an 80-track disk of 1280 sectors, a file at
    // track 79 sector 10 starts at 1274: 6 sectors end at 1280 and pass, 7 do not.
    const int32_t end = LinearSector(e.first) + e.file.sectors;
    // The sector needs its own test because LinearSector would fold 16 or more into a later track
    // and hide it. The image may be shorter than the disk, hence the two limits.
    if (e.first.sector >= kSectorsPerTrack || end > disk_sectors || end > image_sectors) {
      return CatalogueFault::kFilePastDisk;
    }
  }
  *entry = -1;
  return CatalogueFault::kNone;
}

// Whether the first free sector lies on the disk and after every file
// (step 7); `entry` names the first file that ends past it.
CatalogueFault CheckFirstFree(const Catalogue& catalogue, int* entry) {
  const Position first_free = catalogue.info.first_free;
  // May equal the disk's total, which is how a full disk looks; hence the test below is for
  // greater, not for equal.
  const int32_t free_at = LinearSector(first_free);
  // A first free sector on track 0 would have the next file written over
  // the catalogue.
  if (first_free.sector >= kSectorsPerTrack || first_free.track == 0 ||
      free_at > TotalSectors(catalogue.geometry)) {
    // `entry` stays -1 from CheckEntries, since the position itself is at fault and not a file.
    return CatalogueFault::kFirstFree;
  }
  for (std::size_t k = 0; k < catalogue.entries.size(); ++k) {
    const CatalogueEntry& e = catalogue.entries[k];
    // Looks at each file rather than the last one, as nothing checked so far requires the entries
    // to be in disk order.
    if (LinearSector(e.first) + e.file.sectors > free_at) {
      *entry = static_cast<int>(k);
      return CatalogueFault::kFirstFree;
    }
  }
  return CatalogueFault::kNone;
}

// Steps 5 to 8 of the order, over the entries read.
CatalogueFault CheckCounts(const Catalogue& catalogue, int32_t image_sectors, int* entry) {
  const DiskInfo& info = catalogue.info;
  if (info.file_count != static_cast<int>(catalogue.entries.size())) {
    return CatalogueFault::kFileCount;
  }
  if (info.deleted_count != catalogue.deleted) return CatalogueFault::kDeletedCount;
  CatalogueFault fault = CheckEntries(catalogue, image_sectors, entry);
  if (fault == CatalogueFault::kNone) fault = CheckFirstFree(catalogue, entry);
  if (fault != CatalogueFault::kNone) return fault;
  // CheckFirstFree has passed, so the difference cannot be negative. With 2560 sectors and track
  // 10 sector 0 free, the count has to be 2560 - 160 = 2400.
  if (info.free_sectors != TotalSectors(catalogue.geometry) - LinearSector(info.first_free)) {
    return CatalogueFault::kFreeCount;
  }
  return CatalogueFault::kNone;
}

}  // namespace

CatalogueRead ReadCatalogue(const uint8_t* image, std::size_t size) {
  CatalogueRead read;
  Catalogue& catalogue = read.catalogue;
  // Has to come before any byte is read: a full track 0 holds both the information sector and all
  // 128 entries. The upper limit also keeps the sector count small enough for the cast to 32 bits.
  if (size % kSectorSize != 0 || size < kSystemTrackSize || size > kLargestImageSize) {
    read.fault = CatalogueFault::kImageSize;
    return read;
  }
  catalogue.info = DecodeDiskInfo(image + kInfoOffset);
  if (catalogue.info.trdos_id != kTrdosId) {
    read.fault = CatalogueFault::kNotTrdos;
    return read;
  }
  if (!GeometryOf(catalogue.info.disk_type, &catalogue.geometry)) {
    read.fault = CatalogueFault::kDiskType;
    return read;
  }
  const int32_t image_sectors = static_cast<int32_t>(size / kSectorSize);
  // A shorter image is accepted here; CheckEntries then requires the files to end within it.
  if (image_sectors > TotalSectors(catalogue.geometry)) {
    read.fault = CatalogueFault::kImageSize;
    return read;
  }

  for (int k = 0; k < kMaxFiles; ++k) {
    const uint8_t* bytes = image + static_cast<std::size_t>(k) * kEntrySize;
    // Breaks before the entry is stored, so the end mark is not counted. A full catalogue has
    // none, and the loop's limit ends the reading instead.
    if (bytes[kNameField] == kEndMark) break;
    // A deleted entry is counted and also stored below, because the information sector's file
    // count includes it.
    if (bytes[kNameField] == kDeletedMark) ++catalogue.deleted;
    catalogue.entries.push_back(DecodeEntry(bytes));
  }
  read.fault = CheckCounts(catalogue, image_sectors, &read.entry);
  return read;
}

}  // namespace trdos
