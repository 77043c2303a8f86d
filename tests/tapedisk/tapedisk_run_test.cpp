// The built tapedisk run in a scratch directory: its command line, each
// route's disk against the programs it stands for run one after the other,
// and the tapes that give no disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "builders/scl_reader.h"
#include "builders/trd_builder.h"
#include "builders/trd_reader.h"
#include "builders/tzx_builder.h"
#include "support/program_run.h"
#include "tapedisk/messages.h"
#include "tapesnap/files.h"
#include "tapesnap/messages.h"
#include "tapesnap/rom.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::InputFile;
using zxtest::RunOutcome;
using zxtest::RunSummary;

const Build kTapedisk{"tapedisk", false};

// 10 LOAD "" CODE: RANDOMIZE USR 32768, and the code it loads, which waits
// for interrupts: a loader that trdboot rewrites.
Bytes FilesTape() {
  zxtest::Tape tape;
  tape.Add(zxtest::BasicLoaderTape(0x8000)).Code("game", {0xFB, 0x76, 0x18, 0xFD}, 0x8000);
  return tape.bytes();
}

// Code that loads a headerless block through the ROM: machine code reads the
// tape, so only the snapshot route takes it. It waits at 0x800E.
Bytes SnapshotTape() { return zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 300, 4).tape; }

// The disk that quillet and then trdboot leave of `tape` (named `name`).
Bytes QuilletThenTrdboot(const std::string& name, const Bytes& tape, const std::string& disk) {
  const RunOutcome q = zxtest::RunIn(Build{"quillet", false}, {{name, tape}}, {name});
  const RunOutcome t = zxtest::RunIn(Build{"trdboot", false}, {{disk, q.Read(disk)}}, {disk});
  EXPECT_EQ(t.status, 0) << t.err;
  return t.Read(disk);
}

TEST(TapediskRun, CommandLine) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    RunSummary want;
  };
  const std::vector<std::string> inputs = {"--help"};
  const std::string usage = tapedisk::kUsage;
  const Row rows[] = {
      {"--help", {"--help", "game.tap"}, {0, tapedisk::kHelp, "", inputs}},
      {"--version", {"--version"}, {0, "tapedisk (zx-trdos-tools) " ZX_VERSION "\n", "", inputs}},
      {"no argument", {}, {1, "", usage, inputs}},
      {"only options", {"--snapshot", "--rom", "x"}, {1, "", usage, inputs}},
      {"an unknown option",
       {"-x", "a.tap"},
       {2, "", "tapedisk: unknown option '-x'\n" + usage, inputs}},
      {"a value for --snapshot",
       {"--snapshot=yes", "a.tap"},
       {2, "", "tapedisk: unknown option '--snapshot=yes'\n" + usage, inputs}},
      {"--rom without its file",
       {"a.tap", "--rom"},
       {2, "", "tapedisk: option '--rom' needs a value\n" + usage, inputs}},
      {"a tape after --",
       {"--", "--help"},
       {0,
        "--help: --help.trd: files: 1 line rewritten, the tape's message added, boot added\n",
        "",
        {"--help", "--help.trd"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zxtest::Summary(zxtest::RunIn(kTapedisk, {{"--help", FilesTape()}}, row.args)),
              row.want);
  }
}

// Where trdboot takes quillet's disk, that disk is the output, byte for
// byte; no ROM is needed.
TEST(TapediskRun, FilesRouteIsQuilletThenTrdboot) {
  const RunOutcome r = zxtest::RunIn(kTapedisk, {{"games/jet.tap", FilesTape()}},
                                     {"--rom", "none.rom", "games/jet.tap"});
  EXPECT_EQ(
      zxtest::Summary(r),
      (RunSummary{
          0,
          "games/jet.tap: jet.trd: files: 1 line rewritten, the tape's message added, boot added\n",
          "",
          {"games/jet.tap", "jet.trd"}}));
  EXPECT_EQ(r.Read("jet.trd"), QuilletThenTrdboot("jet.tap", FilesTape(), "jet.trd"));
}

// A TAP is read as what it holds, whatever its name says.
TEST(TapediskRun, TapNamedTzxIsConvertedAsTheTapItIs) {
  const RunOutcome r = zxtest::RunIn(kTapedisk, {{"game.tzx", FilesTape()}}, {"game.tzx"});
  EXPECT_EQ(
      zxtest::Summary(r),
      (RunSummary{
          0,
          "game.tzx: game.trd: files: 1 line rewritten, the tape's message added, boot added\n",
          "",
          {"game.trd", "game.tzx"}}));
  EXPECT_EQ(r.Read("game.trd"), QuilletThenTrdboot("game.tap", FilesTape(), "game.trd"));
}

// The magic set's files on the disk are those of morvane's archive of
// tapesnap's snapshot, sector for sector, and the boot RUNs its loader.
void ExpectMagicSetOf(const Bytes& disk, const Bytes& tape, const std::string& stem) {
  const RunOutcome snap = zxtest::RunIn(Build{"tapesnap", false},
                                        {{"48.rom", snaptest::Rom()}, {stem + ".tap", tape}},
                                        {"--rom", "48.rom", stem + ".tap"});
  ASSERT_EQ(snap.status, 0) << snap.err;
  const RunOutcome set = zxtest::RunIn(Build{"morvane", false},
                                       {{stem + ".z80", snap.Read(stem + ".z80")}},
                                       {stem + ".z80"});
  ASSERT_EQ(set.status, 0) << set.err;
  const zxtest::SclArchive archive = zxtest::ParseScl(set.Read(stem + ".scl"));
  ASSERT_TRUE(archive.well_formed) << archive.problem;
  ASSERT_EQ(disk.size(), 655360u);
  const zxtest::TrdDiskInfo info = zxtest::ReadTrdDiskInfo(disk);
  ASSERT_EQ(info.files, static_cast<int>(archive.files.size()) + 1);
  for (std::size_t k = 0; k < archive.files.size(); ++k) {
    const zxtest::SclFile& file = archive.files[k];
    const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(disk, k);
    SCOPED_TRACE(file.name_type);
    EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.begin() + 9), file.name_type);
    EXPECT_EQ(entry.bytes[9] | entry.bytes[10] << 8, file.start);
    EXPECT_EQ(entry.bytes[11] | entry.bytes[12] << 8, file.length);
    EXPECT_EQ(entry.sectors, file.sectors);
    EXPECT_EQ(Bytes(disk.begin() + static_cast<std::ptrdiff_t>(entry.offset()),
                    disk.begin() + static_cast<std::ptrdiff_t>(entry.offset() + file.body.size())),
              file.body);
  }
  // 10 RANDOMIZE USR 15619: REM : RUN "stem", from line 10.
  const zxtest::TrdEntry boot = zxtest::ReadTrdEntry(disk, archive.files.size());
  EXPECT_EQ(std::string(boot.bytes.begin(), boot.bytes.begin() + 9), "boot    B");
  Bytes text = {0xF9, 0xC0, '1',  '5', '6', '1',  '9', 0x0E, 0,
                0,    0x03, 0x3D, 0,   ':', 0xEA, ':', 0xF7, '"'};
  text.insert(text.end(), stem.begin(), stem.end());
  text.insert(text.end(), {'"', 0x0D});
  Bytes program = {0, 10, static_cast<uint8_t>(text.size()), 0};
  program.insert(program.end(), text.begin(), text.end());
  EXPECT_EQ(boot.bytes[9] | boot.bytes[10] << 8, program.size());
  EXPECT_EQ(boot.bytes[11] | boot.bytes[12] << 8, program.size());
  const auto at = disk.begin() + static_cast<std::ptrdiff_t>(boot.offset());
  EXPECT_EQ(Bytes(at, at + static_cast<std::ptrdiff_t>(program.size())), program);
  EXPECT_EQ(Bytes(at + static_cast<std::ptrdiff_t>(program.size()),
                  at + static_cast<std::ptrdiff_t>(program.size() + 4)),
            (Bytes{0x80, 0xAA, 10, 0}));
}

TEST(TapediskRun, SnapshotRouteWhereTrdbootRefuses) {
  const RunOutcome r = zxtest::RunIn(kTapedisk,
                                     {{"48.rom", snaptest::Rom()}, {"game.tap", SnapshotTape()}},
                                     {"--rom=48.rom", "game.tap"});
  EXPECT_EQ(
      zxtest::Summary(r),
      (RunSummary{0,
                  "game.tap: game.trd: snapshot at PC=800E, 5 of 5 blocks read, 24.8 s "
                  "emulated (trdboot: \"loader\": file \"code01\" comes after the last file that "
                  "a LOAD reads: machine code reads the tape)\n",
                  "",
                  {"48.rom", "game.tap", "game.trd"}}));
  ExpectMagicSetOf(r.Read("game.trd"), SnapshotTape(), "game");
}

TEST(TapediskRun, SnapshotRouteAskedFor) {
  const RunOutcome r = zxtest::RunIn(kTapedisk,
                                     {{"48.rom", snaptest::Rom()}, {"jet.tap", FilesTape()}},
                                     {"--snapshot", "--rom=48.rom", "jet.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(zxtest::EndsWith(r.out, "(--snapshot)\n")) << r.out;
  ExpectMagicSetOf(r.Read("jet.trd"), FilesTape(), "jet");
}

// No disk, status 1, both reasons; an earlier disk of that name stays, and
// the next tape is done all the same.
TEST(TapediskRun, NeitherRouteGivesNoDisk) {
  const Bytes earlier(655360, 0xE5);
  const RunOutcome r = zxtest::RunIn(
      kTapedisk, {{"game.tap", SnapshotTape()}, {"game.trd", earlier}, {"next.tap", FilesTape()}},
      {"--rom", "missing.rom", "game.tap", "next.tap"});
  EXPECT_EQ(
      zxtest::Summary(r),
      (RunSummary{
          1,
          "next.tap: next.trd: files: 1 line rewritten, the tape's message added, boot added\n",
          "tapedisk: game.tap: no disk: trdboot: \"loader\": file \"code01\" comes after "
          "the last file that a LOAD reads: machine code reads the tape; no "
          "snapshot: missing.rom: No such file or directory\n",
          {"game.tap", "game.trd", "next.tap", "next.trd"}}));
  EXPECT_EQ(r.Read("game.trd"), earlier);
}

// A tape libspectrum refuses gives its reason once cleaned, the same in both
// routes, though quillet's half reaches the library it loads and the
// snapshot's the one tapedisk links.
TEST(TapediskRun, DamagedTapeGivesOneReasonInBothRoutes) {
  Bytes tzx = zxtest::TzxTape().StandardBlocks(FilesTape()).bytes();
  tzx.resize(tzx.size() - 3);
  const RunOutcome r = zxtest::RunIn(kTapedisk, {{"48.rom", snaptest::Rom()}, {"bad.tzx", tzx}},
                                     {"--rom", "48.rom", "bad.tzx"});
  EXPECT_EQ(zxtest::Summary(r),
            (RunSummary{1,
                        "",
                        "tapedisk: bad.tzx: no disk: quillet: : tape bad.tzx cannot be read: not "
                        "enough data in buffer !; no snapshot: not a tape: not enough data in "
                        "buffer\n",
                        {"48.rom", "bad.tzx"}}));
}

// 10 LOAD "" CODE: RANDOMIZE USR 32768`then`, the code loading a
// headerless block through the ROM, then `tail`: machine code reads the
// tape, so trdboot refuses it.
Bytes LoaderThen(const zxtest::BasicBytes& then, const Bytes& tail) {
  zxtest::BasicBytes text = zxtest::Text({0xEF, "\"\"", 0xAF, ":", 0xF9, 0xC0});
  const zxtest::BasicBytes usr = zxtest::BasicNumber(0x8000);
  text.insert(text.end(), usr.begin(), usr.end());
  text.insert(text.end(), then.begin(), then.end());
  Bytes code = {0xDD, 0x21, 0x00, 0x90, 0x11, 0x64, 0x00, 0x3E, 0xFF, 0x37, 0xCD, 0x56, 0x05};
  code.insert(code.end(), tail.begin(), tail.end());
  zxtest::Tape tape;
  tape.Program("loader", zxtest::BasicLine(10, text), 10)
      .Code("code", code, 0x8000)
      .Add(zxtest::TapData(zxtest::Payload(100, 3)));
  return tape.bytes();
}

// A machine that resets, or stops on an error report while the tape still
// plays, is no snapshot, and so no disk. A reset has the tape loaded again
// on the 128, which resets too: both reasons are given.
TEST(TapediskRun, ResetOrErrorReportGivesNoDisk) {
  zxtest::BasicBytes divide = zxtest::Text({":", 0xF5});  // : PRINT 1/0
  const zxtest::BasicBytes one = zxtest::BasicNumber(1), zero = zxtest::BasicNumber(0);
  divide.insert(divide.end(), one.begin(), one.end());
  divide.push_back('/');
  divide.insert(divide.end(), zero.begin(), zero.end());
  const std::string refusal =
      "tapedisk: game.tap: no disk: trdboot: \"loader\": file \"code01\" comes after the last "
      "file that a LOAD reads: machine code reads the tape; no snapshot: ";
  const struct {
    const char* name;
    Bytes tape;
    std::string why;
  } rows[] = {
      {"JP 0", LoaderThen({}, {0xC3, 0x00, 0x00}),
       "the program reset the machine (a jump to 0000 from PC=800D) while the tape was loading; "
       "on the 128: the program reset the machine (a jump to 0000 from PC=800D) while the tape "
       "was loading"},
      {"PRINT 1/0 with a block still to play",
       zxtest::Join({LoaderThen(divide, {0xFB, 0xC9}), zxtest::TapData(zxtest::Payload(3000, 4))}),
       "BASIC stopped with 6 Number too big, 10:3 while the tape was loading"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunOutcome r = zxtest::RunIn(kTapedisk,
                                       {{"48.rom", snaptest::Rom()},
                                        {"128.rom", snaptest::Rom128()},
                                        {"game.tap", row.tape}},
                                       {"--rom=48.rom", "--rom=128.rom", "game.tap"});
    EXPECT_EQ(zxtest::Summary(r),
              (RunSummary{1, "", refusal + row.why + "\n", {"128.rom", "48.rom", "game.tap"}}));
  }
}

// A report after the tape is where the program ends on a 48K: the line
// says so.
TEST(TapediskRun, ReportAfterTheTapeIsSaid) {
  zxtest::BasicBytes divide = zxtest::Text({":", 0xF5});  // : PRINT 1/0
  const zxtest::BasicBytes one = zxtest::BasicNumber(1), zero = zxtest::BasicNumber(0);
  divide.insert(divide.end(), one.begin(), one.end());
  divide.push_back('/');
  divide.insert(divide.end(), zero.begin(), zero.end());
  const RunOutcome r =
      zxtest::RunIn(kTapedisk,
                    {{"48.rom", snaptest::Rom()}, {"game.tap", LoaderThen(divide, {0xFB, 0xC9})}},
                    {"--rom=48.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("game.tap: game.trd: snapshot at PC=10A8 (BASIC stopped with 6 Number too "
                        "big, 10:3 after the tape), 5 of 5 blocks read, ",
                        0),
            0u)
      << r.out;
}

// Blocks the machine never read are named on the line.
TEST(TapediskRun, BlocksLeftOnTheTapeAreNamed) {
  Bytes tape = SnapshotTape();
  const Bytes more = zxtest::TapData(zxtest::Payload(200, 9));
  tape.insert(tape.end(), more.begin(), more.end());
  const RunOutcome r = zxtest::RunIn(kTapedisk, {{"48.rom", snaptest::Rom()}, {"game.tap", tape}},
                                     {"--rom=48.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(", 5 of 6 blocks read (block 6 stays on the tape: the program waits for the "
                       "tape when it wants them), "),
            std::string::npos)
      << r.out;
}

// 10 LOAD "" CODE: RANDOMIZE USR 32768; the code pages bank 3 in at 0xC000
// through port 0x7FFD and loads `payload` there: a tape for the 128.
Bytes PagingTape(const Bytes& payload) {
  return zxtest::Tape()
      .Add(zxtest::BasicLoaderTape(0x8000))
      .Code("code", zxtest::PageLoadAndWait(0x13, 0xC000, static_cast<uint16_t>(payload.size())),
            0x8000)
      .Add(zxtest::TapData(payload))
      .bytes();
}

std::vector<std::string> CatalogueOf(const Bytes& disk) {
  std::vector<std::string> names;
  const int files = zxtest::ReadTrdDiskInfo(disk).files;
  for (int k = 0; k < files; ++k) {
    const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(disk, static_cast<std::size_t>(k));
    names.emplace_back(entry.bytes.begin(), entry.bytes.begin() + 9);
  }
  return names;
}

bool Any128Place() {
  for (const tapesnap::RomHalves& place : tapesnap::Rom128Places()) {
    if (access(place.rom0.c_str(), F_OK) == 0 && access(place.rom1.c_str(), F_OK) == 0) return true;
  }
  return false;
}

const char kPagingRefusal[] =
    "trdboot: \"loader\": file \"code01\" comes after the last file that a LOAD reads: machine "
    "code reads the tape";

// A program that writes the 128's paging port on the 48K is loaded again on
// the 128, whose snapshot is the disk's: the 128K set, its bank files those
// of the banks written and its paging file last; bank 3, paged at 0xC000,
// is the main file's third window and holds the block loaded into it.
TEST(TapediskRun, PagingTapeTakesThe128) {
  const Bytes payload = zxtest::Payload(600, 11);
  const RunOutcome r = zxtest::RunIn(kTapedisk,
                                     {{"48.rom", snaptest::Rom()},
                                      {"128.rom", snaptest::Rom128()},
                                      {"game.tap", PagingTape(payload)}},
                                     {"--rom", "48.rom", "--rom", "128.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("game.tap: game.trd: snapshot on the 128 at PC=8018, 5 of 5 blocks read, ",
                        0),
            0u)
      << r.out;
  EXPECT_TRUE(zxtest::EndsWith(r.out, std::string(" emulated (") + kPagingRefusal + ")\n"))
      << r.out;
  // The time at the 128's clock, as tapesnap's 128 gives it.
  const RunOutcome snap =
      zxtest::RunIn(Build{"tapesnap", false},
                    {{"128.rom", snaptest::Rom128()}, {"game.tap", PagingTape(payload)}},
                    {"--machine", "128", "--rom", "128.rom", "game.tap"});
  const auto seconds = [](const std::string& line) {
    const std::size_t end = line.find(" s emulated");
    return end == std::string::npos ? -1.0
                                    : std::atof(line.substr(line.rfind(' ', end - 1)).c_str());
  };
  ASSERT_GT(seconds(snap.out), 0) << snap.out << snap.err;
  EXPECT_NEAR(seconds(r.out), seconds(snap.out), 0.051) << r.out << snap.out;
  const Bytes disk = r.Read("game.trd");
  ASSERT_EQ(disk.size(), 655360u);
  EXPECT_EQ(CatalogueOf(disk), (std::vector<std::string>{"game    B", "game    C", "game0   C",
                                                         "game7   C", "game8   C", "boot    B"}));
  const auto at = [&disk](std::size_t k, std::size_t offset) {
    return disk.begin() +
           static_cast<std::ptrdiff_t>(zxtest::ReadTrdEntry(disk, k).offset() + offset);
  };
  EXPECT_EQ(Bytes(at(1, 2 * 16384), at(1, 2 * 16384 + payload.size())), payload);
  EXPECT_NE(Bytes(at(2, 0), at(2, payload.size())), payload);  // bank 0's file
}

// A program that pages through the port without BANK_M, where the 128's
// own system keeps it: TR-DOS restores the paging from BANK_M, so the set
// has it hold the port's value.
TEST(TapediskRun, PortPagedWithoutBankMIsRestoredAsPaged) {
  Bytes code = {0x01, 0xFD, 0x7F, 0x3E, 0x13, 0xED, 0x79};  // LD BC,0x7FFD; LD A,0x13; OUT (C),A
  const Bytes load = zxtest::LoadAndWait(zxtest::kLdBytes, 0xC000, 300);
  code.insert(code.end(), load.begin(), load.end());
  const Bytes tape = zxtest::Tape()
                         .Add(zxtest::BasicLoaderTape(0x8000))
                         .Code("code", code, 0x8000)
                         .Add(zxtest::TapData(zxtest::Payload(300, 5)))
                         .bytes();
  const RunOutcome r = zxtest::RunIn(
      kTapedisk, {{"48.rom", snaptest::Rom()}, {"128.rom", snaptest::Rom128()}, {"game.tap", tape}},
      {"--rom", "48.rom", "--rom", "128.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("game.tap: game.trd: snapshot on the 128 at PC=8015, ", 0), 0u) << r.out;
  const Bytes disk = r.Read("game.trd");
  // The main magic file holds 0x4000-0xFFFF: BANK_M at 0x5B5C.
  EXPECT_EQ(disk[zxtest::ReadTrdEntry(disk, 1).offset() + 0x1B5C], 0x13);
}

// The same tape with the 48K's ROM alone keeps the 48K's snapshot, and the
// line says the 128's ROM was wanted and not found.
TEST(TapediskRun, PagingTapeWithoutA128RomKeepsThe48K) {
  const RunOutcome r = zxtest::RunIn(kTapedisk,
                                     {{"48.rom", snaptest::Rom()},
                                      {"game.tap", PagingTape(zxtest::Payload(600, 11))}},
                                     {"--rom", "48.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  if (Any128Place()) GTEST_SKIP() << "this machine has a 128 ROM in its usual places";
  EXPECT_EQ(r.out.rfind("game.tap: game.trd: snapshot at PC=8018, 5 of 5 blocks read, ", 0), 0u)
      << r.out;
  EXPECT_TRUE(zxtest::EndsWith(r.out, std::string(" emulated (") + kPagingRefusal + "; " +
                                          tapesnap::NoRom128Text(tapesnap::Rom128Places()) + ")\n"))
      << r.out;
  EXPECT_EQ(CatalogueOf(r.Read("game.trd")),
            (std::vector<std::string>{"game    B", "game    C", "boot    B"}));
}

// A 48K tape never asks for the 128's ROM: a second --rom of no use is
// never read, and the line is the 48K's.
TEST(TapediskRun, A48KTapeNeverTriesThe128) {
  const RunOutcome r = zxtest::RunIn(kTapedisk,
                                     {{"48.rom", snaptest::Rom()},
                                      {"small.rom", Bytes(100, 0)},
                                      {"game.tap", SnapshotTape()}},
                                     {"--rom=48.rom", "--rom=small.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(
                "game.tap: game.trd: snapshot at PC=800E, 5 of 5 blocks read, 24.8 s emulated", 0),
            0u)
      << r.out;
}

// A --rom of neither model's size is the snapshot route's reason.
TEST(TapediskRun, RomOfNeitherSizeIsTheReason) {
  const struct {
    const char* name;
    std::size_t size;
    std::string why;
  } rows[] = {
      {"short", 100, "100 bytes"},
      {"between", 16385, "16385 bytes"},
      {"long", 32769, "more than 32768 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunOutcome r =
        zxtest::RunIn(kTapedisk, {{"x.rom", Bytes(row.size, 0)}, {"game.tap", SnapshotTape()}},
                      {"--rom", "x.rom", "game.tap"});
    EXPECT_EQ(zxtest::Summary(r),
              (RunSummary{1,
                          "",
                          std::string("tapedisk: game.tap: no disk: ") + kPagingRefusal +
                              "; no snapshot: x.rom: " + row.why +
                              ", not a 48K ROM (16384 bytes) nor a 128 ROM (32768 bytes)\n",
                          {"game.tap", "x.rom"}}));
  }
}

// A collection: both routes on one disk, the files of the same names made
// distinct with each entry's key, a boot that is the menu, the label the
// collection's name; each tape's line, then the disk's.
TEST(TapediskRun, CollectionOfBothRoutes) {
  const RunOutcome r =
      zxtest::RunIn(kTapedisk,
                    {{"48.rom", snaptest::Rom()},
                     {"a.tap", FilesTape()},
                     {"b.tap", FilesTape()},
                     {"c.tap", SnapshotTape()}},
                    {"--rom=48.rom", "--collection", "games", "a.tap", "b.tap", "c.tap"});
  EXPECT_EQ(zxtest::Summary(r),
            (RunSummary{0,
                        "a.tap: games.trd key 1: files: 1 line rewritten, the tape's message "
                        "added\n"
                        "b.tap: games.trd key 2: files: 1 line rewritten, 2 files renamed, the "
                        "tape's message added\n"
                        "c.tap: games.trd key 3: snapshot at PC=800E, 5 of 5 blocks read, 24.8 s "
                        "emulated (trdboot: \"loader\": file \"code01\" comes after the last "
                        "file that a LOAD reads: machine code reads the tape)\n"
                        "games.trd: 3 entries, 199 sectors used, 2345 free\n",
                        "",
                        {"48.rom", "a.tap", "b.tap", "c.tap", "games.trd"}}));
  const Bytes disk = r.Read("games.trd");
  EXPECT_EQ(CatalogueOf(disk),
            (std::vector<std::string>{"loader  B", "game    C", "loader2 B", "game2   C",
                                      "c       B", "c       C", "boot    B"}));
  EXPECT_EQ(std::string(disk.begin() + zxtest::kTrdLabel, disk.begin() + zxtest::kTrdLabel + 8),
            "games   ");
}

// Tapes fill a disk in the order given, and the tape that no longer fits
// starts the next; a tape with no disk is said and the others go on.
TEST(TapediskRun, CollectionFillsOneDiskAfterTheOther) {
  // 10 LOAD "" CODE: RANDOMIZE USR 24576 and 40,000 bytes of code: 158
  // sectors an entry, sixteen of them on a disk.
  Bytes code(40000, 0);
  code[0] = 0xFB, code[1] = 0x76, code[2] = 0x18, code[3] = 0xFD;
  zxtest::Tape big;
  big.Add(zxtest::BasicLoaderTape(0x6000)).Code("game", code, 0x6000);
  std::vector<InputFile> inputs;
  std::vector<std::string> args = {"--collection=games"};
  for (int k = 1; k <= 18; ++k) {
    const std::string name = "t" + std::to_string(k) + ".tap";
    inputs.push_back({name, k == 5 ? Bytes{1, 2, 3} : big.bytes()});
    args.push_back(name);
  }
  const RunOutcome r = zxtest::RunIn(kTapedisk, inputs, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tapedisk: t5.tap: no disk: "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("t17.tap: games.trd key G: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("games.trd: 16 entries, 2532 sectors used, 12 free\n"
                       "t18.tap: games-2.trd key 1: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("games-2.trd: 1 entry, 160 sectors used, 2384 free\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(CatalogueOf(r.Read("games-2.trd")),
            (std::vector<std::string>{"loader  B", "game    C", "boot    B"}));
}

// A tape whose own program loads with TR-DOS commands and is named boot,
// the menu's name: it would be renamed and its commands not, so it has no
// place even on an empty disk; the others are written, the status is 1.
TEST(TapediskRun, CollectionTapeWithNoPlace) {
  // 10 RANDOMIZE USR 15619: REM : LOAD "game" CODE
  zxtest::BasicBytes text = zxtest::Text({0xF9, 0xC0});
  const zxtest::BasicBytes number = zxtest::BasicNumber(15619);
  text.insert(text.end(), number.begin(), number.end());
  const zxtest::BasicBytes command = zxtest::Text({":", 0xEA, ":", 0xEF, "\"game\"", 0xAF});
  text.insert(text.end(), command.begin(), command.end());
  zxtest::Tape own;
  own.Program("boot", zxtest::BasicLine(10, text), 10).Code("game", {0xC9}, 0x8000);
  const RunOutcome r =
      zxtest::RunIn(kTapedisk,
                    {{"a.tap", FilesTape()}, {"boot.tap", own.bytes()}, {"c.tap", FilesTape()}},
                    {"--collection", "games", "a.tap", "boot.tap", "c.tap"});
  EXPECT_EQ(zxtest::Summary(r),
            (RunSummary{1,
                        "a.tap: games.trd key 1: files: 1 line rewritten, the tape's message "
                        "added\n"
                        "c.tap: games.trd key 2: files: 1 line rewritten, 2 files renamed, the "
                        "tape's message added\n"
                        "games.trd: 2 entries, 6 sectors used, 2538 free\n",
                        "tapedisk: boot.tap: no place on the collection: trdboot: \"boot\": must "
                        "take another name beside the other files, and the disk's own TR-DOS "
                        "commands may name it\n",
                        {"a.tap", "boot.tap", "c.tap", "games.trd"}}));
}

// The disks go into the current directory: a name with a path is refused.
TEST(TapediskRun, CollectionNameIsNoPath) {
  const RunOutcome r =
      zxtest::RunIn(kTapedisk, {{"a.tap", FilesTape()}}, {"--collection", "../games", "a.tap"});
  EXPECT_EQ(zxtest::Summary(r),
            (RunSummary{2,
                        "",
                        "tapedisk: --collection '../games': a name for disks in the current "
                        "directory, not a path\n" +
                            std::string(tapedisk::kUsage),
                        {"a.tap"}}));
}

}  // namespace
