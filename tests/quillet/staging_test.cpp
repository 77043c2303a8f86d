/*
 * Pins the byte layout of a staging record by encoding one, comparing it with literal bytes and
 * decoding it again, and pins the name built from a number.
 */
#include "quillet/staging.h"

#include <gtest/gtest.h>

#include <cstring>

#include "builders/record_builder.h"

namespace {

using quillet::StagingRecord;
using zxtest::Record;

TEST(StagingRecord, TwentyBytesInFieldOrderAndBack) {
  const StagingRecord r = Record(2, "ABCDEFGHIJ", 0x1234, 0x5678, 0x9ABC, 0xC5);
  uint8_t bytes[quillet::kStagingRecordSize];
  quillet::EncodeStagingRecord(r, bytes);
  // The array name byte 0xC5 stands at offset 13, before the length, and each 16-bit field has its
  // low byte first: 0x1234 becomes 0x34, 0x12.
  const uint8_t expected[20] = {1,   2,   'A', 'B',  'C',  'D',  'E',  'F',  'G',  'H',
                                'I', 'J', 0,   0xC5, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
  EXPECT_EQ(std::memcmp(bytes, expected, 20), 0);
  const StagingRecord back = quillet::DecodeStagingRecord(bytes);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(StagingName, FourUpperCaseHexDigits) {
  EXPECT_EQ(quillet::StagingName(0), "_ZX0000_.@@@");
  EXPECT_EQ(quillet::StagingName(0x2B), "_ZX002B_.@@@");
  EXPECT_EQ(quillet::StagingName(127), "_ZX007F_.@@@");
}

}  // namespace
