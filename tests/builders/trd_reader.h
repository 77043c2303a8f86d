// A TRD image read apart from the product's code: 80 tracks on two sides of
// 16 sectors of 256 bytes; track 0 holds the catalogue (128 entries of 16
// bytes) and, in sector 8, the disk information.
#ifndef ZX_TESTS_BUILDERS_TRD_READER_H
#define ZX_TESTS_BUILDERS_TRD_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zxtest {

constexpr std::size_t kTrdImageSize = 655360;
constexpr std::size_t kTrdInfoOffset = 8 * 256;  // the disk information sector

// Catalogue entry k: name (8), type letter, two words, sectors, first
// sector, first track.
struct TrdEntry {
  std::vector<uint8_t> bytes;  // all 16
  uint8_t sectors = 0;
  uint8_t first_sector = 0;
  uint8_t first_track = 0;
  char type() const { return static_cast<char>(bytes[8]); }
  // Where its first sector starts in the image.
  std::size_t offset() const { return (16u * first_track + first_sector) * 256u; }
};

inline TrdEntry ReadTrdEntry(const std::vector<uint8_t>& image, std::size_t k) {
  TrdEntry entry;
  const uint8_t* e = image.data() + 16 * k;
  entry.bytes.assign(e, e + 16);
  entry.sectors = e[13];
  entry.first_sector = e[14];
  entry.first_track = e[15];
  return entry;
}

struct TrdDiskInfo {
  int first_sector, first_track;  // the first free one
  int disk_type;                  // 0x16: 80 tracks, two sides
  int files;
  int free;       // free sectors
  int tr_dos_id;  // 0x10
};

inline TrdDiskInfo ReadTrdDiskInfo(const std::vector<uint8_t>& image) {
  const uint8_t* s = image.data() + kTrdInfoOffset;
  return {s[0xE1], s[0xE2], s[0xE3], s[0xE4], s[0xE5] | (s[0xE6] << 8), s[0xE7]};
}

// The disk information sector as quillet writes it: the first free sector
// and track, the disk type, the file count, the free sector count, the TR-DOS
// identifier, nine blanks and the disk label "QUILLET ".
inline std::vector<uint8_t> QuilletDiskInfoSector(int first_sector, int first_track, int files,
                                                  int free) {
  std::vector<uint8_t> sector(256, 0);
  sector[0xE1] = static_cast<uint8_t>(first_sector);
  sector[0xE2] = static_cast<uint8_t>(first_track);
  sector[0xE3] = 0x16;
  sector[0xE4] = static_cast<uint8_t>(files);
  sector[0xE5] = static_cast<uint8_t>(free & 0xFF);
  sector[0xE6] = static_cast<uint8_t>(free >> 8);
  sector[0xE7] = 0x10;
  for (int i = 0xEB; i <= 0xF3; ++i) sector[static_cast<std::size_t>(i)] = ' ';
  std::memcpy(sector.data() + 0xF5, "QUILLET ", 8);
  return sector;
}

}  // namespace zxtest

#endif
