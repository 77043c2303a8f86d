// What tessolk must write, worked out apart from its code.
#ifndef ZX_TESTS_BUILDERS_TESSOLK_MODEL_H
#define ZX_TESTS_BUILDERS_TESSOLK_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "builders/scl_reader.h"
#include "builders/sna_builder.h"

namespace zxtest {

// The 24 bytes pushed below the stack of SNA header `h`, from the lowest
// up: R word, interrupt word, AF', HL', DE', BC', IY, IX, HL, DE, BC, AF.
inline std::vector<uint8_t> SnaFrame(const std::vector<uint8_t>& h) {
  return {0,     h[20], h[19], h[0],  h[7], h[8],  h[1],  h[2],  h[3],  h[4],  h[5],  h[6],
          h[15], h[16], h[17], h[18], h[9], h[10], h[11], h[12], h[13], h[14], h[21], h[22]};
}

// The archive that snapshot `sna` must give: one magic file of the RAM with
// the frame pushed, then the checksum.
inline std::vector<uint8_t> ModelSnaArchive(const SnaBuilder& sna) {
  const std::vector<uint8_t>& h = sna.bytes();
  std::vector<uint8_t> image(h.begin() + 27, h.end());
  const uint16_t sp = static_cast<uint16_t>(h[23] | (h[24] << 8));
  const uint16_t start = static_cast<uint16_t>(sp - 24);
  const std::vector<uint8_t> frame = SnaFrame(h);
  for (int k = 0; k < 24; ++k) {
    image[static_cast<uint16_t>(start + k) - 0x4000] = frame[static_cast<std::size_t>(k)];
  }
  const std::string head = std::string("SINCLAIR\x01") + (h[25] == 2 ? "$@      " : "@       ");
  std::vector<uint8_t> archive(head.begin(), head.end());
  archive.reserve(49179);
  for (uint8_t b : {uint8_t{'C'}, static_cast<uint8_t>(start & 0xFF),
                    static_cast<uint8_t>(start >> 8), uint8_t{0}, uint8_t{0}, uint8_t{0xC0}}) {
    archive.push_back(b);
  }
  archive.insert(archive.end(), image.begin(), image.end());
  AppendSclChecksum(archive);
  return archive;
}

}  // namespace zxtest

#endif
