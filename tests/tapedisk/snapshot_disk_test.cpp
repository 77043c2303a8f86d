// The disk of a snapshot's magic set: every file of the set in archive order
// with the boot after them, and a loader named boot that boots on its own.
#include "tapedisk/snapshot_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/trd_builder.h"
#include "builders/trd_reader.h"
#include "builders/z80_builder.h"

namespace {

using zxtest::Z80Builder;
using zxtest::Z80Version;

std::vector<std::string> Catalogue(const std::vector<uint8_t>& disk) {
  std::vector<std::string> names;
  const int files = zxtest::ReadTrdDiskInfo(disk).files;
  for (int k = 0; k < files; ++k) {
    const zxtest::TrdEntry e = zxtest::ReadTrdEntry(disk, static_cast<std::size_t>(k));
    names.push_back(std::string(e.bytes.begin(), e.bytes.begin() + 9));
  }
  return names;
}

TEST(TapediskSnapshotDisk, EveryFileOfTheSetThenTheBoot) {
  Z80Builder z128(Z80Version::k300);
  z128.Hardware(4).Port7ffd(0x11);
  const struct {
    const char* name;
    std::vector<uint8_t> z80;
    std::string stem;
    std::vector<std::string> catalogue;
  } cases[] = {
      {"48K",
       Z80Builder(Z80Version::k300).Build48(true),
       "jet",
       {"jet     B", "jet     C", "boot    B"}},
      {"128K",
       z128.Build128(true),
       "jet",
       {"jet     B", "jet     C", "jet0    C", "jet3    C", "jet4    C", "jet6    C", "jet7    C",
        "jet8    C", "boot    B"}},
      // The loader quotes the main file's name up to its first blank.
      {"blanks in the name",
       Z80Builder(Z80Version::k300).Build48(true),
       "Rana Rama (Erbe)",
       {"Rana_RamB", "Rana_RamC", "boot    B"}},
      {"a name TR-DOS reads as a drive, and a quote",
       Z80Builder(Z80Version::k300).Build48(true),
       "D:\"x\"",
       {"D__x_   B", "D__x_   C", "boot    B"}},
      {"no name before the dot",
       Z80Builder(Z80Version::k300).Build48(true),
       ".tap",
       {"noname  B", "noname  C", "boot    B"}},
      {"a loader named boot",
       Z80Builder(Z80Version::k300).Build48(true),
       "boot",
       {"boot    B", "boot    C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tapedisk::SnapshotDisk disk = tapedisk::MakeSnapshotDisk(c.z80, c.stem);
    ASSERT_TRUE(disk.made) << disk.refusal;
    EXPECT_EQ(Catalogue(disk.image), c.catalogue);
    EXPECT_EQ(std::string(disk.image.begin() + zxtest::kTrdLabel,
                          disk.image.begin() + zxtest::kTrdLabel + 8),
              c.catalogue.front().substr(0, 8));
  }
}

TEST(TapediskSnapshotDisk, MorvanesRefusalIsTheReason) {
  Z80Builder z(Z80Version::k300);
  z.Sp(0x3FF0);
  const tapedisk::SnapshotDisk disk = tapedisk::MakeSnapshotDisk(z.Build48(true), "jet");
  EXPECT_FALSE(disk.made);
  EXPECT_EQ(disk.refusal, "morvane: Ooops - stack pointer in ROM :-) ...");
  EXPECT_TRUE(disk.image.empty());
}

}  // namespace
