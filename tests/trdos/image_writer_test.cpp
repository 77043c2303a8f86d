// The layout of files on a disk and the image written from it, read back
// with the test builders' own reader of the disk information sector.
#include "trdos/image_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builders/trd_builder.h"
#include "trdos/layout.h"

namespace {

using trdos::Layout;
using trdos::PlaceFault;
using trdos::Position;

trdos::Geometry Disk(uint8_t disk_type) {
  trdos::Geometry geometry;
  EXPECT_TRUE(trdos::GeometryOf(disk_type, &geometry));
  return geometry;
}

trdos::Descriptor Named(const char* name8, uint8_t type) {
  trdos::Descriptor d;
  std::memcpy(d.name, name8, trdos::kNameSize);
  d.type = type;
  d.start = 0x1234;
  d.length = 0x0567;
  return d;
}

TEST(FileSectors, TheTrailerCountsWhenThereIsOne) {
  const struct {
    uint32_t length;
    bool trailer;
    uint32_t sectors;
  } cases[] = {{0, false, 0},      {0, true, 1},       {252, true, 1},      {253, true, 2},
               {256, false, 1},    {257, false, 2},    {65280, false, 255}, {65281, false, 256},
               {65276, true, 255}, {65277, true, 256}, {65535, true, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << (c.trailer ? " with trailer" : ""));
    EXPECT_EQ(trdos::FileSectors(c.length, c.trailer), c.sectors);
  }
}

TEST(Layout, FilesFollowEachOtherFromTrackOne) {
  Layout layout = trdos::EmptyLayout(Disk(trdos::kDiskType40Single));
  EXPECT_EQ(layout.free_sectors, 39 * 16);
  const uint32_t sizes[] = {2, 27, 0, 255};
  for (uint32_t sectors : sizes) {
    ASSERT_EQ(trdos::Place(&layout, Named("file    ", 'C'), sectors), PlaceFault::kNone);
  }
  const struct {
    int sector;
    int track;
    uint8_t sectors;
  } placed[] = {{0, 1, 2}, {2, 1, 27}, {13, 2, 0}, {13, 2, 255}};
  ASSERT_EQ(layout.entries.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(layout.entries[k].first.sector, placed[k].sector);
    EXPECT_EQ(layout.entries[k].first.track, placed[k].track);
    EXPECT_EQ(layout.entries[k].file.sectors, placed[k].sectors);
    EXPECT_EQ(layout.entries[k].file.start, 0x1234);
  }
  EXPECT_EQ(layout.first_free.sector, 12);
  EXPECT_EQ(layout.first_free.track, 18);
  EXPECT_EQ(layout.free_sectors, 39 * 16 - 284);
}

TEST(Layout, RefusalsLeaveTheLayoutAsItWas) {
  // A 40-track single-sided disk: 624 sectors after track 0.
  Layout layout = trdos::EmptyLayout(Disk(trdos::kDiskType40Single));
  ASSERT_EQ(trdos::Place(&layout, Named("big     ", 'C'), 255), PlaceFault::kNone);
  ASSERT_EQ(trdos::Place(&layout, Named("big     ", 'C'), 255), PlaceFault::kNone);
  // 114 sectors left: one more is past the disk, exactly that many fits.
  EXPECT_EQ(trdos::Place(&layout, Named("past    ", 'C'), 115), PlaceFault::kNoRoom);
  EXPECT_EQ(trdos::Place(&layout, Named("long    ", 'C'), 256), PlaceFault::kTooLong);
  EXPECT_EQ(layout.entries.size(), 2u);
  EXPECT_EQ(layout.free_sectors, 114);
  ASSERT_EQ(trdos::Place(&layout, Named("last    ", 'C'), 114), PlaceFault::kNone);
  EXPECT_EQ(layout.free_sectors, 0);
  EXPECT_EQ(layout.first_free.sector, 0);
  EXPECT_EQ(layout.first_free.track, 40);
  // A file of no sectors still fits a full disk, at its end.
  ASSERT_EQ(trdos::Place(&layout, Named("empty   ", 'C'), 0), PlaceFault::kNone);
  EXPECT_EQ(layout.entries.back().first.track, 40);

  // The catalogue's limit comes before the length, and before the room.
  Layout full = trdos::EmptyLayout(Disk(trdos::kDiskType80Double));
  for (int k = 0; k < trdos::kMaxFiles; ++k) {
    ASSERT_EQ(trdos::Place(&full, Named("one     ", 'B'), 1), PlaceFault::kNone);
  }
  EXPECT_EQ(trdos::Place(&full, Named("more    ", 'B'), 1), PlaceFault::kCatalogueFull);
  EXPECT_EQ(trdos::Place(&full, Named("more    ", 'B'), 5000), PlaceFault::kCatalogueFull);
  EXPECT_EQ(trdos::EntryFault(127, 256), PlaceFault::kTooLong);
  EXPECT_EQ(full.entries.size(), 128u);
  EXPECT_EQ(full.free_sectors, 2544 - 128);
}

// A whole image: track 0 over a base whose other bytes stay, each file's
// data, trailer and zeros, the free sectors to the end.
TEST(ImageWriter, TrackZeroTheFilesAndTheFreeSectors) {
  Layout layout = trdos::EmptyLayout(Disk(trdos::kDiskType80Single));
  ASSERT_EQ(trdos::Place(&layout, Named("prog    ", 'B'), 2), PlaceFault::kNone);
  ASSERT_EQ(trdos::Place(&layout, Named("code    ", 'C'), 1), PlaceFault::kNone);
  ASSERT_EQ(trdos::Place(&layout, Named("nums    ", 'D'), 1), PlaceFault::kNone);

  std::vector<uint8_t> base(trdos::kSystemTrackSize, 0xEE);
  trdos::DiskInfo info;
  info.disk_type = 0x19;  // the layout's own type wins
  info.file_count = 99;
  info.deleted_count = 0;
  std::memcpy(info.label, "LABEL678", 8);
  trdos::MemorySink sink;
  trdos::ImageWriter writer(layout, sink);
  writer.WriteSystemTrack(base.data(), info);
  const std::vector<uint8_t> program(300, 0x11);
  writer.WriteFile(program.data(), program.size(), trdos::BasicTrailer(10));
  const std::vector<uint8_t> code(256, 0x22);
  writer.WriteFile(code.data(), code.size(), trdos::Trailer());
  const std::vector<uint8_t> numbers(20, 0x33);
  writer.WriteFile(numbers.data(), numbers.size(), trdos::ArrayTrailer(0x81));
  writer.WriteFreeSectors(trdos::TotalSectors(layout.geometry));

  const std::vector<uint8_t>& image = sink.bytes();
  ASSERT_EQ(image.size(), 80u * 16 * 256);
  // The catalogue: three entries, zeros to its end.
  EXPECT_EQ(image[zxtest::TrdEntryField(0, 8)], 'B');
  EXPECT_EQ(image[zxtest::TrdEntryField(1, 14)], 2);
  EXPECT_EQ(image[zxtest::TrdEntryField(2, 15)], 1);
  EXPECT_EQ(image[zxtest::TrdEntryField(2, 13)], 1);
  for (std::size_t i = zxtest::TrdEntryField(3, 0); i < zxtest::kTrdInfo; ++i) {
    ASSERT_EQ(image[i], 0) << i;
  }
  // The information sector: the layout's counts, the rest of `info`, and
  // the base's bytes elsewhere.
  EXPECT_EQ(image[zxtest::kTrdFirstFreeSector], 4);
  EXPECT_EQ(image[zxtest::kTrdFirstFreeTrack], 1);
  EXPECT_EQ(image[zxtest::kTrdDiskType], 0x18);
  EXPECT_EQ(image[zxtest::kTrdFileCount], 3);
  EXPECT_EQ(image[zxtest::kTrdFreeSectors], (1264 - 4) & 0xFF);
  EXPECT_EQ(image[zxtest::kTrdFreeSectors + 1], (1264 - 4) >> 8);
  EXPECT_EQ(image[zxtest::kTrdId], 0x10);
  EXPECT_EQ(image[zxtest::kTrdDeletedCount], 0);
  EXPECT_EQ(std::string(image.begin() + zxtest::kTrdLabel, image.begin() + zxtest::kTrdLabel + 8),
            "LABEL678");
  EXPECT_EQ(image[zxtest::kTrdInfo], 0xEE);
  EXPECT_EQ(image[zxtest::kTrdInfo + 0xE0], 0xEE);
  EXPECT_EQ(image[zxtest::kTrdInfo + 0xE8], 0xEE);
  EXPECT_EQ(image[trdos::kSystemTrackSize - 1], 0xEE);

  // The files' sectors.
  std::vector<uint8_t> files(program);
  files.insert(files.end(), {0x80, 0xAA, 10, 0});
  files.resize(512, 0);
  files.insert(files.end(), code.begin(), code.end());
  files.insert(files.end(), numbers.begin(), numbers.end());
  files.insert(files.end(), {0x80, 0xAA, 0, 0x81});
  files.resize(1024, 0);
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 4096, image.begin() + 4096 + 1024), files);
  for (std::size_t i = 4096 + 1024; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
}

TEST(ImageWriter, FreshTrackZeroAndAShortImage) {
  std::vector<uint8_t> track(trdos::kSystemTrackSize, 0xEE);
  trdos::FormatSystemTrack(track.data());
  std::vector<uint8_t> expected(trdos::kSystemTrackSize, 0);
  std::memset(expected.data() + zxtest::kTrdInfo + 0xEB, ' ', 9);
  EXPECT_EQ(track, expected);

  // Free sectors up to an end short of the disk, and none when the files
  // reach past it.
  Layout layout = trdos::EmptyLayout(Disk(trdos::kDiskType80Double));
  ASSERT_EQ(trdos::Place(&layout, Named("code    ", 'C'), 3), PlaceFault::kNone);
  trdos::MemorySink sink;
  trdos::ImageWriter writer(layout, sink);
  writer.WriteFreeSectors(16 + 3 + 2);
  EXPECT_EQ(sink.bytes().size(), 2u * 256);
  writer.WriteFreeSectors(16 + 2);
  EXPECT_EQ(sink.bytes().size(), 2u * 256);
}

}  // namespace

namespace {

// A new disk of given files is the image the writer's steps make of the same
// layout; a file that does not fit gives no image.
TEST(MakeDiskImage, TheWritersStepsOnAFreshTrackZero) {
  const trdos::Geometry geometry = Disk(trdos::kDiskType80Double);
  trdos::DiskFile program{Named("prog    ", 'B'), std::vector<uint8_t>(300, 0x11),
                          trdos::BasicTrailer(10)};
  program.file.sectors = 2;
  trdos::DiskFile code{Named("code    ", 'C'), std::vector<uint8_t>(512, 0x22), trdos::Trailer()};
  code.file.sectors = 2;
  std::vector<uint8_t> image;
  ASSERT_EQ(trdos::MakeDiskImage(geometry, reinterpret_cast<const uint8_t*>("LABEL678"),
                                 {program, code}, &image),
            PlaceFault::kNone);

  Layout layout = trdos::EmptyLayout(geometry);
  ASSERT_EQ(trdos::Place(&layout, program.file, 2), PlaceFault::kNone);
  ASSERT_EQ(trdos::Place(&layout, code.file, 2), PlaceFault::kNone);
  std::vector<uint8_t> track(trdos::kSystemTrackSize);
  trdos::FormatSystemTrack(track.data());
  trdos::DiskInfo info;
  std::memcpy(info.label, "LABEL678", 8);
  trdos::MemorySink sink;
  trdos::ImageWriter writer(layout, sink);
  writer.WriteSystemTrack(track.data(), info);
  writer.WriteFile(program.bytes.data(), program.bytes.size(), program.trailer);
  writer.WriteFile(code.bytes.data(), code.bytes.size(), code.trailer);
  writer.WriteFreeSectors(trdos::TotalSectors(geometry));
  EXPECT_EQ(image, sink.bytes());
  EXPECT_EQ(image.size(), trdos::kLargestImageSize);

  trdos::DiskFile huge{Named("huge    ", 'C'), {}, trdos::Trailer()};
  huge.file.sectors = 255;
  const std::vector<trdos::DiskFile> many(11, huge);  // 2805 sectors of 2544
  EXPECT_EQ(trdos::MakeDiskImage(geometry, reinterpret_cast<const uint8_t*>("LABEL678"), many,
                                 &image),
            PlaceFault::kNoRoom);
  EXPECT_TRUE(image.empty());
}

}  // namespace
