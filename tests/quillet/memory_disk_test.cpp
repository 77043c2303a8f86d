// The conversion in memory against the program: for each tape, the image,
// the listing, the warnings and the status that ConvertInMemory gives are
// what quillet writes and prints for a file of the same bytes and name.
#include "quillet/memory_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "builders/tap_builder.h"
#include "builders/tzx_builder.h"
#include "quillet/trd_image.h"
#include "support/program_run.h"

namespace {

using zxtest::Bytes;
using zxtest::Payload;
using zxtest::RawBlock;
using zxtest::TapData;
using zxtest::Tape;
using zxtest::TapHeader;
using zxtest::TzxTape;

const zxtest::Build kLinux{"quillet", false};

// A program, code, both kinds of array, then a headerless screen and block.
Bytes EveryKind() {
  return Tape()
      .Program("loader", Payload(120, 1), 10)
      .Code("game", Payload(900, 2), 0x8000)
      .Add(zxtest::TapArrayHeader(1, "nums", 50, 0x81))
      .Add(TapData(Payload(50, 3)))
      .Add(zxtest::TapArrayHeader(2, "chars", 20, 0xC1))
      .Add(TapData(Payload(20, 4)))
      .Add(TapData(Payload(6912, 5)))
      .Add(TapData(Payload(40, 6)))
      .bytes();
}

// `count` code files of `length` bytes each.
Bytes CodeFiles(int count, std::size_t length) {
  Tape tape;
  for (int i = 0; i < count; ++i) {
    tape.Code("f" + std::to_string(i), Payload(length, static_cast<uint8_t>(i)),
              static_cast<uint16_t>(i));
  }
  return tape.bytes();
}

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes CutBy(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// Runs quillet on the tape, a file `name` in a directory of its own, and
// expects ConvertInMemory's image, texts and status; gives the latter.
quillet::MemoryDisk ExpectTheProgramsConversion(const std::string& name, const Bytes& tape) {
  const quillet::MemoryDisk disk = quillet::ConvertInMemory(tape.data(), tape.size(), name.c_str());
  const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {{name, tape}}, {name});
  const std::string image_name = quillet::MakeImageName(name.c_str());
  std::vector<std::string> files = {name};
  if (disk.written) files.push_back(image_name);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(zxtest::Summary(r),
            (zxtest::RunSummary{disk.stops_run ? 1 : 0, disk.out, disk.err, files}));
  EXPECT_TRUE(r.Read(image_name) == disk.image);
  return disk;
}

TEST(MemoryDisk, GivesTheImageAndTextsOfTheProgram) {
  const Bytes kinds = EveryKind();
  const struct {
    const char* what;
    const char* name;
    Bytes tape;
    bool written;  // what the case is there to show
    bool stops_run;
  } cases[] = {
      {"programs, code, arrays and headerless blocks", "kinds.tap", kinds, true, false},
      {"a header whose block has another length", "odd.tap",
       Joined(Joined(TapHeader(3, "short", 100, 0x8000, 0x8000), TapData(Payload(90))),
              Tape().Code("after", Payload(10), 0x9000).bytes()),
       true, false},
      {"a tape damaged after its first file", "bad.tap",
       Joined(Tape().Code("good", {9, 8, 7}, 0x7000).bytes(), RawBlock({0xFF, 1, 2, 0})), true,
       false},
      {"a tape cut short in a block", "cut.tap", CutBy(kinds, 5), true, false},
      {"a fault in the first block", "first.tap", TapHeader(9, "x", 1, 0, 0), false, false},
      {"an empty file", "empty.tap", {}, false, false},
      {"a lone header", "header.tap", TapHeader(3, "lone", 4, 0, 0), false, false},
      {"a tape whose 129th file is left off", "many.tap", CodeFiles(130, 1), true, false},
      {"a file of more than 255 sectors", "long.tap",
       Joined(CodeFiles(1, 255 * 256 + 1), CodeFiles(1, 3)), true, false},
      {"a tape that overfills the disk", "over.tap", CodeFiles(11, 255 * 256), false, true},
      {"a TZX with a title and notes", "game.tzx",
       TzxTape()
           .ArchiveInfo({{0x00, "Game of the test"}})
           .StandardBlocks(kinds)
           .Turbo(zxtest::CheckedBlock(0xFF, Payload(30, 7)))
           .DirectRecording(Payload(30, 8))
           .bytes(),
       true, false},
      {"a TZX without a data block", "tones.tzx", TzxTape().Comment("none").PureTone().bytes(),
       false, false},
      {"a TZX cut short", "cut.tzx", CutBy(TzxTape().StandardBlocks(kinds).bytes(), 100), false,
       false},
      {"a TAP named as a TZX", "game.tzx", kinds, true, false},
      {"a TZX named as a TAP", "game.tap", TzxTape().StandardBlocks(kinds).bytes(), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const quillet::MemoryDisk disk = ExpectTheProgramsConversion(c.name, c.tape);
    // Without libspectrum a TZX is read as the TAP file it is not.
    const bool tzx = !c.tape.empty() && c.tape[0] == 'Z';
    if (ZX_QUILLET_TAPES || !tzx) {
      EXPECT_EQ(disk.written, c.written);
      EXPECT_EQ(disk.stops_run, c.stops_run);
    }
  }
}

// The real tapes beside the source tree (third-party files, read where
// they are, never copied into the tree), each as "T" with its own extension.
TEST(MemoryDiskOnRealTapes, EveryTapeOfTheSharedFolder) {
  const std::string folder = ZX_SHARED_TAPES;
  if (!zxtest::FileExists(folder)) {
    GTEST_SKIP() << folder << " is not there: the real tapes were not compared";
  }
  std::size_t compared = 0;
  for (const std::string& path : zxtest::ListTree(folder)) {
    const std::string extension = path.substr(path.rfind('.') + 1);
    std::string lower = extension;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower != "tap" && lower != "tzx") continue;
    SCOPED_TRACE(path);
    ExpectTheProgramsConversion("T." + extension, zxtest::ReadFile(folder + "/" + path));
    ++compared;
  }
  std::printf("%zu tapes of %s compared\n", compared, folder.c_str());
  EXPECT_GT(compared, 0u);
}

}  // namespace
