// The routes from the files people have to the files the programs take, run
// with the field's own tools (Debian package fuse-emulator-utils): snapconv
// re-saves a Z80 that morvane refuses, tapeconv turns a TZX into a TAP for
// quillet, scl2trd puts the SCL archives of morvane and tessolk on a disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "builders/morvane_model.h"
#include "builders/scl_reader.h"
#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/trd_reader.h"
#include "builders/z80_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::RunProgram;
using zxtest::TempDir;

const char* const kBuilds[] = {"Linux rules", "DOS rules"};

class Routes : public ::testing::Test {
 protected:
  void SetUp() override {
    snapconv_ = zxtest::FindTool("snapconv");
    tapeconv_ = zxtest::FindTool("tapeconv");
    scl2trd_ = zxtest::FindTool("scl2trd");
    if (snapconv_.empty() || tapeconv_.empty() || scl2trd_.empty()) {
      ZX_MISSING_TOOLS("snapconv, tapeconv and scl2trd (Debian package fuse-emulator-utils)");
    }
  }
  zxtest::RunResult Run(const char* program, bool dos, const std::vector<std::string>& args) {
    return RunProgram(zxtest::ProgramPath(Build{program, dos}), args, dir_.path());
  }
  // Removes what an earlier run left, so that each build is judged by the
  // files it writes itself.
  void Remove(std::initializer_list<std::string> names) const {
    for (const std::string& name : names) std::remove(dir_.File(name).c_str());
  }

  std::string snapconv_, tapeconv_, scl2trd_;
  TempDir dir_;
};

// The lines of a text, each without its newline.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A version 1.45 file of an ordinary 48 K game whose flag byte has the
// SamROM bit set (0x30, 0x3E are met in the wild): morvane refuses it,
// snapconv re-saves it as version 3.0, and that converts with the same
// registers and the same RAM.
TEST_F(Routes, SamRomFlaggedZ80ConvertsAfterSnapconv) {
  for (bool compressed : {false, true}) {
    zxtest::Z80Builder game(zxtest::Z80Version::k145);
    game.Byte(27, 0xFF).Byte(28, 0xFF);  // IFF1 and IFF2 as libspectrum writes them back
    Bytes file = game.Build145(compressed);
    file[12] |= 0x10;
    zxtest::WriteFile(dir_.File("game.z80"), file);
    for (const char* option : {"-n", "-c"}) {
      SCOPED_TRACE(std::string(compressed ? "compressed, " : "stored, ") + "snapconv " + option);
      const auto converted = RunProgram(snapconv_, {option, "game.z80", "v3.z80"}, dir_.path());
      ASSERT_EQ(converted.status, 0) << converted.err;
      for (bool dos : {false, true}) {
        SCOPED_TRACE(kBuilds[dos]);
        const auto refused = Run("morvane", dos, {"game.z80"});
        EXPECT_EQ(refused.status, 0);
        const std::vector<std::string> report = Lines(refused.err);
        ASSERT_EQ(report.size(), 22u) << refused.err;
        EXPECT_EQ(report[10], "Basic SamROM switched in");
        EXPECT_EQ(report[11], "I cannot create magic file(s) for this snapshot.");
        EXPECT_FALSE(zxtest::FileExists(dir_.File("game.scl")));

        Remove({"v3.scl"});
        const auto r = Run("morvane", dos, {"v3.z80"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_GT(lines.size(), 12u) << r.err;
        EXPECT_EQ(lines[0], "Z80 V3.0 detected.");
        // AF to IFF: the registers of the refused file, read from the new one.
        for (std::size_t i = 1; i <= 9; ++i) EXPECT_EQ(lines[i], report[i]) << "line " << i;
        EXPECT_EQ(lines[10], "Speccy 48");
        EXPECT_EQ(lines.back(), "File v3.scl creating ... done");

        // The archive of the game itself: its RAM, its registers in the frame.
        EXPECT_EQ(zxtest::ReadFile(dir_.File("v3.scl")),
                  zxtest::ModelArchive(game, false, zxtest::BanksOf(game, {5, 1, 2}), "v3.scl"));
      }
    }
  }
}

// A TZX block of the standard speed (0x10) holding one TAP block's bytes.
void AppendStandard(Bytes& tzx, const Bytes& tap_block, unsigned pause_ms) {
  const std::size_t n = tap_block.size() - 2;
  for (unsigned b : {0x10u, pause_ms & 0xFF, pause_ms >> 8, static_cast<unsigned>(n & 0xFF),
                     static_cast<unsigned>(n >> 8)}) {
    tzx.push_back(static_cast<uint8_t>(b));
  }
  tzx.insert(tzx.end(), tap_block.begin() + 2, tap_block.end());
}

// The same as a turbo speed block (0x11) with the ROM's timings.
void AppendTurbo(Bytes& tzx, const Bytes& tap_block) {
  const std::size_t n = tap_block.size() - 2;
  tzx.push_back(0x11);
  for (unsigned w : {2168u, 667u, 735u, 855u, 1710u, 3223u}) {
    tzx.push_back(static_cast<uint8_t>(w & 0xFF));
    tzx.push_back(static_cast<uint8_t>(w >> 8));
  }
  for (unsigned b :
       {8u, 0xE8u, 0x03u, static_cast<unsigned>(n & 0xFF), static_cast<unsigned>(n >> 8), 0u}) {
    tzx.push_back(static_cast<uint8_t>(b));
  }
  tzx.insert(tzx.end(), tap_block.begin() + 2, tap_block.end());
}

// tapeconv writes the TZX's data blocks as the TAP that the same tape would
// be, and leaves out the rest (text, pauses, archive information). The DOS
// build takes that TAP, never the TZX; the Linux build, where libspectrum
// is, takes the TZX itself and writes the same image.
TEST_F(Routes, TzxConvertsAfterTapeconv) {
  const Bytes program = zxtest::Payload(300, 3);
  const Bytes screen = zxtest::Payload(6912, 4);
  const Bytes code = zxtest::Payload(1000, 5);
  const Bytes headerless = zxtest::Payload(256, 6);
  const std::vector<Bytes> blocks = {zxtest::TapHeader(0, "loader", 300, 10, 300),
                                     zxtest::TapData(program),
                                     zxtest::TapHeader(3, "screen", 6912, 0x4000, 0x8000),
                                     zxtest::TapData(screen),
                                     zxtest::TapHeader(3, "game", 1000, 0x8000, 0x8000),
                                     zxtest::TapData(code),
                                     zxtest::TapData(headerless)};
  zxtest::Tape tape;
  for (const Bytes& b : blocks) tape.Add(b);
  const Bytes& tap = tape.bytes();

  Bytes tzx{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  const std::string text = "made for the test";
  tzx.push_back(0x30);  // text description
  tzx.push_back(static_cast<uint8_t>(text.size()));
  tzx.insert(tzx.end(), text.begin(), text.end());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i == 5) {
      AppendTurbo(tzx, blocks[i]);
    } else {
      AppendStandard(tzx, blocks[i], 1000);
    }
    if (i == 3) tzx.insert(tzx.end(), {0x20, 0xF4, 0x01});  // a pause of 500 ms
  }
  tzx.insert(tzx.end(),
             {0x32, 8, 0, 1, 0x00, 5, 'g', 'a', 'm', 'e', '!'});  // archive info: a title
  zxtest::WriteFile(dir_.File("game.tzx"), tzx);

  const std::string listing =
      "Basic      loader    ,   300 byte(s), start line 10\n"
      "Code       screen    ,  6912 byte(s), start address 0x4000\n"
      "Code       game      ,  1000 byte(s), start address 0x8000\n"
      "Code       code01    ,   256 byte(s), start address 0x0000\n";
  Bytes from_tzx;
  for (bool dos : {false, true}) {
    SCOPED_TRACE(kBuilds[dos]);
    if (!dos && ZX_QUILLET_TAPES) {
      const auto r = Run("quillet", dos, {"game.tzx"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "Title: game!\n" + listing);
      EXPECT_EQ(r.err,
                "Block 8 (turbo speed data) of tape game.tzx is kept as a data block: only the "
                "tape's own loader loads it !\n");
      from_tzx = zxtest::ReadFile(dir_.File("game.trd"));
      Remove({"game.trd"});
      continue;
    }
    const auto refused = Run("quillet", dos, {"game.tzx"});
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(": TAP block length is greater than size of TAP file !"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(zxtest::FileExists(dir_.File("game.trd")));
  }

  const auto converted = RunProgram(tapeconv_, {"game.tzx", "game.tap"}, dir_.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_TRUE(zxtest::ReadFile(dir_.File("game.tap")) == tap) << "tapeconv wrote another tape";
  for (bool dos : {false, true}) {
    SCOPED_TRACE(kBuilds[dos]);
    Remove({"game.trd"});
    const auto r = Run("quillet", dos, {"game.tap"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, listing);
    const Bytes image = zxtest::ReadFile(dir_.File("game.trd"));
    ASSERT_EQ(image.size(), zxtest::kTrdImageSize);
    EXPECT_EQ(zxtest::ReadTrdDiskInfo(image).files, 4);
    // The screen, second on the disk, right after the program's two sectors.
    EXPECT_EQ(Bytes(image.begin() + 16 * 1, image.begin() + 16 * 1 + 9),
              Bytes({'s', 'c', 'r', 'e', 'e', 'n', ' ', ' ', 'C'}));
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), image.begin() + 4096 + 2 * 256));
    if (ZX_QUILLET_TAPES) {
      EXPECT_TRUE(image == from_tzx) << "the TZX gave another image";
    }
  }
}

// An SCL archive of morvane or tessolk goes onto a TRD image with scl2trd:
// every file gets the archive's catalogue fields and its sectors, in order.
TEST_F(Routes, SclArchivesGoOntoATrdWithScl2trd) {
  zxtest::Z80Builder z48(zxtest::Z80Version::k300);
  zxtest::Z80Builder z128(zxtest::Z80Version::k201);
  z128.Hardware(3).Port7ffd(0x13);
  zxtest::WriteFile(dir_.File("small.z80"), z48.Build48(true));
  zxtest::WriteFile(dir_.File("large.z80"), z128.Build128(true));
  zxtest::WriteFile(dir_.File("snap.sna"), zxtest::SnaBuilder().bytes());

  for (bool dos : {false, true}) {
    SCOPED_TRACE(kBuilds[dos]);
    Remove({"small.scl", "large.scl", "snap.scl", "small.trd", "large.trd", "snap.trd"});
    ASSERT_EQ(Run("morvane", dos, {"small.z80"}).status, 0);
    ASSERT_EQ(Run("morvane", dos, {"large.z80"}).status, 0);
    ASSERT_EQ(Run("tessolk", dos, {"snap.sna"}).status, 0);
    for (const char* stem : {"small", "large", "snap"}) {
      SCOPED_TRACE(stem);
      const Bytes scl = zxtest::ReadFile(dir_.File(std::string(stem) + ".scl"));
      const zxtest::SclArchive archive = zxtest::ParseScl(scl);
      ASSERT_TRUE(archive.well_formed);
      const auto r = RunProgram(scl2trd_, {std::string(stem) + ".scl", std::string(stem) + ".trd"},
                                dir_.path());
      ASSERT_EQ(r.status, 0) << r.err;
      const Bytes image = zxtest::ReadFile(dir_.File(std::string(stem) + ".trd"));
      ASSERT_EQ(image.size(), zxtest::kTrdImageSize);
      unsigned next = 16;  // track 1, sector 0: the first sector after the catalogue track
      for (std::size_t k = 0; k < archive.files.size(); ++k) {
        SCOPED_TRACE("file " + std::to_string(k));
        const zxtest::SclFile& f = archive.files[k];
        const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(image, k);
        EXPECT_TRUE(std::equal(entry.bytes.begin(), entry.bytes.begin() + 14,
                               scl.begin() + 9 + 14 * static_cast<long>(k)));
        EXPECT_EQ(entry.offset(), 256u * next);
        EXPECT_TRUE(std::equal(f.body.begin(), f.body.end(),
                               image.begin() + 256 * static_cast<long>(next)));
        next += f.sectors;
      }
      EXPECT_EQ(image[16 * archive.files.size()], 0);  // the end of the catalogue
      const zxtest::TrdDiskInfo info = zxtest::ReadTrdDiskInfo(image);
      EXPECT_EQ(info.files, static_cast<int>(archive.files.size()));
      EXPECT_EQ(info.free, static_cast<int>(2560 - next));
      EXPECT_EQ(info.disk_type, 0x16);
    }
  }
}

// A magic set that morvane writes, put on a disk with scl2trd, runs from
// TR-DOS already: its loader's GO TO "name" CODE is a TR-DOS command, and
// trdboot leaves the disk as it is.
TEST_F(Routes, MagicSetOnADiskIsLeftAsItIsByTrdboot) {
  zxtest::Z80Builder z48(zxtest::Z80Version::k300);
  zxtest::Z80Builder z128(zxtest::Z80Version::k201);
  z128.Hardware(3).Port7ffd(0x13);
  zxtest::WriteFile(dir_.File("small.z80"), z48.Build48(true));
  zxtest::WriteFile(dir_.File("large.z80"), z128.Build128(true));
  for (const char* stem : {"small", "large"}) {
    SCOPED_TRACE(stem);
    const std::string base = stem;
    ASSERT_EQ(Run("morvane", false, {base + ".z80"}).status, 0);
    ASSERT_EQ(RunProgram(scl2trd_, {base + ".scl", base + ".trd"}, dir_.path()).status, 0);
    const Bytes before = zxtest::ReadFile(dir_.File(base + ".trd"));
    const auto r = Run("trdboot", false, {base + ".trd"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, base + ".trd: runs from TR-DOS already; left as it was\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(zxtest::ReadFile(dir_.File(base + ".trd")) == before);
  }
}

}  // namespace
