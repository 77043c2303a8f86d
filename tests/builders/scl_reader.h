// An SCL archive taken apart into its entries and bodies, apart from the
// product's code, and the checksum that the models of the programs end with.
#ifndef ZX_TESTS_BUILDERS_SCL_READER_H
#define ZX_TESTS_BUILDERS_SCL_READER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zxtest {

// The checksum that ends an SCL archive: the sum of every byte before it,
// modulo 2^32, stored low byte first.
inline uint32_t SclSum(const std::vector<uint8_t>& bytes, std::size_t count) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

inline void AppendSclChecksum(std::vector<uint8_t>& archive) {
  const uint32_t sum = SclSum(archive, archive.size());
  for (int i = 0; i < 4; ++i) archive.push_back(static_cast<uint8_t>(sum >> (8 * i)));
}

struct SclFile {
  std::string name_type;  // 8 name characters and the type letter
  uint16_t start = 0;
  uint16_t length = 0;
  uint8_t sectors = 0;
  std::vector<uint8_t> body;
};

struct SclArchive {
  bool well_formed = false;  // signature, sizes and checksum all hold
  std::string problem;       // what is wrong when it is not well formed
  std::vector<SclFile> files;
};

// The signature, the count, 14-byte entries, bodies of whole sectors in
// entry order and the sum of all bytes before it as a 32-bit checksum.
inline SclArchive ParseScl(const std::vector<uint8_t>& bytes) {
  SclArchive archive;
  auto text = [](const char* format, unsigned long a, unsigned long b = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b);
    return std::string(line);
  };
  if (bytes.size() < 13) {
    archive.problem = text("archive of %lu bytes is too short", bytes.size());
    return archive;
  }
  if (std::string(bytes.begin(), bytes.begin() + 8) != "SINCLAIR") {
    archive.problem = "no SINCLAIR signature";
    return archive;
  }
  const std::size_t count = bytes[8];
  std::size_t pos = 9 + 14 * count;
  if (bytes.size() < pos + 4) {
    archive.problem = text("%lu files but only %lu bytes", count, bytes.size());
    return archive;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + 9 + 14 * i;
    SclFile file;
    file.name_type.assign(e, e + 9);
    file.start = static_cast<uint16_t>(e[9] | e[10] << 8);
    file.length = static_cast<uint16_t>(e[11] | e[12] << 8);
    file.sectors = e[13];
    const std::size_t size = 256u * file.sectors;
    if (bytes.size() < pos + size + 4) {
      archive.problem =
          text("archive of %lu bytes where entry %lu ends beyond it", bytes.size(), i);
      return archive;
    }
    file.body.assign(bytes.begin() + static_cast<long>(pos),
                     bytes.begin() + static_cast<long>(pos + size));
    pos += size;
    archive.files.push_back(file);
  }
  if (bytes.size() != pos + 4) {
    archive.problem =
        text("archive of %lu bytes where its entries ask for %lu", bytes.size(), pos + 4);
    return archive;
  }
  const uint32_t sum = SclSum(bytes, pos);
  const uint32_t stored = static_cast<uint32_t>(bytes[pos] | bytes[pos + 1] << 8 |
                                                bytes[pos + 2] << 16 |
                                                static_cast<uint32_t>(bytes[pos + 3]) << 24);
  if (sum != stored) {
    archive.problem = text("checksum %08lX stored, %08lX summed", stored, sum);
    return archive;
  }
  archive.well_formed = true;
  return archive;
}

}  // namespace zxtest

#endif
