// The built tapesnap run in a scratch directory: its command line, the ROM,
// the line for each tape, the snapshot it leaves and the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "builders/tzx_builder.h"
#include "support/program_run.h"
#include "tapesnap/messages.h"
#include "tapesnap/rom.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::InputFile;
using zxtest::RunSummary;

// The false picks the build that is not the DOS one, the same flag that the tessolk tests switch.
const Build kTapesnap{"tapesnap", false};

using tapesnap::kHelp;
using tapesnap::kUsage;

// The code loaded at 0x8000 and its headerless block at 0x9000, through the
// ROM; the program waits in its HALT at 0x800E.
Bytes GameTape() { return zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 300, 4).tape; }
// What follows "tape: snapshot" on the line of a good run. The counts, the PC and the time belong
// to GameTape as it stands: a longer block there takes longer to load and changes the time here.
const char kGameLine[] =
    ": the program accepted an interrupt at PC=800E, 5 of 5 blocks read, 24.82 s emulated\n";

// Every run has the ROM and a tape named "--help", which only "--" reaches.
TEST(TapesnapRun, CommandLine) {
  // A summary holds the exit status, standard output, standard error and the files left in the
  // directory, in that order. Help and version end with 0, a missing argument with 1 and a bad
  // option with 2.
  struct Row {
    const char* name;
    std::vector<std::string> args;
    RunSummary want;
  };
  // Names are listed in byte order, so "--help" comes before "48.rom" ('-' is 0x2D, '4' is 0x34).
  // A row that expects just these two also checks that no snapshot was written.
  const std::vector<std::string> inputs = {"--help", "48.rom"};
  const Row rows[] = {
      {"--help", {"--help", "game.tap"}, {0, kHelp, "", inputs}},
      {"--version", {"--version"}, {0, "tapesnap (zx-trdos-tools) " ZX_VERSION "\n", "", inputs}},
      {"no argument", {}, {1, "", kUsage, inputs}},
      {"an unknown option",
       {"-x", "game.tap"},
       {2, "", std::string("tapesnap: unknown option '-x'\n") + kUsage, inputs}},
      {"--rom without its file",
       {"game.tap", "--rom"},
       {2, "", std::string("tapesnap: option '--rom' needs a value\n") + kUsage, inputs}},
      {"a tape after --",
       {"--rom", "48.rom", "--", "--help"},
       {0, std::string("--help: --help.z80") + kGameLine, "", {"--help", "--help.z80", "48.rom"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zxtest::Summary(zxtest::RunIn(kTapesnap,
                                            {{"48.rom", snaptest::Rom()}, {"--help", GameTape()}},
                                            row.args)),
              row.want);
  }
}

// Two tapes go through one run, with the ROM given in the joined form "--rom=48.rom" where the
// other tests use two arguments. The snapshot of games/jet.TAP must land in games, not in the
// directory the program runs in.
TEST(TapesnapRun, WritesTheSnapshotBesideEachTape) {
  const zxtest::RunOutcome r = zxtest::RunIn(kTapesnap,
                                             {{"48.rom", snaptest::Rom()},
                                              {"games/jet.TAP", GameTape()},
                                              {"b.tap", GameTape()}},
                                             {"--rom=48.rom", "games/jet.TAP", "b.tap"});
  EXPECT_EQ(zxtest::Summary(r),
            (RunSummary{0,
                        std::string("games/jet.TAP: games/jet.z80") + kGameLine + "b.tap: b.z80" +
                            kGameLine,
                        "",
                        {"48.rom", "b.tap", "b.z80", "games/jet.TAP", "games/jet.z80"}}));
  const Bytes z80 = r.Read("b.z80");
  // The first header takes 30 bytes, the length word 2 and the second header 54, together 86.
  // Asking for 87 means that something follows the headers, and stopping here keeps the indexing
  // below inside the data.
  ASSERT_GE(z80.size(), 87u);
  // Version 3: PC 0 in the first header, 54 more bytes, a 48K machine, the
  // PC there; then the three pages.
  EXPECT_EQ(z80[6] | z80[7] << 8, 0);
  // Words are stored low byte first, and the shift binds tighter than the OR: 0x36 and 0x00 give
  // 54. That length is what marks a version 3 file.
  EXPECT_EQ(z80[30] | z80[31] << 8, 54);
  // With PC 0 in the first header the real one stands here: 0x0E | 0x80 << 8 is 0x800E, the HALT
  // that the game's line names.
  EXPECT_EQ(z80[32] | z80[33] << 8, 0x800E);
  EXPECT_EQ(z80[34], 0);
}

// The code loads a block of 300 bytes, then, 3 s after the tape's end, has
// LD-BYTES wait for one more.
Bytes TapeWaitTape() {
  return zxtest::Tape()
      .Add(zxtest::BasicLoaderTape(0x8000))
      .Code("code", zxtest::LoadTwoAndWait(0x9000, 300, 6, 0xA000, 100), 0x8000)
      .Add(zxtest::TapData(zxtest::Payload(300, 2)))
      .bytes();
}

// A program of the one line `number`, saved to run from it.
Bytes OneLineTape(uint16_t number, const zxtest::BasicBytes& text) {
  return zxtest::Tape().Program("line", zxtest::BasicLine(number, text), number).bytes();
}

TEST(TapesnapRun, EveryStopThatLeavesAMachineWritesItsSnapshotAndSaysWhy) {
  struct Row {
    const char* name;
    const char* tape;
    Bytes bytes;
    const char* snapshot;
    std::string line;
    uint16_t pc;
  };
  const Row rows[] = {
      {"a TAP named .tzx, read as the TAP it is", "game.tzx", GameTape(), "game.z80",
       std::string("game.tzx: game.z80") + kGameLine, 0x800E},
      {"a zipped TAP, named without its tape and compression extensions", "game.tap.zip",
       zxtest::StoredZip("game.tap", GameTape()), "game.z80",
       std::string("game.tap.zip: game.z80") + kGameLine, 0x800E},
      {"BASIC's end", "print.tap", OneLineTape(10, zxtest::Text({0xF5, "\"hi\""})), "print.z80",
       "print.tap: print.z80: BASIC waits for a key at PC=10A8, 2 of 2 blocks read, 10.79 s "
       "emulated\n",
       0x10A8},
      {"BASIC's end on a report after the tape", "val.tap",
       OneLineTape(60, zxtest::Text({0xF5, 0xB0, "\"+\""})), "val.z80",
       "val.tap: val.z80: BASIC waits for a key after C Nonsense in BASIC, 60:1 at PC=10A8, 2 of 2 "
       "blocks read, 10.80 s emulated\n",
       0x10A8},
      {"a block asked for once the tape has ended", "wait.tap", TapeWaitTape(), "wait.z80",
       "wait.tap: wait.z80: the program waits for more tape at PC=0556, 5 of 5 blocks read, "
       "27.88 s emulated\n",
       0x0556},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const zxtest::RunOutcome r = zxtest::RunIn(kTapesnap,
                                               {{"48.rom", snaptest::Rom()}, {row.tape, row.bytes}},
                                               {"--rom", "48.rom", row.tape});
    EXPECT_EQ(zxtest::Summary(r),
              (RunSummary{0, row.line, "", {"48.rom", row.tape, row.snapshot}}));
    const Bytes z80 = r.Read(row.snapshot);
    ASSERT_GE(z80.size(), 87u);
    EXPECT_EQ(z80[32] | z80[33] << 8, row.pc);
  }
}

// A run that gives no snapshot: status 1, nothing on standard output.
RunSummary Failed(const std::string& err, const std::vector<std::string>& files) {
  // Fits runs in which no tape succeeds. The row with a good tape after a missing one writes its
  // summary out, because there standard output is not empty.
  return {1, "", err, files};
}

TEST(TapesnapRun, FailuresAreSaidAndLeaveNothingBehind) {
  const Bytes small(100, 0);
  const std::string tzx = "ZXTape!\x1A\x01\x14\xFE";
  struct Row {
    const char* name;
    std::vector<InputFile> inputs;
    std::vector<std::string> args;
    RunSummary want;
  };
  const Row rows[] = {
      {"no ROM file",
       {{"t.tap", GameTape()}},
       {"--rom", "none.rom", "t.tap"},
       Failed("tapesnap: none.rom: No such file or directory\n", {"t.tap"})},
      {"a ROM of the wrong size",
       {{"small.rom", small}, {"t.tap", GameTape()}},
       {"--rom", "small.rom", "t.tap"},
       Failed("tapesnap: small.rom: 100 bytes, not a 48K ROM (16384 bytes)\n",
              {"small.rom", "t.tap"})},
      {"a ROM too long",
       {{"big.rom", Bytes(16385, 0)}, {"t.tap", GameTape()}},
       {"--rom", "big.rom", "t.tap"},
       Failed("tapesnap: big.rom: more than 16384 bytes, not a 48K ROM (16384 bytes)\n",
              {"big.rom", "t.tap"})},
      {"a ROM with no BASIC",
       {{"zero.rom", Bytes(16384, 0)}, {"t.tap", GameTape()}},
       {"--rom", "zero.rom", "t.tap", "t.tap"},
       Failed("tapesnap: zero.rom: no 48K BASIC in this ROM (it never waits for a key)\n",
              {"t.tap", "zero.rom"})},
      {"no tape, then a good one",
       {{"48.rom", snaptest::Rom()}, {"t.tap", GameTape()}},
       {"--rom", "48.rom", "none.tap", "t.tap"},
       {1,
        std::string("t.tap: t.z80") + kGameLine,
        "tapesnap: none.tap: No such file or directory\n",
        {"48.rom", "t.tap", "t.z80"}}},
      {"a program that resets the machine, then a good tape",
       {{"48.rom", snaptest::Rom()},
        {"usr0.tap",
         OneLineTape(10, zxtest::Join({zxtest::Text({0xF9, 0xC0}), zxtest::BasicNumber(0)}))},
        {"t.tap", GameTape()}},
       {"--rom", "48.rom", "usr0.tap", "t.tap"},
       {1,
        std::string("t.tap: t.z80") + kGameLine,
        "tapesnap: usr0.tap: the program reset the machine (a jump to 0000 from PC=34BB), 2 of 2 "
        "blocks read: no snapshot\n",
        {"48.rom", "t.tap", "t.z80", "usr0.tap"}}},
      // 60 PRINT VAL "+", with a block after it that the tape still plays
      {"BASIC stopped with a report while the tape plays",
       {{"48.rom", snaptest::Rom()},
        {"val.tap", zxtest::Join({OneLineTape(60, zxtest::Text({0xF5, 0xB0, "\"+\""})),
                                  zxtest::TapData(zxtest::Payload(3000, 5))})}},
       {"--rom", "48.rom", "val.tap"},
       Failed(
           "tapesnap: val.tap: BASIC stopped with C Nonsense in BASIC, 60:1, 2 of 3 blocks read "
           "(block 3 stays on the tape): no snapshot\n",
           {"48.rom", "val.tap"})},
      {"a file of more than 64 MiB",
       {{"48.rom", snaptest::Rom()}, {"big.tap", Bytes((std::size_t{64} << 20) + 1)}},
       {"--rom", "48.rom", "big.tap"},
       Failed("tapesnap: big.tap: too long for a tape\n", {"48.rom", "big.tap"})},
      {"a directory",
       {{"48.rom", snaptest::Rom()}, {"d.tap/x", {}}},
       {"--rom", "48.rom", "d.tap"},
       Failed("tapesnap: d.tap: Is a directory\n", {"48.rom", "d.tap/x"})},
      {"a tape named as its snapshot would be",
       {{"48.rom", snaptest::Rom()}, {"t.z80", GameTape()}},
       {"--rom", "48.rom", "t.z80"},
       Failed("tapesnap: t.z80: the snapshot would take the tape's own name\n",
              {"48.rom", "t.z80"})},
      {"a damaged tape",
       {{"48.rom", snaptest::Rom()}, {"bad.tzx", Bytes(tzx.begin(), tzx.end())}},
       {"--rom", "48.rom", "bad.tzx"},
       Failed("tapesnap: bad.tzx: not a tape: unknown block type 0xfe\n",
              {"48.rom", "bad.tzx"})},
      // libspectrum's own unpacking would wait for ever on bzip2 data cut
      // short: the first 10 bytes of an empty bzip2 stream.
      {"bzip2 data cut short",
       {{"48.rom", snaptest::Rom()},
        {"cut.tzx.bz2", Bytes{'B', 'Z', 'h', '9', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90}}},
       {"--rom", "48.rom", "cut.tzx.bz2"},
       Failed("tapesnap: cut.tzx.bz2: not a tape: bzip2 data cut short, damaged or of more than "
              "64 MB\n",
              {"48.rom", "cut.tzx.bz2"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zxtest::Summary(zxtest::RunIn(kTapesnap, row.inputs, row.args)), row.want);
  }
}

TEST(TapesnapRun, AFullDiskIsSaid) {
  // The directory is set up by hand here because the run needs a symbolic link in it, beside the
  // plain files that the other tests list as inputs.
  zxtest::TempDir dir;
  zxtest::WriteFile(dir.File("48.rom"), snaptest::Rom());
  zxtest::WriteFile(dir.File("full.tap"), GameTape());
  // On Linux /dev/full opens normally and fails each write with "no space left". The link has the
  // snapshot's name, so the program must write through it: a temporary file renamed over the link
  // would not meet the device. Without the link the run would simply succeed, hence the assertion.
  ASSERT_EQ(symlink("/dev/full", dir.File("full.z80").c_str()), 0);
  const zxtest::RunResult r = zxtest::RunProgram(zxtest::ProgramPath(kTapesnap),
                                                 {"--rom", "48.rom", "full.tap"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // The tape's line must not appear, so it may be printed only once the snapshot has been written
  // in full.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tapesnap: full.z80: No space left on device\n");
  // The link is still listed: the program does not remove the output name after this failure.
  EXPECT_EQ(zxtest::ListDir(dir.path()),
            (std::vector<std::string>{"48.rom", "full.tap", "full.z80"}));
}

}  // namespace
