#include "quillet/trd_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builders/trd_reader.h"

namespace {

using quillet::StagingRecord;
using quillet::TrdPosition;

StagingRecord Record(uint8_t type, uint16_t length, uint16_t param1 = 0, uint16_t param2 = 0,
                     uint8_t array_name = 0) {
  StagingRecord r;
  r.valid = 1;
  r.type = type;
  std::memcpy(r.name, "NAME5678XY", 10);
  r.length = length;
  r.param1 = param1;
  r.param2 = param2;
  r.array_name = array_name;
  return r;
}

TEST(SectorCount, TrailerCountsForProgramsAndArraysOnly) {
  const struct {
    const char* name;
    uint8_t type;
    uint16_t length;
    uint32_t sectors;
  } cases[] = {
      {"program 252", 0, 252, 1},     {"program 253", 0, 253, 2},
      {"program 300", 0, 300, 2},     {"program 0", 0, 0, 1},
      {"number array 252", 1, 252, 1}, {"character array 253", 2, 253, 2},
      {"code 0", 3, 0, 0},            {"code 1", 3, 1, 1},
      {"code 256", 3, 256, 1},        {"code 257", 3, 257, 2},
      {"code 6912", 3, 6912, 27},     {"code 65280", 3, 65280, 255},
      {"code 65281", 3, 65281, 256},  {"program 65276", 0, 65276, 255},
      {"program 65277", 0, 65277, 256}, {"program 65535", 0, 65535, 257},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quillet::SectorCount(Record(c.type, c.length)), c.sectors);
  }
}

TEST(Advance, SixteenSectorsToATrack) {
  const struct {
    TrdPosition from;
    uint32_t count;
    int sector;
    int track;
  } cases[] = {{{0, 1}, 0, 0, 1},   {{0, 1}, 15, 15, 1}, {{0, 1}, 16, 0, 2},
               {{0, 1}, 27, 11, 2}, {{15, 3}, 1, 0, 4},  {{0, 1}, 2544, 0, 160}};
  for (const auto& c : cases) {
    const TrdPosition to = quillet::Advance(c.from, c.count);
    EXPECT_EQ(to.sector, c.sector) << c.count;
    EXPECT_EQ(to.track, c.track) << c.count;
  }
}

TEST(TrdEntry, FieldsPerType) {
  const struct {
    const char* name;
    StagingRecord record;
    uint32_t count;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"program", Record(0, 0x012C, 0x000A, 0x0120), 2,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'B', 0x2C, 0x01, 0x20, 0x01, 2, 0x0B, 0x23}},
      {"number array", Record(1, 50, 0, 0, 0x81), 1,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'D', 0, 0, 50, 0, 1, 0x0B, 0x23}},
      {"character array", Record(2, 0x0203, 0, 0, 0xC1), 3,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'D', 0, 0, 0x03, 0x02, 3, 0x0B, 0x23}},
      {"code", Record(3, 6912, 0x4000, 0x8000), 27,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'C', 0x00, 0x40, 0x00, 0x1B, 27, 0x0B, 0x23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t entry[16];
    quillet::BuildTrdEntry(c.record, c.count, TrdPosition{11, 0x23}, entry);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 16), c.bytes);
  }
}

TEST(DiskInfo, EveryByteOfTheSector) {
  std::vector<uint8_t> sector(256, 0xEE);
  quillet::BuildDiskInfo(TrdPosition{11, 2}, 1, 2517, sector.data());
  EXPECT_EQ(sector, zxtest::QuilletDiskInfoSector(11, 2, 1, 2517));
  quillet::BuildDiskInfo(TrdPosition{0, 160}, 128, 0, sector.data());
  EXPECT_EQ(sector[0xE1], 0);
  EXPECT_EQ(sector[0xE2], 160);
  EXPECT_EQ(sector[0xE4], 128);
  EXPECT_EQ(sector[0xE5], 0);
  EXPECT_EQ(sector[0xE6], 0);
}

TEST(LastSector, TrailerThenZeros) {
  const struct {
    const char* name;
    StagingRecord record;
    std::vector<uint8_t> head;  // the first bytes; zeros follow
  } cases[] = {
      {"program line 10", Record(0, 300, 10), {0x80, 0xAA, 0x0A, 0x00}},
      {"program without autostart", Record(0, 300, 0xC351), {0x80, 0xAA, 0x51, 0xC3}},
      {"number array a", Record(1, 50, 0, 0, 0x81), {0x80, 0xAA, 0x00, 0x81}},
      {"character array a$", Record(2, 50, 0, 0, 0xC1), {0x80, 0xAA, 0x00, 0xC1}},
      {"number array name bits only", Record(1, 50, 0, 0, 0xFA), {0x80, 0xAA, 0x00, 0xBA}},
      {"character array from 0x5A", Record(2, 50, 0, 0, 0x5A), {0x80, 0xAA, 0x00, 0xDA}},
      {"code: zeros only", Record(3, 50, 0x4000), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> rest(208, 0xEE);
    quillet::FillLastSector(c.record, rest.size(), rest.data());
    std::vector<uint8_t> expected(208, 0);
    std::copy(c.head.begin(), c.head.end(), expected.begin());
    EXPECT_EQ(rest, expected);
  }
  // A program of 252 bytes: the trailer completes its sector exactly.
  std::vector<uint8_t> four(4, 0xEE);
  quillet::FillLastSector(Record(0, 252, 0x1234), 4, four.data());
  EXPECT_EQ(four, (std::vector<uint8_t>{0x80, 0xAA, 0x34, 0x12}));
}

}  // namespace
