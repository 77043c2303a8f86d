// Builds 48 KB SNA snapshots for tests and examples.
#ifndef ZX_TESTS_BUILDERS_SNA_BUILDER_H
#define ZX_TESTS_BUILDERS_SNA_BUILDER_H

#include <cstdint>
#include <vector>

namespace zxtest {

// A 49179-byte SNA: 27 header bytes, then RAM 0x4000-0xFFFF.
class SnaBuilder {
 public:
  SnaBuilder() : bytes_(27 + 49152) {
    // Distinct register values so that a swapped field shows.
    for (int i = 0; i < 27; ++i) bytes_[i] = static_cast<uint8_t>(0x10 + 3 * i);
    bytes_[19] = 0x04;  // interrupt byte: IFF2 set
    bytes_[25] = 1;     // interrupt mode
    bytes_[26] = 2;     // border
    Sp(0x8000);
    for (uint32_t a = 0x4000; a <= 0xFFFF; ++a)
      Poke(static_cast<uint16_t>(a), static_cast<uint8_t>((a * 7 + (a >> 8)) & 0xFF));
  }
  SnaBuilder& Byte(int offset, uint8_t value) {
    bytes_[offset] = value;
    return *this;
  }
  SnaBuilder& Word(int offset, uint16_t value) {
    bytes_[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
    return *this;
  }
  SnaBuilder& Sp(uint16_t sp) { return Word(23, sp); }            // stack pointer
  SnaBuilder& InterruptMode(uint8_t im) { return Byte(25, im); }  // whole byte
  SnaBuilder& Poke(uint16_t address, uint8_t value) {
    bytes_[address - 0x4000 + 27] = value;
    return *this;
  }
  uint8_t Peek(uint16_t address) const { return bytes_[address - 0x4000 + 27]; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace zxtest

#endif
