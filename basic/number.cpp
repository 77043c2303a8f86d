#include "basic/number.h"

#include <cmath>
#include <cstring>

namespace basic {

namespace {

constexpr double kMantissaScale = 4294967296.0;  // 2^32
constexpr int kExponentBias = 128;

// The fields of a double: 52 bits of fraction under 11 of exponent, which
// is biased by 1023.
constexpr int kDoubleFractionBits = 52;
constexpr uint64_t kDoubleExponentMask = 0x7FFull << kDoubleFractionBits;
constexpr int kDoubleBias = 1023;

uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// `value` (finite, above 0) as fraction * 2^exponent with 0.5 <= fraction
// < 1, exactly. Worked on the bits, so that the programs need no maths
// library to be loaded.
double SplitExponent(double value, int* exponent) {
  int scaled = 0;
  if ((BitsOf(value) & kDoubleExponentMask) == 0) {
    // Below the normal range: brought into it first.
    value *= 18014398509481984.0;  // 2^54
    scaled = 54;
  }
  const uint64_t bits = BitsOf(value);
  *exponent = static_cast<int>((bits & kDoubleExponentMask) >> kDoubleFractionBits) -
              (kDoubleBias - 1) - scaled;
  return FromBits((bits & ~kDoubleExponentMask) |
                  (static_cast<uint64_t>(kDoubleBias - 1) << kDoubleFractionBits));
}

// 2^power for -1022 <= power <= 1023, exactly.
double PowerOfTwo(int power) {
  return FromBits(static_cast<uint64_t>(power + kDoubleBias) << kDoubleFractionBits);
}

NumberForm SmallInteger(int32_t value) {
  // Negative values are kept as their two's complement under the sign byte 0xFF.
  const uint16_t raw = static_cast<uint16_t>(value & 0xFFFF);
  return {0x00, static_cast<uint8_t>(value < 0 ? 0xFF : 0x00), static_cast<uint8_t>(raw & 0xFF),
          static_cast<uint8_t>(raw >> 8), 0x00};
}

}  // namespace

NumberForm EncodeNumber(double value) {
  if (std::isnan(value) || value == 0.0) return SmallInteger(0);
  if (std::fabs(value) <= 65535.0 && value == std::floor(value)) {
    return SmallInteger(static_cast<int32_t>(value));
  }
  const uint8_t sign = value < 0 ? 0x80 : 0x00;
  int exponent = 0;
  const double fraction = std::isinf(value) ? 1.0 : SplitExponent(std::fabs(value), &exponent);
  // The mantissa rounded to 32 bits, half away from zero; 0.5 <= fraction < 1.
  uint64_t mantissa = static_cast<uint64_t>(std::floor(fraction * kMantissaScale + 0.5));
  if (mantissa >> 32) {
    mantissa >>= 1;
    ++exponent;
  }
  const int biased = exponent + kExponentBias;
  // Beyond the form's range (the ROM's "Number too big"): the largest
  // magnitude; below it: zero, as the ROM's arithmetic gives.
  if (std::isinf(value) || biased > 0xFF)
    return {0xFF, static_cast<uint8_t>(sign | 0x7F), 0xFF, 0xFF, 0xFF};
  if (biased < 1) return SmallInteger(0);
  return {static_cast<uint8_t>(biased), static_cast<uint8_t>(sign | ((mantissa >> 24) & 0x7F)),
          static_cast<uint8_t>((mantissa >> 16) & 0xFF),
          static_cast<uint8_t>((mantissa >> 8) & 0xFF), static_cast<uint8_t>(mantissa & 0xFF)};
}

double DecodeNumber(const uint8_t* bytes) {
  if (bytes[0] != 0) {
    const uint32_t mantissa = 0x80000000u | static_cast<uint32_t>((bytes[1] & 0x7F) << 24) |
                              static_cast<uint32_t>(bytes[2] << 16) |
                              static_cast<uint32_t>(bytes[3] << 8) | bytes[4];
    const double magnitude = static_cast<double>(mantissa) *
                             PowerOfTwo(bytes[0] - kExponentBias - 32);
    return (bytes[1] & 0x80) ? -magnitude : magnitude;
  }
  // The small-integer form as the ROM fetches it (INT-FETCH): the magnitude
  // is the word negated under the sign byte, with the carry between its two
  // bytes; the sign the ROM then stores is bit 0 of the sign byte.
  const uint8_t sign = bytes[1];
  const int low = (bytes[2] ^ sign) - sign;
  const uint8_t borrow = low < 0 ? 1 : 0;
  const uint8_t high = static_cast<uint8_t>(((bytes[3] + sign + borrow) & 0xFF) ^ sign);
  const double magnitude = (high << 8) | (low & 0xFF);
  if (magnitude == 0) return 0.0;  // stored as the plain zero, whatever the sign
  return (sign & 0x01) ? -magnitude : magnitude;
}

double DecodeNumber(const NumberForm& form) { return DecodeNumber(form.data()); }

}  // namespace basic
