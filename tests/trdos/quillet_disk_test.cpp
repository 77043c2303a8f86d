// A disk that quillet's core lays out, read back by the catalogue reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builders/record_builder.h"
#include "quillet/trd_image.h"
#include "trdos/catalogue.h"

namespace {

using zxtest::Record;

// An entry as one line: name, type, the two words, sectors, first sector
// and track.
std::string Describe(const trdos::CatalogueEntry& e) {
  char line[64];
  // The precision in `%.8s` bounds the read, so the name needs no terminator; its padding blanks
  // stay in the line.
  std::snprintf(line, sizeof line, "%.8s %c %u %u %u @%d/%d",
                reinterpret_cast<const char*>(e.file.name), e.file.type, e.file.start,
                e.file.length, e.file.sectors, e.first.sector, e.first.track);
  return line;
}

TEST(ReadCatalogue, AQuilletDiskWhole) {
  // The leading number picks the catalogue letter: 0 gives B, 1 and 2 give D, 3 gives C. Names
  // have ten characters here, eight in the catalogue.
  const std::vector<quillet::StagingRecord> records = {
      Record(0, "loader    ", 300, 10, 280),    Record(3, "screen    ", 6912, 0x4000),
      Record(1, "numbers   ", 50, 0, 0, 0x81),  Record(3, "empty     ", 0, 0x8000),
      Record(2, "names     ", 600, 0, 0, 0xC1),
  };
  const quillet::DiskPlan plan = quillet::PlanDisk(records);
  trdos::MemorySink sink;
  trdos::ImageWriter writer(plan.layout, sink);
  quillet::WriteSystemTrack(writer);
  std::vector<uint8_t>& image = sink.bytes();
  // Only the system track was written; zeros stand in for the files' data, up to 160 tracks * 16
  // sectors * 256 bytes.
  image.resize(655360, 0);

  const trdos::CatalogueRead read = trdos::ReadCatalogue(image.data(), image.size());
  ASSERT_EQ(read.fault, trdos::CatalogueFault::kNone);
  const trdos::Catalogue& catalogue = read.catalogue;
  std::vector<std::string> entries;
  for (const trdos::CatalogueEntry& e : catalogue.entries) entries.push_back(Describe(e));
  // Each file starts where the one before ended: 2 + 27 = 29 sectors = one track and 13, hence
  // 13/2. The empty file takes none, so `names` shares its 14/2.
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "loader   B 300 280 2 @0/1",
                         "screen   C 16384 6912 27 @2/1",
                         "numbers  D 0 50 1 @13/2",
                         "empty    C 32768 0 0 @14/2",
                         "names    D 0 600 3 @14/2",
                     }));
  EXPECT_EQ(catalogue.deleted, 0);
  EXPECT_EQ(catalogue.geometry.tracks, 160);
  const trdos::DiskInfo& info = catalogue.info;
  // `names` takes 3 sectors from 14/2, and 14 + 3 = 17 wraps to sector 1 of track 3.
  EXPECT_EQ(info.first_free.sector, 1);
  EXPECT_EQ(info.first_free.track, 3);
  EXPECT_EQ(info.disk_type, 0x16);
  EXPECT_EQ(info.file_count, 5);
  // The 49 are the 16 sectors of track 0 and the files' 2 + 27 + 1 + 0 + 3 = 33.
  EXPECT_EQ(info.free_sectors, 2560 - 49);
  EXPECT_EQ(info.trdos_id, 0x10);
  EXPECT_EQ(info.deleted_count, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.label), 8), "QUILLET ");
}

}  // namespace
