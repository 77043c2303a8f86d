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
            "  +    10 RANDOMIZE USR 15619: REM : RUN \"loader\"\n"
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

// Lines that the ROM does not keep so: a number it reads as the end of the
// program (the first run gave the line before it an autostart that TR-DOS
// reads as none, so the second run refused the disk), and lines out of order.
TEST(FuzzFindings, LinesTheRomDoesNotKeepAreRefused) {
  struct Row {
    const char* name;
    std::initializer_list<std::string> lines;
    std::string err;
  };
  const Row rows[] = {
      {"NumberPastTheProgram",
       {"16384 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"},
       "\"loader\" line 16384 statement 1: the line is not tokenised BASIC as the ROM keeps it"},
      {"OutOfOrder",
       {"20 CLEAR 24999: LOAD \"\" CODE", "10 RANDOMIZE USR 25000"},
       "\"loader\" line 10 statement 1: the line is not tokenised BASIC as the ROM keeps it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result result = MakeRun(Loader(Lines(row.lines), 10, {{"game", 25000, 300}}).bytes());
    EXPECT_EQ(result.outcome.status, trdboot::Outcome::kRefused);
    EXPECT_EQ(result.err, "trdboot: d.trd: refused: " + row.err + "; left as it was\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.outcome.image.empty());
  }
}

}  // namespace
}  // namespace trdtest
