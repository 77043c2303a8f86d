// Runs both builds of tessolk in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "builders/sna_builder.h"
#include "builders/tessolk_model.h"
#include "support/program_run.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::ModelSnaArchive;
using zxtest::RunSummary;
using zxtest::SnaBuilder;

// Adds nothing to ProgramRun but a suite name, by which the list of builds further down is tied to
// these tests.
class TessolkRun : public zxtest::ProgramRun {};

// Works out the expected report from the raw header offsets without calling tessolk's own
// formatter, so the two can disagree. It reads up to offset 26 and needs at least the 27 header
// bytes.
std::string Report(const Bytes& h) {
  char text[512];
  auto w = [&](int o) { return h[o] | (h[o + 1] << 8); };
  std::snprintf(text, sizeof text,
                "AF     = %04X    AF' = %04X\nBC     = %04X    BC' = %04X\n"
                "DE     = %04X    DE' = %04X\nHL     = %04X    HL' = %04X\n"
                "IX     = %04X    SP  = %04X\nIY     = %04X\n"
                "I      = %02X      R   = %02X\nIFF2   = %d       IM  = %d\nBORDER = %d\n",
                w(21), w(7), w(13), w(5), w(11), w(3), w(9), w(1), w(17), w(23), w(15), h[0],
                h[20] & 0x7F, (h[19] >> 2) & 1, h[25] & 3, h[26] & 7);
  return text;
}

TEST_P(TessolkRun, NoArgumentPrintsUsage) {
  EXPECT_EQ(Summary(RunIn({}, {})), (RunSummary{1, "", "tessolk snapshot.SNA\n", {}}));
}

TEST_P(TessolkRun, ConvertsASnapshotIntoTheCurrentDirectory) {
  SnaBuilder sna;
  sna.Sp(0x9C40).Byte(20, 0xFF).Byte(19, 0xFF);
  Put("GAME.SNA", sna.bytes());
  // The second name has no file behind it. Status 0 and an empty standard error show that
  // arguments after the first are not opened.
  auto r = Run({"GAME.SNA", "ignored.sna"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Report(sna.bytes()) + "Creating of file GAME.scl ... done.\n");
  const Bytes archive = Read("GAME.scl");
  // An archive is as long as a snapshot: 23 bytes of head, 49152 of image and 4 of checksum make
  // 49179, as do 27 and 49152.
  EXPECT_EQ(archive.size(), 49179u);
  EXPECT_EQ(archive, ModelSnaArchive(sna));
}

TEST_P(TessolkRun, StackPointerAtTheEdges) {
  const struct {
    uint16_t sp;
    bool accepted;
  } cases[] = {{0, true}, {0x4019, true}, {0x4018, false}, {0x4000, false}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sp);
    SnaBuilder sna;
    sna.Sp(c.sp);
    const auto r = RunIn({{"s.sna", sna.bytes()}}, {"s.sna"});
    if (c.accepted) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.Read("s.scl"), ModelSnaArchive(sna));
    } else {
      EXPECT_EQ(r.status, 1);
      // The registers are printed before the stack pointer is judged, so a refused snapshot still
      // shows its report, but no archive is created.
      EXPECT_EQ(r.out, Report(sna.bytes()));
      EXPECT_EQ(r.err, "Ooops - stack pointer in ROM :-) ...\n");
      EXPECT_EQ(r.files.count("s.scl"), 0u);
    }
  }
}

TEST_P(TessolkRun, InterruptModeByteNamesTheMagicFile) {
  // Both values print as IM 2, since 6 & 3 is 2, but the archive's file name depends on the whole
  // byte.
  for (uint8_t im : {2, 6}) {
    SnaBuilder sna;
    sna.InterruptMode(im);
    const auto r = RunIn({{"m.sna", sna.bytes()}}, {"m.sna"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("IM  = 2\n"), std::string::npos);
    // The name field follows the eight letters of the signature and the file count, so it takes
    // bytes 9 to 16.
    const Bytes archive = r.Read("m.scl");
    EXPECT_EQ(std::string(archive.begin() + 9, archive.begin() + 17),
              im == 2 ? "$@      " : "@       ");
    EXPECT_EQ(archive, ModelSnaArchive(sna));
  }
}

TEST_P(TessolkRun, WrongLengthIsNoSnapshot) {
  // Nothing at all, one byte short and one byte over: the length must be exactly 49179. The report
  // is absent from the output, so the length is checked before any register is shown.
  for (std::size_t size : {std::size_t{0}, std::size_t{49178}, std::size_t{49180}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Summary(RunIn({{"x.sna", Bytes(size, 0)}}, {"x.sna"})),
              (RunSummary{1, "", "File x.sna is not SNA snapshot\n", {"x.sna"}}));
  }
}

TEST_P(TessolkRun, UnopenableInputGetsTheSystemReport) {
  auto r = Run({"missing.sna"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "missing.sna: No such file or directory\n");
}

TEST_P(TessolkRun, FullDiskIsReportedAndNotDone) {
  SnaBuilder sna;
  Put("full.sna", sna.bytes());
  // The output opens through the link and fails when written, so the program gets as far as
  // announcing the file.
  ASSERT_EQ(symlink("/dev/full", dir_.File("full.scl").c_str()), 0);
  auto r = Run({"full.sna"});
  EXPECT_EQ(r.status, 1);
  // The text ends at the dots, with no "done" and no line end: success may be stated only after
  // the data has been written.
  EXPECT_EQ(r.out, Report(sna.bytes()) + "Creating of file full.scl ...");
  EXPECT_EQ(r.err, "full.scl: No space left on device\n");
}

TEST_P(TessolkRun, OutputThatCannotBeCreated) {
  SnaBuilder sna;
  Put("d.sna", sna.bytes());
  // A directory in the output's place makes the opening itself fail. The "Creating" text must then
  // be missing, unlike on a full disk.
  ASSERT_EQ(mkdir(dir_.File("d.scl").c_str(), 0700), 0);
  auto r = Run({"d.sna"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Report(sna.bytes()));
  EXPECT_EQ(r.err, "d.scl: Is a directory\n");
}

// The output name equals the input name here, so the snapshot must be read whole before the output
// is opened; opening it for writing first would empty the source.
TEST_P(TessolkRun, InputNamedLikeItsOutputIsConvertedInPlace) {
  SnaBuilder sna;
  Put("same.scl", sna.bytes());
  auto r = Run({"same.scl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Read("same.scl"), ModelSnaArchive(sna));
}

TEST_P(TessolkRun, OutputNameTooLongIsRefused) {
  // With ".scl" the output name would have 259 characters. The message names the input, and no
  // shortened output may appear.
  const std::string name(255, 'n');  // the longest name the file system allows
  SnaBuilder sna;
  Put(name, sna.bytes());
  auto r = Run({name});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, name + ": File name too long\n");
  EXPECT_EQ(Files(), std::vector<std::string>{name});
}

// Runs every TEST_P above twice, with the DOS flag off and on, so both builds must give the same
// texts and bytes. The function supplies the part of each test's name that tells the builds apart.
INSTANTIATE_TEST_SUITE_P(Builds, TessolkRun,
                         ::testing::Values(Build{"tessolk", false}, Build{"tessolk", true}),
                         [](const auto& info) { return zxtest::BuildName(info.param); });

// Output names: the directory part is dropped by each platform's rules.
struct NamingCase {
  const char* what;
  const char* input;  // created under this name (with subdirectories)
  const char* linux_out;
  const char* dos_out;
};

TEST(TessolkNaming, OutputLandsAfterEachPlatformsBaseName) {
  // Linux splits at "/" alone, so "A:" and backslashes stay in the name. The DOS build splits at
  // the colon and the backslash but not at "/": "old.dir/game" is one name to it, and cutting at
  // its last dot leaves "old.scl".
  const NamingCase cases[] = {
      {"plain", "GAME.SNA", "GAME.scl", "GAME.scl"},
      {"no extension", "game", "game.scl", "game.scl"},
      {"two dots", "a.b.sna", "a.b.scl", "a.b.scl"},
      {"slash dir", "sub/game.sna", "game.scl", "sub/game.scl"},
      {"dotted dir without ext", "old.dir/game", "game.scl", "old.scl"},
      {"drive prefix", "A:GAME.SNA", "A:GAME.scl", "GAME.scl"},
      {"backslash path", "C:\\SNAPS\\GAME.SNA", "C:\\SNAPS\\GAME.scl", "GAME.scl"},
  };
  for (const NamingCase& c : cases) {
    for (bool dos : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (dos ? " dos" : " linux"));
      const auto r =
          zxtest::RunIn(Build{"tessolk", dos}, {{c.input, SnaBuilder().bytes()}}, {c.input});
      const std::string out = dos ? c.dos_out : c.linux_out;
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out.find("Creating of file " + out + " ... done.\n"), std::string::npos) << r.out;
      // Reading the file under the expected name checks where it landed, since the printed line
      // alone would not: for DOS, "sub/game.scl" must really be inside sub.
      EXPECT_EQ(r.Read(out).size(), 49179u);
    }
  }
}

}  // namespace
