// A Z80 snapshot of version 2 or 3 taken apart by the format's own layout,
// apart from the product's code: the registers, the border, the machine,
// the 128's ports and the memory pages, each block expanded.
#ifndef ZX_TESTS_BUILDERS_Z80_READER_H
#define ZX_TESTS_BUILDERS_Z80_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zxtest {

struct Z80Snapshot {
  bool well_formed = false;
  std::string problem;
  uint16_t af = 0, bc = 0, de = 0, hl = 0, af_ = 0, bc_ = 0, de_ = 0, hl_ = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
  uint8_t i = 0, r = 0, iff1 = 0, iff2 = 0, im = 0, border = 0;
  int extra_length = 0;  // 23 (version 2), 54 or 55 (version 3)
  uint8_t hardware = 0;  // byte 34
  uint8_t port_7ffd = 0;
  uint8_t ay_selected = 0;
  std::array<uint8_t, 16> ay{};
  uint32_t tstates = 0;                       // version 3: within the frame of `frame` T-states
  std::map<int, std::vector<uint8_t>> pages;  // page number: its 16384 bytes
};

inline uint16_t Z80Word(const std::vector<uint8_t>& d, std::size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// `frame`: the machine's T-states a frame (69888 for the 48K, 70908 for the
// 128), for the T-state counter of version 3.
inline Z80Snapshot ReadZ80Snapshot(const std::vector<uint8_t>& d, uint32_t frame) {
  Z80Snapshot z;
  if (d.size() < 32) {
    z.problem = "shorter than the first header";
    return z;
  }
  z.af = static_cast<uint16_t>(d[0] << 8 | d[1]);
  z.bc = Z80Word(d, 2);
  z.hl = Z80Word(d, 4);
  z.sp = Z80Word(d, 8);
  z.i = d[10];
  const uint8_t flags = d[12] == 0xFF ? 1 : d[12];
  z.r = static_cast<uint8_t>((d[11] & 0x7F) | (flags & 1) << 7);
  z.border = static_cast<uint8_t>((flags >> 1) & 7);
  z.de = Z80Word(d, 13);
  z.bc_ = Z80Word(d, 15);
  z.de_ = Z80Word(d, 17);
  z.hl_ = Z80Word(d, 19);
  z.af_ = static_cast<uint16_t>(d[21] << 8 | d[22]);
  z.iy = Z80Word(d, 23);
  z.ix = Z80Word(d, 25);
  z.iff1 = d[27];
  z.iff2 = d[28];
  z.im = static_cast<uint8_t>(d[29] & 3);
  if (Z80Word(d, 6) != 0) {
    z.problem = "a version 1 snapshot (PC in the first header)";
    return z;
  }
  z.extra_length = Z80Word(d, 30);
  const std::size_t data = 32 + static_cast<std::size_t>(z.extra_length);
  if (z.extra_length < 23 || d.size() < data) {
    z.problem = "no whole additional header";
    return z;
  }
  z.pc = Z80Word(d, 32);
  z.hardware = d[34];
  z.port_7ffd = d[35];
  z.ay_selected = d[38];
  for (std::size_t k = 0; k < 16; ++k) z.ay[k] = d[39 + k];
  if (z.extra_length >= 54) {
    const uint32_t quarter = frame / 4;
    const uint32_t low = Z80Word(d, 55);
    const uint32_t high = d[57];
    z.tstates = ((high + 1) % 4) * quarter + (quarter - 1 - low);
  }
  for (std::size_t at = data; at < d.size();) {
    if (at + 3 > d.size()) {
      z.problem = "a block header cut short";
      return z;
    }
    const uint16_t length = Z80Word(d, at);
    const int page = d[at + 2];
    at += 3;
    std::vector<uint8_t> bytes;
    if (length == 0xFFFF) {
      if (at + 16384 > d.size()) {
        z.problem = "a stored block cut short";
        return z;
      }
      bytes.assign(d.begin() + static_cast<std::ptrdiff_t>(at),
                   d.begin() + static_cast<std::ptrdiff_t>(at + 16384));
      at += 16384;
    } else {
      const std::size_t end = at + length;
      if (end > d.size()) {
        z.problem = "a compressed block cut short";
        return z;
      }
      while (at < end) {
        if (d[at] == 0xED && at + 1 < end && d[at + 1] == 0xED) {
          if (at + 3 >= end) {
            z.problem = "a run cut short";
            return z;
          }
          bytes.insert(bytes.end(), d[at + 2], d[at + 3]);
          at += 4;
        } else {
          bytes.push_back(d[at++]);
        }
      }
    }
    if (bytes.size() != 16384) {
      z.problem = "page " + std::to_string(page) + " of " + std::to_string(bytes.size()) + " bytes";
      return z;
    }
    if (z.pages.count(page) != 0) {
      z.problem = "page " + std::to_string(page) + " twice";
      return z;
    }
    z.pages[page] = bytes;
  }
  z.well_formed = true;
  return z;
}

}  // namespace zxtest

#endif
