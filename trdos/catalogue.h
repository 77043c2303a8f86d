// The TR-DOS disk: file names and types, the 14-byte file descriptor that
// an SCL entry and a catalogue entry share, the catalogue entry, the disk
// information sector, the geometry by disk type and the reader of a disk
// image's catalogue. Pure functions over byte buffers and plain records.
#ifndef ZX_TRDOS_CATALOGUE_H
#define ZX_TRDOS_CATALOGUE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trdos {

constexpr std::size_t kNameSize = 8;         // a file name, blank padded
constexpr std::size_t kDescriptorSize = 14;  // name, type, start, length, sectors
constexpr std::size_t kEntrySize = 16;       // the descriptor, first sector and track
constexpr int kMaxFiles = 128;               // entries in a catalogue
constexpr int kSectorsPerTrack = 16;
constexpr std::size_t kCatalogueSize = kMaxFiles * kEntrySize;  // sectors 0 to 7 of track 0
constexpr std::size_t kInfoOffset = kCatalogueSize;             // sector 8 of track 0
constexpr std::size_t kSystemTrackSize = 4096;                  // track 0

// File type letters.
constexpr uint8_t kBasicType = 'B';
constexpr uint8_t kCodeType = 'C';
constexpr uint8_t kDataType = 'D';

// The first name byte of an entry.
constexpr uint8_t kEndMark = 0x00;      // no entry here nor after it
constexpr uint8_t kDeletedMark = 0x01;  // a deleted file, still taking its sectors

// Disk types of the disk information sector.
constexpr uint8_t kDiskType80Double = 0x16;
constexpr uint8_t kDiskType40Double = 0x17;
constexpr uint8_t kDiskType80Single = 0x18;
constexpr uint8_t kDiskType40Single = 0x19;
constexpr uint8_t kTrdosId = 0x10;

// The 14 bytes of a file's descriptor. For a BASIC file `start` is the
// length of program and variables and `length` that of the program alone;
// for code the load address and the length.
struct Descriptor {
  uint8_t name[kNameSize] = {};
  uint8_t type = 0;
  uint16_t start = 0;
  uint16_t length = 0;
  uint8_t sectors = 0;
};

// A sector of the disk, counted by logical track (cylinder times sides plus
// side) and sector 0-15 on it.
struct Position {
  int sector = 0;
  int track = 1;
};

// Sectors from track 0 sector 0 to `position`, and back.
int32_t LinearSector(Position position);
Position PositionOf(int32_t linear);

struct CatalogueEntry {
  Descriptor file;
  Position first;
};

void EncodeDescriptor(const Descriptor& descriptor, uint8_t* out);
Descriptor DecodeDescriptor(const uint8_t* bytes);
void EncodeEntry(const CatalogueEntry& entry, uint8_t* out);
CatalogueEntry DecodeEntry(const uint8_t* bytes);

// Whether two names and types are one to TR-DOS: the 8 name bytes and the
// type letter alike.
bool SameFile(const Descriptor& a, const Descriptor& b);

struct Geometry {
  uint8_t disk_type = kDiskType80Double;
  int tracks = 160;  // logical tracks, track 0 included
};

// The geometry of a disk type; false for a type TR-DOS does not know.
bool GeometryOf(uint8_t disk_type, Geometry* out);
inline int32_t TotalSectors(const Geometry& geometry) {
  return static_cast<int32_t>(geometry.tracks) * kSectorsPerTrack;
}

// The fields of the disk information sector that the system reads and
// writes; the sector's other bytes are the encoder's caller's.
struct DiskInfo {
  Position first_free;
  uint8_t disk_type = kDiskType80Double;
  uint8_t file_count = 0;  // entries in use, deleted ones included
  uint16_t free_sectors = 0;
  uint8_t trdos_id = kTrdosId;
  uint8_t deleted_count = 0;
  uint8_t label[kNameSize] = {};
};

DiskInfo DecodeDiskInfo(const uint8_t* sector);
// Writes the fields of `info` into a 256-byte sector, leaving its other
// bytes as they are.
void UpdateDiskInfo(const DiskInfo& info, uint8_t* sector);

// The trailer that TR-DOS keeps after the data of a BASIC file or an array
// in its last sector: 0x80 0xAA, then a program's autostart line (32768 or
// more for none), or for an array 0 and its name byte.
constexpr std::size_t kTrailerSize = 4;
constexpr uint8_t kTrailerMark0 = 0x80;
constexpr uint8_t kTrailerMark1 = 0xAA;
constexpr uint16_t kNoAutostart = 0x8000;
void EncodeBasicTrailer(uint16_t autostart, uint8_t* out);
// False when the two marker bytes are not there.
bool DecodeBasicTrailer(const uint8_t* bytes, uint16_t* autostart);

// Why an image's catalogue cannot be trusted.
enum class CatalogueFault {
  kNone,
  kImageSize,          // not whole sectors, shorter than track 0 or longer than the disk
  kNotTrdos,           // the TR-DOS id byte is not 0x10
  kDiskType,           // a disk type TR-DOS does not know
  kFileCount,          // the file count disagrees with the entries before the end mark
  kDeletedCount,       // the deleted count disagrees with the deleted entries
  kFilePastDisk,       // a file's sectors run past the disk or the image
  kFileInSystemTrack,  // a file starts on track 0
  kFirstFree,          // the first free sector lies before a file's end, or past the disk
  kFreeCount,          // the free count disagrees with the sectors after the first free one
};

struct Catalogue {
  DiskInfo info;
  Geometry geometry;
  std::vector<CatalogueEntry> entries;  // in order up to the end mark, deleted ones included
  int deleted = 0;                      // entries whose name starts with kDeletedMark
};

struct CatalogueRead {
  Catalogue catalogue;
  CatalogueFault fault = CatalogueFault::kNone;
  int entry = -1;  // the entry a file fault names, 0 the first
};

// Reads the catalogue of a disk image of `size` bytes.
CatalogueRead ReadCatalogue(const uint8_t* image, std::size_t size);

}  // namespace trdos

#endif
