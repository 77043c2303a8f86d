// Disks that the fuzz targets found trdboot's core failing on, kept as
// they were cut down.
#include <gtest/gtest.h>

#include "fixture.h"

namespace trdtest {
namespace {

// A first program without lines, saved without an autostart line: nothing
// of it runs from the tape, nor from the disk, and it stays as it is; the
// boot file still starts it.
TEST(FuzzFindings, FirstProgramWithoutLinesKeepsItsBytes) {
  const TrdDisk disk = Loader({}, kNoLine, {});
  const Result first = MakeRun(disk.bytes());
  ASSERT_EQ(first.outcome.status, trdboot::Outcome::kChanged) << first.err;
  EXPECT_EQ(first.out,
            "d.trd: \"boot\" added\n"
            "  +    10 RANDOMIZE USR 15619: REM : LOAD \"loader\"\n"
            "d.trd: runs from TR-DOS\n");
  EXPECT_EQ(first.err, "");
  const std::vector<uint8_t>& image = first.outcome.image;
  ASSERT_EQ(image.size(), disk.bytes().size());
  EXPECT_TRUE(std::equal(disk.bytes().begin() + 4096, disk.bytes().begin() + 4096 + 256,
                         image.begin() + 4096));
  const Result again = MakeRun(image);
  EXPECT_EQ(again.outcome.status, trdboot::Outcome::kAlreadyRuns);
  EXPECT_TRUE(again.outcome.image.empty());
}

}  // namespace
}  // namespace trdtest
