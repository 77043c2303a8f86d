/*
 * Checks how staged tape records become a TRD disk image, from the sector count of one file to the
 * bytes on the disk. PlanDisk turns the records into a layout and a list of files; an ImageWriter
 * built on a layout then sends the system track or a file's data to a MemorySink, whose bytes are
 * compared. Several tests skip the planning and fill in a layout by hand, to reach one entry, one
 * sector or an extreme value directly. The last test covers the name of the image file.
 */
#include "quillet/trd_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builders/record_builder.h"
#include "builders/trd_reader.h"
#include "trdos/image_writer.h"
#include "trdos/layout.h"

namespace {

using quillet::DiskPlan;
using quillet::LeftOff;
using quillet::StagingRecord;
using trdos::Position;
using zxtest::Record;

// Every record of these tests has the same name, 10 characters long.
constexpr char kName[] = "NAME5678XY";

// Programs and arrays carry 4 more bytes after their data, so 252 bytes still fill one sector
// (256) while 253 need two (257). Code has no trailer, and with length 0 it takes no sector at
// all. The sum must not be kept in 16 bits: 65535 + 4 = 65539 bytes make 257 sectors, where a
// wrapped sum would give 1.
TEST(SectorCount, TrailerCountsForProgramsAndArraysOnly) {
  const struct {
    const char* name;
    uint8_t type;
    uint16_t length;
    uint32_t sectors;
  } cases[] = {
      {"program 252", 0, 252, 1},
      {"program 253", 0, 253, 2},
      {"program 300", 0, 300, 2},
      {"program 0", 0, 0, 1},
      {"number array 252", 1, 252, 1},
      {"character array 253", 2, 253, 2},
      {"code 0", 3, 0, 0},
      {"code 1", 3, 1, 1},
      {"code 256", 3, 256, 1},
      {"code 257", 3, 257, 2},
      {"code 6912", 3, 6912, 27},
      {"code 65280", 3, 65280, 255},
      {"code 65281", 3, 65281, 256},
      {"program 65276", 0, 65276, 255},
      {"program 65277", 0, 65277, 256},
      {"program 65535", 0, 65535, 257},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quillet::SectorCount(Record(c.type, kName, c.length)), c.sectors);
  }
}

// The position `count` sectors after `from`.
Position Advance(Position from, uint32_t count) {
  // Going through the linear number carries full tracks over: 27 sectors after sector 0 of track 1
  // is one track and 11 sectors on, so sector 11 of track 2.
  return trdos::PositionOf(trdos::LinearSector(from) + static_cast<int32_t>(count));
}

TEST(Advance, SixteenSectorsToATrack) {
  const struct {
    Position from;
    uint32_t count;
    int sector;
    int track;
  } cases[] = {{{0, 1}, 0, 0, 1},   {{0, 1}, 15, 15, 1}, {{0, 1}, 16, 0, 2},
               {{0, 1}, 27, 11, 2}, {{15, 3}, 1, 0, 4},  {{0, 1}, 2544, 0, 160}};
  for (const auto& c : cases) {
    const Position to = Advance(c.from, c.count);
    EXPECT_EQ(to.sector, c.sector) << c.count;
    EXPECT_EQ(to.track, c.track) << c.count;
  }
}

StagingRecord Invalid() {
  StagingRecord r = Record(3, kName, 100);
  r.valid = 0;
  return r;
}

// Where a planned file goes: its record's index, first sector and track,
// and its sector count.
struct Placed {
  // Index into the records given to PlanDisk, invalid ones included, so it can run ahead of the
  // file's place in the catalogue.
  int staged;
  int sector;
  int track;
  uint32_t sectors;
};

// Nine files of 255 sectors take 2295 of the 2544 free ones. As 2295 = 143 * 16 + 7, the next file
// starts at sector 7 of track 144 with 249 sectors left; the cases below go just up to that limit
// or one sector past it.
TEST(DiskPlan, PlacesFilesInOrderUpToTheFirstLeftOff) {
  const StagingRecord full = Record(3, kName, 65280);  // 255 sectors
  const std::vector<StagingRecord> nine_full(9, full);
  // Both lists come in by value, so the shared nine_full and catalogue_full stay unchanged from
  // case to case.
  auto with = [](std::vector<StagingRecord> records, std::vector<StagingRecord> more) {
    records.insert(records.end(), more.begin(), more.end());
    return records;
  };
  std::vector<Placed> nine_placed;
  for (int k = 0; k < 9; ++k) {
    const Position at = Advance(Position{}, 255u * k);
    nine_placed.push_back({k, at.sector, at.track, 255});
  }
  auto placed_with = [&](std::vector<Placed> more) {
    std::vector<Placed> all = nine_placed;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::vector<StagingRecord> catalogue_full(128, Record(3, kName, 0));
  std::vector<Placed> catalogue_placed;
  // Files of no sectors use up catalogue entries but no space, so all 128 start at the same
  // position and the disk stays empty.
  for (int k = 0; k < 128; ++k) catalogue_placed.push_back({k, 0, 1, 0});

  const struct {
    const char* name;
    std::vector<StagingRecord> records;
    std::vector<Placed> placed;
    Position first_free;
    int32_t free_sectors;
    // Index of the record at which planning stopped, or -1. Later records are not planned even if
    // they would fit: after a file of 250 sectors finds 249 free, the one-sector file behind it is
    // not placed either. Invalid records count here too, hence 129 and not 128 in the last case.
    int left_off;
    LeftOff reason;
  } cases[] = {
      {"no records", {}, {}, {0, 1}, 2544, -1, LeftOff::kNone},
      {"one screen", {Record(3, kName, 6912)}, {{0, 0, 1, 27}}, {11, 2}, 2517, -1, LeftOff::kNone},
      {"an invalid record takes nothing",
       {Record(3, kName, 256), Invalid(), Record(0, kName, 300)},
       {{0, 0, 1, 1}, {2, 1, 1, 2}},
       {3, 1},
       2541,
       -1,
       LeftOff::kNone},
      {"the disk filled exactly, then a file of no sectors",
       with(nine_full, {Record(3, kName, 249 * 256), Record(3, kName, 0)}),
       placed_with({{9, 7, 144, 249}, {10, 0, 160, 0}}),
       {0, 160},
       0,
       -1,
       LeftOff::kNone},
      {"no room for one more sector",
       with(nine_full, {Record(3, kName, 249 * 256), Record(3, kName, 1), Record(3, kName, 0)}),
       placed_with({{9, 7, 144, 249}}),
       {0, 160},
       0,
       10,
       LeftOff::kNoRoom},
      {"no room: the file left off takes nothing",
       with(nine_full, {Record(3, kName, 250 * 256), Record(3, kName, 256)}),
       nine_placed,
       {7, 144},
       249,
       9,
       LeftOff::kNoRoom},
      {"too long before no room",
       with(nine_full, {Record(3, kName, 65281)}),
       nine_placed,
       {7, 144},
       249,
       9,
       LeftOff::kTooLong},
      {"a program of 256 sectors is too long",
       {Record(3, kName, 1), Record(0, kName, 65277)},
       {{0, 0, 1, 1}},
       {1, 1},
       2543,
       1,
       LeftOff::kTooLong},
      {"the 129th file, even too long, finds the catalogue full",
       with(catalogue_full, {Invalid(), Record(3, kName, 65281)}),
       catalogue_placed,
       {0, 1},
       2544,
       129,
       LeftOff::kCatalogueFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskPlan plan = quillet::PlanDisk(c.records);
    // The loop below indexes both lists in step, so each size is asserted first: files and
    // layout.entries must stay parallel.
    ASSERT_EQ(plan.files.size(), c.placed.size());
    ASSERT_EQ(plan.layout.entries.size(), c.placed.size());
    for (std::size_t i = 0; i < c.placed.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "file " << i);
      const trdos::CatalogueEntry& entry = plan.layout.entries[i];
      EXPECT_EQ(plan.files[i].staged, c.placed[i].staged);
      EXPECT_EQ(entry.first.sector, c.placed[i].sector);
      EXPECT_EQ(entry.first.track, c.placed[i].track);
      EXPECT_EQ(entry.file.sectors, c.placed[i].sectors);
      // Ties the planned file to the record it was made from, which a wrong index after a skipped
      // record would break.
      EXPECT_EQ(plan.files[i].record.length, c.records[c.placed[i].staged].length);
    }
    EXPECT_EQ(plan.layout.first_free.sector, c.first_free.sector);
    EXPECT_EQ(plan.layout.first_free.track, c.first_free.track);
    EXPECT_EQ(plan.layout.free_sectors, c.free_sectors);
    EXPECT_EQ(plan.left_off, c.left_off);
    EXPECT_EQ(plan.reason, c.reason);
  }
}

// The first argument is the number of entries already in the catalogue: 127 leaves one free, 128
// none. A file of 65281 bytes needs 256 sectors, one above the limit of 255, yet a full catalogue
// is reported before that.
TEST(EntryRefusal, CatalogueBeforeLength) {
  EXPECT_EQ(quillet::EntryRefusal(127, Record(3, kName, 65280)), LeftOff::kNone);
  EXPECT_EQ(quillet::EntryRefusal(127, Record(3, kName, 65281)), LeftOff::kTooLong);
  EXPECT_EQ(quillet::EntryRefusal(128, Record(3, kName, 0)), LeftOff::kCatalogueFull);
  EXPECT_EQ(quillet::EntryRefusal(128, Record(3, kName, 65281)), LeftOff::kCatalogueFull);
}

// Track 0: the entries in plan order, zeros to the end of the catalogue,
// the disk information sector at 2048 and zeros after it.
TEST(SystemTrack, EntriesThenZerosThenTheDiskInformation) {
  // The invalid record in the middle must leave no gap: the screen's entry follows the program's
  // directly, 16 bytes on.
  const std::vector<StagingRecord> records = {Record(0, kName, 300, 10, 300), Invalid(),
                                              Record(3, kName, 6912, 0x4000)};
  const DiskPlan plan = quillet::PlanDisk(records);
  trdos::MemorySink sink;
  trdos::ImageWriter writer(plan.layout, sink);
  quillet::WriteSystemTrack(writer);

  std::vector<uint8_t> expected(4096, 0);
  trdos::EncodeEntry({quillet::TrdDescriptor(records[0], 2), Position{0, 1}}, expected.data());
  trdos::EncodeEntry({quillet::TrdDescriptor(records[2], 27), Position{2, 1}},
                     expected.data() + 16);
  // The program takes 2 sectors and the screen 27, so 29 are used: the first free one is sector 13
  // of track 2, and 2544 - 29 = 2515 remain.
  const std::vector<uint8_t> info = zxtest::QuilletDiskInfoSector(13, 2, 2, 2515);
  std::copy(info.begin(), info.end(), expected.begin() + 2048);
  EXPECT_EQ(sink.bytes(), expected);
}

// An entry is 8 name characters, so "XY" is cut off, then a type letter, two words with the low
// byte first, the sector count, the first sector and the track. The words differ by type: a
// program has its length and then its last parameter, an array 0 and then its length, code its
// start address and then its length. The program's 0x000A does not appear here, as the start line
// goes into the trailer.
TEST(TrdEntry, FieldsPerType) {
  const struct {
    const char* name;
    StagingRecord record;
    uint32_t count;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"program",
       Record(0, kName, 0x012C, 0x000A, 0x0120),
       2,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'B', 0x2C, 0x01, 0x20, 0x01, 2, 0x0B, 0x23}},
      {"number array",
       Record(1, kName, 50, 0, 0, 0x81),
       1,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'D', 0, 0, 50, 0, 1, 0x0B, 0x23}},
      {"character array",
       Record(2, kName, 0x0203, 0, 0, 0xC1),
       3,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'D', 0, 0, 0x03, 0x02, 3, 0x0B, 0x23}},
      {"code",
       Record(3, kName, 6912, 0x4000, 0x8000),
       27,
       {'N', 'A', 'M', 'E', '5', '6', '7', '8', 'C', 0x00, 0x40, 0x00, 0x1B, 27, 0x0B, 0x23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t entry[16];
    trdos::EncodeEntry({quillet::TrdDescriptor(c.record, c.count), Position{11, 0x23}}, entry);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 16), c.bytes);
  }
}

// The catalogue would end at a first byte 0x00 and take 0x01 for a deleted
// file: such a byte becomes '_'; the other bytes stay as they are.
TEST(TrdEntry, FirstNameByteThatTrdosReadsAsAMark) {
  const struct {
    const char* name;
    uint8_t first;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"end of the catalogue",
       0x00,
       {'_', 0x01, '"', 0x00, '5', '6', '7', '8', 'C', 0, 0x80, 10, 0, 1, 0x0B, 0x23}},
      {"deleted file",
       0x01,
       {'_', 0x01, '"', 0x00, '5', '6', '7', '8', 'C', 0, 0x80, 10, 0, 1, 0x0B, 0x23}},
      {"any other byte",
       0x02,
       {0x02, 0x01, '"', 0x00, '5', '6', '7', '8', 'C', 0, 0x80, 10, 0, 1, 0x0B, 0x23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StagingRecord record = Record(3, "N\x01\"N5678XY", 10, 0x8000);
    record.name[0] = c.first;
    // Set apart from the literal, since a zero byte inside it would end the string early. The zero
    // here and the 0x01 at index 1 must come through unchanged, as only the first byte is a mark.
    record.name[3] = 0x00;
    uint8_t entry[16];
    trdos::EncodeEntry({quillet::TrdDescriptor(record, 1), Position{11, 0x23}}, entry);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 16), c.bytes);
  }
}

// The disk information sector of quillet's track 0 for `files` entries,
// the first free sector and the free count as given.
std::vector<uint8_t> DiskInfoSector(Position first_free, int files, int32_t free_sectors) {
  trdos::Layout layout = trdos::EmptyLayout(quillet::DiskGeometry());
  // Only the number of entries matters to the sector under test, so they stay default ones.
  // Setting the fields directly gives a full disk without writing 128 files.
  layout.entries.resize(static_cast<std::size_t>(files));
  layout.first_free = first_free;
  layout.free_sectors = free_sectors;
  trdos::MemorySink sink;
  trdos::ImageWriter writer(layout, sink);
  quillet::WriteSystemTrack(writer);
  // Eight sectors of 256 bytes come before it, so the information sector is bytes 2048 to 2303 of
  // the track.
  return std::vector<uint8_t>(sink.bytes().begin() + 2048, sink.bytes().begin() + 2304);
}

TEST(DiskInfo, EveryByteOfTheSector) {
  std::vector<uint8_t> sector = DiskInfoSector(Position{11, 2}, 1, 2517);
  EXPECT_EQ(sector, zxtest::QuilletDiskInfoSector(11, 2, 1, 2517));
  // A full disk: the first free position is one track past the last, and both bytes of the free
  // count are 0.
  sector = DiskInfoSector(Position{0, 160}, 128, 0);
  EXPECT_EQ(sector[0xE1], 0);
  EXPECT_EQ(sector[0xE2], 160);
  EXPECT_EQ(sector[0xE4], 128);
  EXPECT_EQ(sector[0xE5], 0);
  EXPECT_EQ(sector[0xE6], 0);
}

// The bytes after the first `data` bytes of a one-sector file of `record`
// written with its trailer.
std::vector<uint8_t> RestOfSector(const StagingRecord& record, std::size_t data) {
  trdos::Layout layout = trdos::EmptyLayout(quillet::DiskGeometry());
  // The count of 1 is given here and not worked out from the record, so a program of length 300
  // still gets a single sector. The system track is not written, so the sink starts with the
  // file's own data.
  trdos::Place(&layout, quillet::TrdDescriptor(record, 1), 1);
  trdos::MemorySink sink;
  trdos::ImageWriter writer(layout, sink);
  const std::vector<uint8_t> bytes(data, 0xEE);
  writer.WriteFile(bytes.data(), bytes.size(), quillet::TrdTrailer(record));
  return std::vector<uint8_t>(sink.bytes().begin() + static_cast<std::ptrdiff_t>(data),
                              sink.bytes().end());
}

// The trailer is 0x80, 0xAA and a word with the low byte first. For a program the word is its
// start line, so 0xC351 is stored as 0x51, 0xC3. For an array it is 0 and a name byte that keeps
// the low six bits and takes its top two from the type: 0xFA in a number array gives 0x3A | 0x80 =
// 0xBA, and 0x5A in a character array gives 0x1A | 0xC0 = 0xDA.
TEST(LastSector, TrailerThenZeros) {
  const struct {
    const char* name;
    StagingRecord record;
    std::vector<uint8_t> head;  // the first bytes; zeros follow
  } cases[] = {
      {"program line 10", Record(0, kName, 300, 10), {0x80, 0xAA, 0x0A, 0x00}},
      {"program without autostart", Record(0, kName, 300, 0xC351), {0x80, 0xAA, 0x51, 0xC3}},
      {"number array a", Record(1, kName, 50, 0, 0, 0x81), {0x80, 0xAA, 0x00, 0x81}},
      {"character array a$", Record(2, kName, 50, 0, 0, 0xC1), {0x80, 0xAA, 0x00, 0xC1}},
      {"number array name bits only", Record(1, kName, 50, 0, 0, 0xFA), {0x80, 0xAA, 0x00, 0xBA}},
      {"character array from 0x5A", Record(2, kName, 50, 0, 0, 0x5A), {0x80, 0xAA, 0x00, 0xDA}},
      {"code: zeros only", Record(3, kName, 50, 0x4000), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> rest = RestOfSector(c.record, 48);
    // 256 - 48 = 208 bytes are left after the data; those past the head must be zero.
    std::vector<uint8_t> expected(208, 0);
    std::copy(c.head.begin(), c.head.end(), expected.begin());
    EXPECT_EQ(rest, expected);
  }
  // A program of 252 bytes: the trailer completes its sector exactly.
  EXPECT_EQ(RestOfSector(Record(0, kName, 252, 0x1234), 252),
            (std::vector<uint8_t>{0x80, 0xAA, 0x34, 0x12}));
}

// A .tap ending is dropped in any letter case, but only if something stands before it, so ".tap"
// stays whole. The byte 0xC1 is 'A' with its top bit set and must not match. If the path has a
// backslash, it is cut after that and a later slash stays, as "a\b/c.tap" shows; a colon does not
// cut.
TEST(TrdName, BaseNameWithItsExtension) {
  const struct {
    const char* tap;
    const char* trd;
  } cases[] = {
      {"GAME.TAP", "GAME.trd"},
      {"game.Tap", "game.trd"},
      {"a.tap", "a.trd"},
      {".tap", ".tap.trd"},
      {"game", "game.trd"},
      {"game.tzx", "game.tzx.trd"},
      {"game.tap.bak", "game.tap.bak.trd"},
      {"game.t\xC1p", "game.t\xC1p.trd"},
      {"C:\\SPECTRUM\\GAME.TAP", "GAME.trd"},
      {"../tapes/x.tap", "x.trd"},
      {"a\\b/c.tap", "b/c.trd"},
      {"A:GAME.TAP", "A:GAME.trd"},
      {"dir/", ".trd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tap);
    EXPECT_EQ(quillet::MakeTrdName(c.tap), c.trd);
  }
  // A name of 300 characters must come through whole, without being cut to a fixed length.
  const std::string long_name(300, 'n');
  EXPECT_EQ(quillet::MakeTrdName(("d/" + long_name + ".TAP").c_str()), long_name + ".trd");
}

}  // namespace
