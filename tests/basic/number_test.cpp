/*
 * Compares EncodeNumber and DecodeNumber with five-byte forms written out by hand. One table
 * serves both directions; the other tests take the carry in rounding, values out of range and
 * small-integer bytes that the table lacks. A first byte of 0 marks a small integer, with a sign
 * byte and a word, low byte first; any other is the exponent plus 0x80, and the sign replaces the
 * mantissa's top bit.
 */
#include "basic/number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using basic::NumberForm;

struct FormCase {
  const char* what;
  double value;
  // 70000 is 0x11170, 17 bits long, so its exponent byte is 0x80 + 17 = 0x91; shifted up to 32
  // bits the mantissa is 88 B8 00 00, and a clear sign bit makes it 08 B8 00 00.
  NumberForm form;
};

// Whole numbers from -65535 to 65535 in the small-integer form, the rest in
// the floating form, every mantissa rounded to 32 bits.
const FormCase kForms[] = {
    {"zero", 0, {0x00, 0x00, 0x00, 0x00, 0x00}},
    {"one", 1, {0x00, 0x00, 0x01, 0x00, 0x00}},
    {"1e3", 1000, {0x00, 0x00, 0xE8, 0x03, 0x00}},
    {"15619", 15619, {0x00, 0x00, 0x03, 0x3D, 0x00}},
    {"23739", 23739, {0x00, 0x00, 0xBB, 0x5C, 0x00}},
    {"largest small", 65535, {0x00, 0x00, 0xFF, 0xFF, 0x00}},
    {"minus one", -1, {0x00, 0xFF, 0xFF, 0xFF, 0x00}},
    {"smallest small", -65535, {0x00, 0xFF, 0x01, 0x00, 0x00}},
    {"65536", 65536, {0x91, 0x00, 0x00, 0x00, 0x00}},
    {"-65536", -65536, {0x91, 0x80, 0x00, 0x00, 0x00}},
    {"70000", 70000, {0x91, 0x08, 0xB8, 0x00, 0x00}},
    {"half", 0.5, {0x80, 0x00, 0x00, 0x00, 0x00}},
    {"minus half", -0.5, {0x80, 0x80, 0x00, 0x00, 0x00}},
    {"one and a half", 1.5, {0x81, 0x40, 0x00, 0x00, 0x00}},
    {"65535.5", 65535.5, {0x90, 0x7F, 0xFF, 0x80, 0x00}},
    {"tenth, rounded up", 0.1, {0x7D, 0x4C, 0xCC, 0xCC, 0xCD}},
    {"pi as the ROM keeps it", 3.14159265358979, {0x82, 0x49, 0x0F, 0xDA, 0xA2}},
    {"1e10", 1e10, {0xA2, 0x15, 0x02, 0xF9, 0x00}},
};

TEST(NumberForm, EncodesAsTheRomStores) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(basic::EncodeNumber(c.value), c.form);
  }
}

TEST(NumberForm, DecodesBothForms) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.what);
    const double value = basic::DecodeNumber(c.form);
    // Rounding to 32 bits costs at most about 2.3e-10 of the value, within the 1e-9 allowed; for
    // zero the tolerance is zero, so it must come back exactly.
    EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-9);
    EXPECT_EQ(basic::DecodeNumber(c.form.data()), value);
  }
}

// With the exponent left at 0x81 the same zero mantissa would read as 1.
TEST(NumberForm, RoundsAMantissaThatCarriesIntoTheExponent) {
  // 2 - 2^-40 rounds to 2: the mantissa overflows and the exponent grows.
  EXPECT_EQ(basic::EncodeNumber(2.0 - std::ldexp(1.0, -40)),
            (NumberForm{0x82, 0x00, 0x00, 0x00, 0x00}));
}

TEST(NumberForm, OutOfRangeSaturatesOrVanishes) {
  EXPECT_EQ(basic::EncodeNumber(1e39), (NumberForm{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(basic::EncodeNumber(-1e39), (NumberForm{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(basic::EncodeNumber(1e-40), (NumberForm{0x00, 0x00, 0x00, 0x00, 0x00}));
}

// The small-integer forms the ROM never writes, read as its fetch reads them.
TEST(NumberForm, DecodesOddSmallIntegersAsTheRomFetchesThem) {
  // The sign follows the byte's lowest bit, so 0x80 reads as positive. The size fits an
  // exclusive-or with the sign byte and then its subtraction: (5 xor 1) - 1 = 3, and (5 xor 0x80)
  // - 0x80 = 5.
  const struct {
    const char* what;
    NumberForm form;
    double value;
  } cases[] = {
      {"negative zero word", {0x00, 0xFF, 0x00, 0x00, 0x00}, 0},
      {"fifth byte ignored", {0x00, 0x00, 0x34, 0x12, 0x99}, 0x1234},
      {"sign byte 0x01", {0x00, 0x01, 0x05, 0x00, 0x00}, -3},
      {"sign byte 0x80", {0x00, 0x80, 0x05, 0x00, 0x00}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(basic::DecodeNumber(c.form), c.value);
  }
}

}  // namespace
