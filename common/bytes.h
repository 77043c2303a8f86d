// Little-endian byte helpers and the sizes that the formats fix.
#ifndef ZX_COMMON_BYTES_H
#define ZX_COMMON_BYTES_H

#include <cstddef>
#include <cstdint>

namespace zx {

constexpr std::size_t kBankSize = 16384;   // one 16 KB RAM bank
constexpr std::size_t kRam48Size = 49152;  // RAM 0x4000-0xFFFF
constexpr std::size_t kSectorSize = 256;   // TR-DOS sector
constexpr uint16_t kRamStart = 0x4000;

inline uint16_t GetLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void PutLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline uint32_t GetLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void PutLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

// Bytes held elsewhere, as one piece of a file being put together.
struct Piece {
  const uint8_t* data;
  std::size_t size;
};

// 16-bit Spectrum arithmetic, modulo 65536.
inline uint16_t AddWord(uint16_t value, int32_t delta) {
  return static_cast<uint16_t>((static_cast<int32_t>(value) + delta) & 0xFFFF);
}

}  // namespace zx

#endif
