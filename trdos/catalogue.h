// The TR-DOS disk: file names and types, the 14-byte file descriptor that
// an SCL entry and a catalogue entry share, the catalogue entry, the disk
// information sector, the geometry by disk type and the reader of a disk
// image's catalogue. Pure functions over byte buffers and plain records.
#ifndef ZX_TRDOS_CATALOGUE_H
#define ZX_TRDOS_CATALOGUE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.h"

namespace trdos {

constexpr std::size_t kNameSize = 8;         // a file name, blank padded
constexpr std::size_t kDescriptorSize = 14;  // name, type, start, length, sectors
constexpr std::size_t kEntrySize = 16;       // the descriptor, first sector and track
constexpr int kMaxFiles = 128;               // entries in a catalogue
constexpr int kSectorsPerTrack = 16;
constexpr std::size_t kCatalogueSize = kMaxFiles * kEntrySize;  // sectors 0 to 7 of track 0
constexpr std::size_t kInfoOffset = kCatalogueSize;             // sector 8 of track 0
constexpr std::size_t kSystemTrackSize = 4096;                  // track 0
constexpr std::size_t kSectorSize = zx::kSectorSize;

// The fields of a descriptor, and of the catalogue entry that adds the
// first sector and track to it.
constexpr std::size_t kNameField = 0;          // 8 bytes
constexpr std::size_t kTypeField = 8;          // the type letter
constexpr std::size_t kStartField = 9;         // 16 bits
constexpr std::size_t kLengthField = 11;       // 16 bits
constexpr std::size_t kSectorsField = 13;      // the file's sectors, at most 255
constexpr std::size_t kFirstSectorField = 14;  // 0-15
constexpr std::size_t kFirstTrackField = 15;   // logical track

// The fields of the disk information sector.
constexpr std::size_t kInfoFirstFreeSector = 0xE1;
constexpr std::size_t kInfoFirstFreeTrack = 0xE2;
constexpr std::size_t kInfoDiskType = 0xE3;
constexpr std::size_t kInfoFileCount = 0xE4;
constexpr std::size_t kInfoFreeSectors = 0xE5;  // 16 bits
constexpr std::size_t kInfoTrdosId = 0xE7;
constexpr std::size_t kInfoDeletedCount = 0xF4;
constexpr std::size_t kInfoLabel = 0xF5;  // 8 bytes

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
// The image of the largest disk: 160 logical tracks.
constexpr std::size_t kLargestImageSize = 160 * kSectorsPerTrack * kSectorSize;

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
// An array's trailer: 0x80 0xAA 0x00 and its name byte (0x80 or 0xC0 with
// the letter's low six bits).
void EncodeArrayTrailer(uint8_t name_byte, uint8_t* out);
// An array's name byte: its kind in the top two bits, the low six bits of
// its letter below them.
constexpr uint8_t kArrayKindMask = 0xC0;
constexpr uint8_t kArrayLetterMask = 0x3F;
constexpr uint8_t kNumberArrayName = 0x80;
constexpr uint8_t kCharacterArrayName = 0xC0;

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

// Reads the catalogue of a disk image of `size` bytes. The checks come in
// this order, and the first that fails is the fault:
//  1. kImageSize: `size` is not whole sectors, is shorter than track 0 or
//     longer than the largest disk (kLargestImageSize);
//  2. kNotTrdos, then kDiskType: the information sector's id and disk type;
//  3. kImageSize: `size` is longer than the disk of that type;
//  4. the entries are read, up to the first whose name starts with kEndMark
//     or all 128; a deleted one (kDeletedMark) is one of them, counted in
//     `deleted`, and its sectors still count below;
//  5. kFileCount, then kDeletedCount: the information sector's counts
//     against the entries read;
//  6. for each entry in catalogue order, `entry` naming it:
//     kFileInSystemTrack (first track 0), then kFilePastDisk (a first
//     sector above 15, or its sectors running past the disk or the image);
//  7. kFirstFree: the first free sector is above 15, or lies on track 0 or
//     past the disk, or before the end of a file (`entry` names the first
//     such file);
//  8. kFreeCount: the free count is not the sectors from the first free one
//     to the end of the disk.
// The catalogue holds what was read before the fault: the information
// sector once `size` holds it, the geometry once the disk type is known,
// the entries once they are read.
CatalogueRead ReadCatalogue(const uint8_t* image, std::size_t size);

}  // namespace trdos

#endif
