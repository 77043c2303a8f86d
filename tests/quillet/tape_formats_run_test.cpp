// Runs quillet on tapes of libspectrum's formats: TZX, compressed and zipped
// tapes. The Linux build tells them by their content, reads them through
// libspectrum and writes the image that the same tape as a TAP file gives;
// the DOS build reads every file as a TAP file, as it always did.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "builders/tap_builder.h"
#include "builders/tzx_builder.h"
#include "support/program_run.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::InputFile;
using zxtest::Payload;
using zxtest::RunSummary;
using zxtest::TzxTape;

const Build kLinux{"quillet", false};
const Build kDos{"quillet", true};

// A loader, a screen and code, then a headerless block.
Bytes GameTap() {
  return zxtest::Tape()
      .Program("loader", Payload(120, 1), 10)
      .Code("screen", Payload(6912, 2), 0x4000)
      .Code("game", Payload(900, 3), 0x8000)
      .Add(zxtest::TapData(Payload(50, 4)))
      .bytes();
}

const char kGameListing[] =
    "Basic      loader    ,   120 byte(s), start line 10\n"
    "Code       screen    ,  6912 byte(s), start address 0x4000\n"
    "Code       game      ,   900 byte(s), start address 0x8000\n"
    "Code       code01    ,    50 byte(s), start address 0x0000\n";

// The image the Linux build writes of the TAP file.
Bytes TapImage(const Bytes& tap) {
  const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {{"game.tap", tap}}, {"game.tap"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.Read("game.trd");
}

class QuilletTapes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZX_QUILLET_TAPES) {
      GTEST_SKIP() << "quillet was built without libspectrum (Debian package libspectrum-dev): "
                      "its Linux build reads TAP alone";
    }
  }
};

// The title before the listing, a warning for each block kept or left out
// with one, and the TAP file's image.
TEST_F(QuilletTapes, TzxGivesTheTitleTheWarningsAndTheImageOfItsTap) {
  const Bytes tap = GameTap();
  TzxTape tzx;
  tzx.ArchiveInfo({{0x00, "Game of the test"}, {0x01, "Nobody"}})
      .Comment("side A")
      .StandardBlocks(Bytes(tap.begin(), tap.begin() + 2 + 19 + 2 + 122))
      .PureTone()
      .DirectRecording(Payload(30, 5));
  // The screen's header and data, the game's header and its data as turbo
  // and pure data blocks, then the headerless block.
  std::size_t at = 2 + 19 + 2 + 122;
  for (int k = 0; k < 5; ++k) {
    const std::size_t n = tap[at] | (tap[at + 1] << 8);
    const Bytes block(tap.begin() + at + 2, tap.begin() + at + 2 + n);
    if (k == 1) {
      tzx.Turbo(block);
    } else if (k == 3) {
      tzx.PureData(block);
    } else {
      tzx.Standard(block);
    }
    at += 2 + n;
  }
  tzx.Generalised(Payload(4, 6)).Pause(0);
  const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {{"game.tzx", tzx.bytes()}}, {"game.tzx"});
  EXPECT_EQ(zxtest::Summary(r),
            (RunSummary{0,
                        std::string("Title: Game of the test\n") + kGameListing,
                        "Block 6 (direct recording) of tape game.tzx is left out: it holds "
                        "sound that no decoder reads back !\n"
                        "Block 8 (turbo speed data) of tape game.tzx is kept as a data block: "
                        "only the tape's own loader loads it !\n"
                        "Block 10 (pure data) of tape game.tzx is kept as a data block: "
                        "only the tape's own loader loads it !\n"
                        "Block 12 (generalised data) of tape game.tzx is left out: it holds "
                        "sound that no decoder reads back !\n",
                        {"game.trd", "game.tzx"}}));
  EXPECT_TRUE(r.Read("game.trd") == TapImage(tap));
}

// libspectrum is loaded for the first tape of its formats, never for a TAP
// file: the dynamic loader's own account of the files it loads tells.
TEST_F(QuilletTapes, LibspectrumIsLoadedForItsFormatsAlone) {
  const struct {
    const char* name;
    const char* file;
    Bytes tape;
    bool loads;
  } cases[] = {
      {"a TAP file", "game.tap", GameTap(), false},
      {"a TAP file named as a TZX", "game.tzx", GameTap(), false},
      {"a TZX file", "game.tzx", TzxTape().StandardBlocks(GameTap()).bytes(), true},
  };
  setenv("LD_DEBUG", "files", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {{c.file, c.tape}}, {c.file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("libspectrum") != std::string::npos, c.loads) << r.err;
  }
  unsetenv("LD_DEBUG");
}

// Nothing to convert, or a tape libspectrum refuses: the message in the
// TAP faults' form, no image, status 0, and the run goes on.
TEST_F(QuilletTapes, TapesWithoutDataAndDamagedTapesLeaveNoImage) {
  Bytes cut = TzxTape().StandardBlocks(GameTap()).bytes();
  cut.resize(cut.size() - 100);
  const Bytes good = TzxTape().StandardBlocks(GameTap()).bytes();
  const struct {
    const char* name;
    Bytes tape;
    std::string err;
  } cases[] = {
      {"a tape of tones and texts",
       TzxTape().Comment("nothing here").PureTone().Pulses({667, 735}).Pause(100).bytes(),
       ": tape bad.tzx holds no data block !\n"},
      {"a direct recording alone", TzxTape().DirectRecording(Payload(40, 1)).bytes(),
       "Block 1 (direct recording) of tape bad.tzx is left out: it holds sound that no decoder "
       "reads back !\n: tape bad.tzx holds no data block !\n"},
      {"a block running past the end", cut,
       ": tape bad.tzx cannot be read: not enough data in buffer !\n"},
      {"an unknown block id", TzxTape().Standard(Payload(20, 1)).Raw({0x4B, 0, 0}).bytes(),
       ": tape bad.tzx cannot be read: unknown block type 0x4b !\n"},
      {"a zip archive that is not one", Bytes{'P', 'K', 3, 4, 0, 0},
       ": tape bad.zip cannot be read: Unrecognized ZIP archive !\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.err.find("bad.zip") != std::string::npos ? "bad.zip" : "bad.tzx";
    const zxtest::RunOutcome r =
        zxtest::RunIn(kLinux, {{name, c.tape}, {"good.tzx", good}}, {name, "good.tzx"});
    EXPECT_EQ(zxtest::Summary(r),
              (RunSummary{0, kGameListing, c.err, {name, "good.trd", "good.tzx"}}));
  }
}

// What the file holds decides how it is read, not its name: a TAP named
// game.tzx is the TAP it is, a TZX named game.tap a TZX, each to game.trd.
// The DOS build reads both as TAP files: the TZX's signature is no TAP block.
TEST_F(QuilletTapes, ContentNotNameDecidesHowATapeIsRead) {
  const Bytes tap = GameTap();
  const struct {
    const char* name;
    Bytes tape;
    std::string title;
    std::vector<std::string> files;
    std::string dos_err;
    std::vector<std::string> dos_files;
  } cases[] = {
      {"game.tzx", tap, "", {"game.trd", "game.tzx"}, "", {"game.tzx", "game.tzx.trd"}},
      {"game.tap",
       TzxTape().ArchiveInfo({{0x00, "Game"}}).StandardBlocks(tap).bytes(),
       "Title: Game\n",
       {"game.tap", "game.trd"},
       ": TAP block length is greater than size of TAP file !\n",
       {"game.tap"}},
  };
  const Bytes image = TapImage(tap);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {{c.name, c.tape}}, {c.name});
    EXPECT_EQ(zxtest::Summary(r), (RunSummary{0, c.title + kGameListing, "", c.files}));
    EXPECT_TRUE(r.Read("game.trd") == image);

    const zxtest::RunOutcome dos = zxtest::RunIn(kDos, {{c.name, c.tape}}, {c.name});
    const bool dos_image = c.dos_files.size() == 2;
    EXPECT_EQ(zxtest::Summary(dos),
              (RunSummary{0, dos_image ? kGameListing : "", c.dos_err, c.dos_files}));
    EXPECT_TRUE(!dos_image || dos.Read("game.tzx.trd") == image);
  }
}

// Compressed and zipped tapes, and names of any case in another directory:
// the image is named after the tape without its extensions.
TEST_F(QuilletTapes, CompressedAndZippedTapesGiveTheImageOfTheirTap) {
  const std::string gzip = zxtest::FindTool("gzip");
  if (gzip.empty()) ZX_MISSING_TOOLS("gzip (Debian package gzip)");
  const Bytes tap = GameTap();
  const Bytes tzx = TzxTape().Comment("packed").StandardBlocks(tap).bytes();
  zxtest::TempDir packing;
  zxtest::WriteFile(packing.File("game.tzx"), tzx);
  zxtest::WriteFile(packing.File("game.tap"), tap);
  const zxtest::RunResult packed =
      zxtest::RunProgram(gzip, {"-n", "game.tzx", "game.tap"}, packing.path());
  ASSERT_EQ(packed.status, 0) << packed.err;
  const Bytes image = TapImage(tap);

  const std::vector<InputFile> inputs = {
      {"in/game.tzx.gz", zxtest::ReadFile(packing.File("game.tzx.gz"))},
      {"in/game.tap.gz", zxtest::ReadFile(packing.File("game.tap.gz"))},
      {"in/game.zip", zxtest::StoredZip("game.tap", tap)},
      {"in/game.ZIP", zxtest::StoredZip("GAME.TZX", tzx)},
      {"in/GAME.TZX", tzx},
  };
  for (const InputFile& input : inputs) {
    SCOPED_TRACE(input.name);
    const std::string image_name = input.name.find("GAME") != std::string::npos ? "GAME.trd"
                                                                                : "game.trd";
    const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {input}, {input.name});
    EXPECT_EQ(zxtest::Summary(r), (RunSummary{0, kGameListing, "", {image_name, input.name}}));
    EXPECT_TRUE(r.Read(image_name) == image);

    // The DOS build reads the file as a TAP file, as before.
    const zxtest::RunOutcome dos = zxtest::RunIn(kDos, {input}, {input.name});
    EXPECT_EQ(dos.status, 0);
    EXPECT_EQ(dos.out, "");
    EXPECT_EQ(dos.Names(), (std::vector<std::string>{input.name}));
  }
}

}  // namespace
