/*
 * Pins the TR-DOS catalogue format to literal bytes, then runs the reader over whole disk images.
 * The first tests encode a struct, compare the result with hand-written bytes, and decode it again
 * for a round trip. The ReadCatalogue tests start from images made by TrdDisk: one set is damaged
 * a byte or two at a time and must give a certain fault, the other is sound and must come back
 * unchanged. The later tests lean on the earlier ones, since they use EncodeEntry and
 * UpdateDiskInfo to turn what was read back into bytes.
 */
#include "trdos/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "builders/trd_builder.h"

namespace {

using trdos::CatalogueFault;
using trdos::Position;
using zxtest::TrdDisk;
using zxtest::TrdEntryField;

// Copies the name as raw bytes with no terminator, so name8 must hold at least kNameSize
// characters. A short name has to be padded with spaces by the caller, as in "GAME    ", or memcpy
// reads past the literal.
trdos::Descriptor MakeDescriptor(const char* name8, uint8_t type, uint16_t start, uint16_t length,
                                 uint8_t sectors) {
  trdos::Descriptor d;
  std::memcpy(d.name, name8, trdos::kNameSize);
  d.type = type;
  d.start = start;
  d.length = length;
  d.sectors = sectors;
  return d;
}

TEST(Descriptor, FieldsInTheirPlaces) {
  // The position is given sector first, then track, the order in which the two bytes end the
  // entry.
  const trdos::CatalogueEntry entry{MakeDescriptor("NAME5678", 'C', 0x4000, 0x1B00, 27),
                                    {11, 0x9F}};
  uint8_t bytes[16];
  // The 0xEE fill makes a byte that the encoder fails to write show up in the comparison.
  std::memset(bytes, 0xEE, sizeof bytes);
  trdos::EncodeEntry(entry, bytes);
  // Words are stored low byte first: 0x4000 becomes 00 40 and 0x1B00 becomes 00 1B.
  const std::vector<uint8_t> expected = {'N', 'A',  'M',  'E',  '5',  '6', '7',  '8',
                                         'C', 0x00, 0x40, 0x00, 0x1B, 27,  0x0B, 0x9F};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), expected);

  // The descriptor alone is the entry's first 14 bytes, and nothing past them.
  uint8_t descriptor[16];
  std::memset(descriptor, 0xEE, sizeof descriptor);
  trdos::EncodeDescriptor(entry.file, descriptor);
  std::vector<uint8_t> head(expected.begin(), expected.begin() + 14);
  head.push_back(0xEE);
  head.push_back(0xEE);
  EXPECT_EQ(std::vector<uint8_t>(descriptor, descriptor + 16), head);

  // The encoder has just been checked against literal bytes, so encoding the decoded entry again
  // tests the decoder over all 16 bytes.
  const trdos::CatalogueEntry back = trdos::DecodeEntry(bytes);
  uint8_t again[16];
  trdos::EncodeEntry(back, again);
  EXPECT_EQ(std::vector<uint8_t>(again, again + 16), expected);
  EXPECT_EQ(back.first.sector, 11);
  EXPECT_EQ(back.first.track, 0x9F);
  EXPECT_EQ(back.file.start, 0x4000);
  EXPECT_EQ(back.file.length, 0x1B00);
}

TEST(Descriptor, SameFileIsTheEightNameBytesAndTheType) {
  const trdos::Descriptor game = MakeDescriptor("GAME    ", 'B', 100, 90, 1);
  const struct {
    const char* name;
    trdos::Descriptor other;
    bool same;
  } cases[] = {
      {"the words and sectors do not matter", MakeDescriptor("GAME    ", 'B', 7, 7, 9), true},
      {"another type", MakeDescriptor("GAME    ", 'C', 100, 90, 1), false},
      {"the eighth byte", MakeDescriptor("GAME   x", 'B', 100, 90, 1), false},
      {"case counts", MakeDescriptor("game    ", 'B', 100, 90, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trdos::SameFile(game, c.other), c.same);
    // Asked both ways round, because the answer must not depend on which file comes first.
    EXPECT_EQ(trdos::SameFile(c.other, game), c.same);
  }
}

TEST(Position, SixteenSectorsToATrack) {
  // The linear number is track * 16 + sector, so 43 = 2 * 16 + 11. The last row, 2560, lies one
  // past the end of a 160-track disk and must still convert, since the first free position of a
  // full disk stands there.
  const struct {
    int32_t linear;
    int sector;
    int track;
  } cases[] = {{0, 0, 0}, {15, 15, 0}, {16, 0, 1}, {43, 11, 2}, {2559, 15, 159}, {2560, 0, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linear);
    const Position p = trdos::PositionOf(c.linear);
    EXPECT_EQ(p.sector, c.sector);
    EXPECT_EQ(p.track, c.track);
    EXPECT_EQ(trdos::LinearSector(p), c.linear);
  }
}

TEST(Geometry, TracksByDiskType) {
  const struct {
    uint8_t type;
    bool known;
    int tracks;
  } cases[] = {{0x16, true, 160}, {0x17, true, 80}, {0x18, true, 80},
               {0x19, true, 40},  {0x15, false, 0}, {0x1A, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    trdos::Geometry g;
    // An impossible value, so that a GeometryOf that returns true without setting the track count
    // fails below.
    g.tracks = -1;
    ASSERT_EQ(trdos::GeometryOf(c.type, &g), c.known);
    // For an unknown type only the return value is checked; the 0 in those rows is not compared
    // with anything.
    if (!c.known) continue;
    EXPECT_EQ(g.disk_type, c.type);
    EXPECT_EQ(g.tracks, c.tracks);
    // The total counts track 0 too: 160 tracks give 2560 sectors.
    EXPECT_EQ(trdos::TotalSectors(g), c.tracks * 16);
  }
}

TEST(DiskInfo, UpdateWritesItsFieldsAndNothingElse) {
  trdos::DiskInfo info;
  info.first_free = {11, 0x9E};
  info.disk_type = 0x17;
  info.file_count = 0x24;
  info.free_sectors = 0x0987;
  info.trdos_id = 0x10;
  info.deleted_count = 3;
  std::memcpy(info.label, "LABEL678", 8);
  std::vector<uint8_t> sector(256, 0xEE);
  trdos::UpdateDiskInfo(info, sector.data());

  std::vector<uint8_t> expected(256, 0xEE);
  // Bytes 0xE1 to 0xE7 in order: first free sector and track, disk type, file count, free sectors
  // low byte first (0x0987 as 87 09), and the id. The values all differ, so two swapped fields
  // cannot pass.
  const uint8_t fields[] = {11, 0x9E, 0x17, 0x24, 0x87, 0x09, 0x10};
  std::memcpy(expected.data() + 0xE1, fields, sizeof fields);
  expected[0xF4] = 3;
  std::memcpy(expected.data() + 0xF5, "LABEL678", 8);
  EXPECT_EQ(sector, expected);

  const trdos::DiskInfo back = trdos::DecodeDiskInfo(sector.data());
  std::vector<uint8_t> again(256, 0xEE);
  trdos::UpdateDiskInfo(back, again.data());
  EXPECT_EQ(again, expected);
}

TEST(Trailer, ProgramAndArrayForms) {
  uint8_t out[4];
  trdos::EncodeBasicTrailer(0x1234, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x80, 0xAA, 0x34, 0x12}));
  uint16_t line = 0;
  ASSERT_TRUE(trdos::DecodeBasicTrailer(out, &line));
  EXPECT_EQ(line, 0x1234);

  trdos::EncodeArrayTrailer(0xC1, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x80, 0xAA, 0x00, 0xC1}));

  // Each row spoils one of the two marker bytes and keeps the other, so both must be tested by the
  // decoder.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>{0x80, 0xAB, 0, 0}, std::vector<uint8_t>{0x00, 0xAA, 0, 0}}) {
    // A failed decode must leave the caller's line number alone, which the 7 shows.
    line = 7;
    EXPECT_FALSE(trdos::DecodeBasicTrailer(bad.data(), &line));
    EXPECT_EQ(line, 7);
  }
}

// Three files, the second deleted: count 3, one deleted, 30 sectors used.
TrdDisk ThreeFiles() {
  // Files are laid from track 1 on, so in linear sectors boot is 16, screen 17 to 43 and data 44
  // to 45. The first free sector is 46, that is track 2 sector 14. The damage rows below depend on
  // these numbers.
  TrdDisk disk;
  disk.Add("boot", 'B', 120, 100, 1)
      .Add("screen", 'C', 0x4000, 6912, 27)
      .Add("data", 'D', 0, 40, 2);
  // Deletion marks the entry but gives no sectors back: screen still counts among the three files
  // and still holds its place.
  disk.Delete(1);
  return disk;
}

// A damaged image: the fault, and the entry it names.
struct Damage {
  const char* name;
  std::function<std::vector<uint8_t>()> image;
  CatalogueFault fault;
  // Index of the entry at fault, or -1 when the fault belongs to no single file.
  int entry;
};

// Takes the image by value, so the caller's copy stays sound and calls can be nested. The index is
// not checked: an image that is cut as well must still reach past it.
std::vector<uint8_t> Poke(std::vector<uint8_t> image, std::size_t at, uint8_t value) {
  image[at] = value;
  return image;
}

// Shrinking cuts the tail off; growing appends zero bytes.
std::vector<uint8_t> Resized(std::vector<uint8_t> image, std::size_t size) {
  image.resize(size);
  return image;
}

TEST(ReadCatalogue, EachFaultInItsOrder) {
  const std::vector<uint8_t> good = ThreeFiles().bytes();
  // Offsets from here: 0xE1 and 0xE2 first free sector and track, 0xE3 disk type, 0xE4 file count,
  // 0xE5 and 0xE6 free sectors, 0xE7 id, 0xF4 deleted count. Within an entry, byte 0 is 0 for the
  // end mark and 1 for a deleted file, 13 is the sector count, 14 and 15 the first sector and
  // track.
  const std::size_t info = zxtest::kTrdInfo;
  // Rows with two faults fix which is reported: size before id, id before disk type, file count
  // before positions. Some limits are met by one: 17 sectors from track 159 end at 2544 + 17 =
  // 2561, past 2560, and an image cut to 8192 bytes holds 32 sectors while screen ends at 44. The
  // lambdas hold good and info by reference, so they must run inside this test.
  const Damage cases[] = {
      {"sound", [&] { return good; }, CatalogueFault::kNone, -1},
      {"a sector cut short", [&] { return Resized(good, 655360 - 1); }, CatalogueFault::kImageSize,
       -1},
      {"longer than any disk", [&] { return Resized(good, 655360 + 256); },
       CatalogueFault::kImageSize, -1},
      {"shorter than track 0", [&] { return Resized(good, 3840); }, CatalogueFault::kImageSize, -1},
      {"size before the id", [&] { return Poke(Resized(good, 3840 + 100), info + 0xE7, 0); },
       CatalogueFault::kImageSize, -1},
      {"no TR-DOS id", [&] { return Poke(good, info + 0xE7, 0x11); }, CatalogueFault::kNotTrdos,
       -1},
      {"id before disk type", [&] { return Poke(Poke(good, info + 0xE7, 0), info + 0xE3, 0x20); },
       CatalogueFault::kNotTrdos, -1},
      {"unknown disk type", [&] { return Poke(good, info + 0xE3, 0x15); },
       CatalogueFault::kDiskType, -1},
      {"longer than a 40-track disk", [&] { return Poke(good, info + 0xE3, 0x19); },
       CatalogueFault::kImageSize, -1},
      {"file count too high", [&] { return Poke(good, info + 0xE4, 4); },
       CatalogueFault::kFileCount, -1},
      {"an end mark before the count", [&] { return Poke(good, TrdEntryField(2, 0), 0); },
       CatalogueFault::kFileCount, -1},
      {"deleted count", [&] { return Poke(good, info + 0xF4, 0); }, CatalogueFault::kDeletedCount,
       -1},
      {"a deletion not counted", [&] { return Poke(good, TrdEntryField(2, 0), 1); },
       CatalogueFault::kDeletedCount, -1},
      {"counts before positions",
       [&] { return Poke(Poke(good, info + 0xE4, 2), TrdEntryField(0, 15), 0); },
       CatalogueFault::kFileCount, -1},
      {"a file on track 0", [&] { return Poke(good, TrdEntryField(2, 15), 0); },
       CatalogueFault::kFileInSystemTrack, 2},
      {"a deleted file on track 0", [&] { return Poke(good, TrdEntryField(1, 15), 0); },
       CatalogueFault::kFileInSystemTrack, 1},
      {"first sector 16", [&] { return Poke(good, TrdEntryField(1, 14), 16); },
       CatalogueFault::kFilePastDisk, 1},
      {"past the disk",
       [&] { return Poke(Poke(good, TrdEntryField(0, 15), 159), TrdEntryField(0, 13), 17); },
       CatalogueFault::kFilePastDisk, 0},
      {"past a cut image", [&] { return Resized(good, 2 * 4096); }, CatalogueFault::kFilePastDisk,
       1},
      {"entries in order: the first fault named",
       [&] { return Poke(Poke(good, TrdEntryField(2, 15), 0), TrdEntryField(1, 14), 16); },
       CatalogueFault::kFilePastDisk, 1},
      {"first free before a file's end", [&] { return Poke(good, info + 0xE1, 13); },
       CatalogueFault::kFirstFree, 2},
      {"first free before a deleted file's end",
       [&] {
         // Moves data to track 2 sector 0 with no sectors, ending at 32. With the first free
         // position then set to track 2 sector 11, linear 43, only the deleted screen, which ends
         // at 44, reaches past it.
         auto image = Poke(Poke(good, TrdEntryField(2, 14), 0), TrdEntryField(2, 13), 0);
         return Poke(Poke(image, info + 0xE1, 11), info + 0xE2, 2);
       },
       CatalogueFault::kFirstFree, 1},
      {"first free sector 16", [&] { return Poke(Poke(good, info + 0xE1, 16), info + 0xE2, 1); },
       CatalogueFault::kFirstFree, -1},
      {"first free on track 0", [&] { return Poke(TrdDisk().bytes(), info + 0xE2, 0); },
       CatalogueFault::kFirstFree, -1},
      {"first free past the disk", [&] { return Poke(good, info + 0xE2, 161); },
       CatalogueFault::kFirstFree, -1},
      {"free count",
       [&] { return Poke(good, info + 0xE5, static_cast<uint8_t>(good[info + 0xE5] + 1)); },
       CatalogueFault::kFreeCount, -1},
      {"free count high byte", [&] { return Poke(good, info + 0xE6, 0); },
       CatalogueFault::kFreeCount, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image = c.image();
    const trdos::CatalogueRead read = trdos::ReadCatalogue(image.data(), image.size());
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(read.entry, c.entry);
  }
}

// What a sound image gives: the entries as they stand, deleted ones
// included, and the information sector's fields.
TEST(ReadCatalogue, SoundImagesWhole) {
  // An image may stop after its last used track while its geometry stays that of the disk type: 32
  // sectors from 16 end at 48, just the 3 tracks kept. The full disk has 255 + 255 + 114 = 624
  // sectors of files, which with track 0 make 640.
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    // Deleted files are counted here as well as in the next field.
    int files;
    int deleted;
    // Counted over both sides, so 40 tracks on two sides give 80.
    int tracks;
  } cases[] = {
      {"empty, track 0 alone", TrdDisk(0x16, 160, 1).bytes(), 0, 0, 160},
      {"a deleted file between two", ThreeFiles().bytes(), 3, 1, 160},
      {"cut after its last file", TrdDisk(0x19, 40, 3).Add("a", 'C', 1, 2, 32).bytes(), 1, 0, 40},
      {"80 tracks one side", TrdDisk(0x18, 80).Add("a", 'C', 1, 2, 3).bytes(), 1, 0, 80},
      {"40 tracks two sides", TrdDisk(0x17, 80).Add("a", 'C', 1, 2, 3).bytes(), 1, 0, 80},
      {"full to the last sector",
       TrdDisk(0x19, 40)
           .Add("a", 'C', 0, 0, 255)
           .Add("b", 'C', 0, 0, 255)
           .Add("c", 'C', 0, 0, 114)
           .bytes(),
       3, 0, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const trdos::CatalogueRead read = trdos::ReadCatalogue(c.image.data(), c.image.size());
    ASSERT_EQ(read.fault, CatalogueFault::kNone);
    const trdos::Catalogue& catalogue = read.catalogue;
    EXPECT_EQ(catalogue.geometry.tracks, c.tracks);
    EXPECT_EQ(catalogue.deleted, c.deleted);
    ASSERT_EQ(catalogue.entries.size(), static_cast<std::size_t>(c.files));
    for (int k = 0; k < c.files; ++k) {
      uint8_t entry[16];
      trdos::EncodeEntry(catalogue.entries[static_cast<std::size_t>(k)], entry);
      // Compared with the image's own bytes, so a deleted entry must keep its mark in the first
      // name byte.
      const uint8_t* stored = c.image.data() + TrdEntryField(static_cast<std::size_t>(k), 0);
      EXPECT_EQ(std::vector<uint8_t>(entry, entry + 16), std::vector<uint8_t>(stored, stored + 16))
          << "entry " << k;
    }
    std::vector<uint8_t> info(c.image.begin() + zxtest::kTrdInfo,
                              c.image.begin() + zxtest::kTrdInfo + 256);
    // UpdateDiskInfo leaves the other bytes alone, so equality also needs the built sector to be
    // zero outside its fields.
    std::vector<uint8_t> again(256, 0);
    trdos::UpdateDiskInfo(catalogue.info, again.data());
    EXPECT_EQ(again, info);
  }
}

// The entries run to the first end mark or to all 128; what follows an end
// mark is not read.
TEST(ReadCatalogue, EntriesEndAtTheMarkOrAfter128) {
  TrdDisk full;
  // 128 entries of 16 bytes leave no room for an end mark, so the reader has to stop by count.
  for (int k = 0; k < 128; ++k) full.Add("f" + std::to_string(k), 'C', 0, 0, 1);
  const std::vector<uint8_t> all = full.bytes();
  trdos::CatalogueRead read = trdos::ReadCatalogue(all.data(), all.size());
  EXPECT_EQ(read.fault, CatalogueFault::kNone);
  EXPECT_EQ(read.catalogue.entries.size(), 128u);

  // Entry 1 ends the catalogue; the rest, even damaged, is not looked at.
  std::vector<uint8_t> two = TrdDisk().Add("one", 'C', 0, 0, 1).bytes();
  // Entry 1 still begins with 0. Entry 2 now looks like a live file on track 0, which would bring
  // a fault if the reader went on past the mark.
  two[TrdEntryField(2, 0)] = 'x';
  two[TrdEntryField(2, 15)] = 0;
  read = trdos::ReadCatalogue(two.data(), two.size());
  EXPECT_EQ(read.fault, CatalogueFault::kNone);
  EXPECT_EQ(read.catalogue.entries.size(), 1u);
}

}  // namespace
