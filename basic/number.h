// The five-byte form in which BASIC keeps a number, hidden after its
// digits in a program line behind the marker 0x0E.
#ifndef ZX_BASIC_NUMBER_H
#define ZX_BASIC_NUMBER_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace basic {

constexpr uint8_t kNumberMark = 0x0E;
constexpr std::size_t kNumberFormSize = 5;

using NumberForm = std::array<uint8_t, kNumberFormSize>;

// The form the ROM stores: the small-integer form (0, sign byte, value
// little-endian, 0) for whole numbers -65535 to 65535, else the floating
// form (exponent, four mantissa bytes, the sign in the first one).
NumberForm EncodeNumber(double value);

// The value of either form.
double DecodeNumber(const NumberForm& form);
double DecodeNumber(const uint8_t* bytes);

}  // namespace basic

#endif
