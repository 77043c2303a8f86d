// Builds Z80 snapshots for tests: versions 1.45, 2.01 and 3.0, with their own
// compressor, separate from the product's decoder.
#ifndef ZX_TESTS_BUILDERS_Z80_BUILDER_H
#define ZX_TESTS_BUILDERS_Z80_BUILDER_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zxtest {

using Z80Bytes = std::vector<uint8_t>;

// The Z80 run encoding: ED ED n v for runs of five or more and for any run
// of two or more EDs; the byte after a single ED is never a run's start.
inline Z80Bytes Z80Compress(const uint8_t* data, std::size_t size) {
  Z80Bytes out;
  std::size_t i = 0;
  while (i < size) {
    std::size_t run = 1;
    while (i + run < size && data[i + run] == data[i] && run < 255) ++run;
    if (run >= 5 || (data[i] == 0xED && run >= 2)) {
      for (uint8_t b : {uint8_t{0xED}, uint8_t{0xED}, static_cast<uint8_t>(run), data[i]}) {
        out.push_back(b);
      }
      i += run;
      continue;
    }
    out.push_back(data[i]);
    if (data[i] == 0xED && i + 1 < size) {
      out.push_back(data[i + 1]);
      i += 2;
      continue;
    }
    ++i;
  }
  return out;
}

inline Z80Bytes Z80Compress(const std::vector<uint8_t>& data) {
  return Z80Compress(data.data(), data.size());
}

// Header bytes 0-29 with distinct values, byte i holding 0x21 + 5 i, so that
// a swapped register field shows.
inline void FillDistinctRegisters(uint8_t* header) {
  for (std::size_t i = 0; i < 30; ++i) header[i] = static_cast<uint8_t>(0x21 + 5 * i);
}

enum class Z80Version { k145, k201, k300 };

class Z80Builder {
 public:
  static constexpr std::size_t kBank = 16384;

  explicit Z80Builder(Z80Version version) : version_(version) {
    const std::size_t size = version == Z80Version::k145   ? 30
                             : version == Z80Version::k201 ? 55
                                                           : 86;
    header_.assign(size, 0);
    FillDistinctRegisters(header_.data());
    header_[12] = 0x0E;  // flags: border 7, SamROM off, not compressed
    header_[27] = 0xFF;  // IFF1
    header_[28] = 0x01;  // IFF2
    header_[29] = 0x41;  // interrupt mode 1
    Sp(0x8123);
    if (version == Z80Version::k145) {
      Word(6, 0x6A5B);  // PC
    } else {
      Word(6, 0);  // PC moved to the additional header
      header_[30] = version == Z80Version::k201 ? 23 : 54;
      Word(32, 0x7C6D);                                                   // PC
      header_[34] = 0;                                                    // hardware mode: 48 K
      header_[35] = 0x10;                                                 // port 0x7FFD
      if (version == Z80Version::k300) header_[61] = header_[62] = 0xFF;  // ROM at 0-3FFF
    }
    for (int b = 0; b < 8; ++b) {
      // (a * 7 + bank * 13 + (a >> 8)) & 0xFF, with a zero run in each bank
      // and some EDs to exercise the encoding.
      auto& bank = banks_[static_cast<std::size_t>(b)];
      bank.resize(kBank);
      for (std::size_t a = 0; a < kBank; ++a) {
        bank[a] = static_cast<uint8_t>((a * 7 + b * 13 + (a >> 8)) & 0xFF);
      }
      for (std::size_t a = 100; a < 400; ++a) bank[a] = 0;
      for (std::size_t a = 500; a < 520; ++a) bank[a] = 0xED;
      bank[600] = 0xED;
    }
  }

  Z80Builder& Byte(std::size_t offset, uint8_t value) {
    if (offset >= header_.size()) header_.resize(offset + 1, 0);
    header_[offset] = value;
    return *this;
  }
  Z80Builder& Word(std::size_t offset, uint16_t value) {
    Byte(offset, static_cast<uint8_t>(value & 0xFF));
    return Byte(offset + 1, static_cast<uint8_t>(value >> 8));
  }
  Z80Builder& Sp(uint16_t sp) { return Word(8, sp); }              // stack pointer
  Z80Builder& Hardware(uint8_t mode) { return Byte(34, mode); }    // hardware mode
  Z80Builder& Port7ffd(uint8_t value) { return Byte(35, value); }  // last OUT to 0x7FFD
  Z80Builder& InterruptMode(uint8_t byte29) { return Byte(29, byte29); }
  // Version 3.0 with an additional header of 55 bytes: the last one, at
  // offset 86, is the +3's port 0x1FFD; the memory data starts at 87.
  Z80Builder& LongHeader(uint8_t port_1ffd) { return Byte(30, 55).Byte(86, port_1ffd); }
  std::vector<uint8_t>& Bank(int n) { return banks_[static_cast<std::size_t>(n)]; }
  const std::vector<uint8_t>& Bank(int n) const { return banks_[static_cast<std::size_t>(n)]; }
  const Z80Bytes& header() const { return header_; }
  Z80Version version() const { return version_; }

  // Version 1.45: banks 5, 1, 2 (0x4000-0xFFFF) as one image, compressed
  // with the end marker or stored as is.
  Z80Bytes Build145(bool compressed) const {
    Z80Bytes out = header_;
    out[12] = static_cast<uint8_t>(compressed ? (out[12] | 0x20) : (out[12] & ~0x20));
    std::vector<uint8_t> ram;
    for (int b : {5, 1, 2}) ram.insert(ram.end(), Bank(b).begin(), Bank(b).end());
    if (!compressed) {
      out.insert(out.end(), ram.begin(), ram.end());
      return out;
    }
    const Z80Bytes packed = Z80Compress(ram);
    out.insert(out.end(), packed.begin(), packed.end());
    for (uint8_t b : {uint8_t{0x00}, uint8_t{0xED}, uint8_t{0xED}, uint8_t{0x00}}) out.push_back(b);
    return out;
  }

  // One memory block: bank data under `page`, compressed or stored as is.
  Z80Bytes Block(int page, const std::vector<uint8_t>& data, bool compressed) const {
    Z80Bytes body = compressed ? Z80Compress(data) : data;
    const uint16_t length = compressed ? static_cast<uint16_t>(body.size()) : 0xFFFF;
    Z80Bytes out(3 + body.size());
    out[0] = static_cast<uint8_t>(length & 0xFF);  // length, low byte first
    out[1] = static_cast<uint8_t>(length >> 8);
    out[2] = static_cast<uint8_t>(page);
    std::copy(body.begin(), body.end(), out.begin() + 3);
    return out;
  }

  // Versions 2.01 and 3.0: the header, then a block per page in the order
  // given (page p holds bank p - 3), then `tail`.
  Z80Bytes BuildBlocks(const std::vector<int>& pages, bool compressed,
                       const Z80Bytes& tail = {}) const {
    Z80Bytes out = header_;
    // Pages outside 3-10 (ROM images and the like) carry bytes of their own.
    const std::vector<uint8_t> other(kBank, 0x5A);
    for (int page : pages) {
      const Z80Bytes block =
          Block(page, page >= 3 && page <= 10 ? Bank(page - 3) : other, compressed);
      out.insert(out.end(), block.begin(), block.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }

  // The usual pages: 4, 5, 8 for a 48 K machine, 3 to 10 for a 128 K one.
  Z80Bytes Build48(bool compressed) const { return BuildBlocks({4, 5, 8}, compressed); }
  Z80Bytes Build128(bool compressed) const {
    return BuildBlocks({3, 4, 5, 6, 7, 8, 9, 10}, compressed);
  }

 private:
  Z80Version version_;
  Z80Bytes header_;
  std::array<std::vector<uint8_t>, 8> banks_;
};

}  // namespace zxtest

#endif
