// The built tapesnap with --machine 128: the option and its messages, the
// 128's snapshot read back by libspectrum, and the 128K set morvane makes of
// it.
#include <gtest/gtest.h>
#include <libspectrum.h>

#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "builders/morvane_model.h"
#include "builders/scl_reader.h"
#include "machine48/library.h"
#include "support/program_run.h"
#include "tapesnap/messages.h"
#include "tapesnap/rom.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::RunSummary;

const Build kTapesnap{"tapesnap", false};
const Build kMorvane{"morvane", false};

// The code pages bank 3 in with 48 BASIC's ROM and loads its block of 600
// bytes at 0xC000, then waits in its HALT.
const Bytes kPayload = zxtest::Payload(600, 13);
Bytes PagingTape() {
  return zxtest::Tape()
      .Add(zxtest::BasicLoaderTape(0x8000))
      .Code("code", zxtest::PageLoadAndWait(0x13, 0xC000, 600), 0x8000)
      .Add(zxtest::TapData(kPayload))
      .bytes();
}
const char kPagingLine[] =
    "game.tap: game.z80: the program accepted an interrupt at PC=8018, 5 of 5 blocks read, "
    "25.03 s emulated\n";

TEST(TapesnapRun128, MachineOptionAndItsMessages) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    RunSummary want;
  };
  const std::vector<std::string> inputs = {"128-0.rom", "128-1.rom", "128.rom", "48.rom",
                                           "game.tap"};
  const std::vector<std::string> written = {"128-0.rom", "128-1.rom", "128.rom",
                                            "48.rom",    "game.tap",  "game.z80"};
  const Row rows[] = {
      {"--machine 128",
       {"--machine", "128", "--rom", "128.rom", "game.tap"},
       {0, kPagingLine, "", written}},
      {"--machine=128 after the tape",
       {"--rom=128.rom", "game.tap", "--machine=128"},
       {0, kPagingLine, "", written}},
      {"an unknown machine",
       {"--machine", "16", "--rom", "128.rom", "game.tap"},
       {2, "", std::string("tapesnap: unknown machine '16': 48 or 128\n") + tapesnap::kUsage,
        inputs}},
      {"--machine without its value",
       {"game.tap", "--machine"},
       {2, "", std::string("tapesnap: option '--machine' needs a value\n") + tapesnap::kUsage,
        inputs}},
      {"the 128's ROM in its two halves",
       {"--machine", "128", "--rom", "128-0.rom", "--rom", "128-1.rom", "game.tap"},
       {0, kPagingLine, "", written}},
      {"the halves the wrong way round",
       {"--machine", "128", "--rom", "128-1.rom", "--rom", "128-0.rom", "game.tap"},
       {1, "",
        "tapesnap: 128-1.rom with 128-0.rom: no 128 menu and 48 BASIC in this ROM (it never "
        "waits for a key)\n",
        inputs}},
      {"a half of the wrong size",
       {"--machine", "128", "--rom", "128-0.rom", "--rom", "128.rom", "game.tap"},
       {1, "", "tapesnap: 128.rom: more than 16384 bytes, not half of a 128 ROM (16384 bytes)\n",
        inputs}},
      {"three ROMs for the 128",
       {"--machine", "128", "--rom", "a", "--rom", "b", "--rom", "c", "game.tap"},
       {2, "",
        std::string("tapesnap: option '--rom' given 3 times: the 128's ROM is one file or its two "
                    "halves\n") +
            tapesnap::kUsage,
        inputs}},
      {"the 48K's ROM for the 128",
       {"--machine", "128", "--rom", "48.rom", "game.tap"},
       {1, "", "tapesnap: 48.rom: 16384 bytes, not a 128 ROM (32768 bytes)\n", inputs}},
      {"the 128's ROM for the 48K",
       {"--machine", "48", "--rom", "128.rom", "game.tap"},
       {1, "", "tapesnap: 128.rom: more than 16384 bytes, not a 48K ROM (16384 bytes)\n", inputs}},
  };
  const Bytes& rom = snaptest::Rom128();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zxtest::Summary(zxtest::RunIn(kTapesnap,
                                            {{"128.rom", rom},
                                             {"128-0.rom", Bytes(rom.begin(), rom.begin() + 16384)},
                                             {"128-1.rom", Bytes(rom.begin() + 16384, rom.end())},
                                             {"48.rom", snaptest::Rom()},
                                             {"game.tap", PagingTape()}},
                                            row.args)),
              row.want);
  }
}

TEST(TapesnapRun128, AMenuAndBasicMissingFromTheRomAreSaid) {
  struct Row {
    const char* name;
    Bytes rom;
    const char* err;
  };
  Bytes no_menu = snaptest::Rom128();
  no_menu[0x3683] = 0;
  Bytes no_basic = snaptest::Rom128();
  no_basic[0x4000 + 0x10A8] = 0;
  const Row rows[] = {
      {"ROM 0 with no menu's key wait", no_menu,
       "tapesnap: x.rom: no 128 menu and 48 BASIC in this ROM (it never waits for a key)\n"},
      {"ROM 1 with no KEY-INPUT", no_basic,
       "tapesnap: x.rom: no 128 menu and 48 BASIC in this ROM (it never waits for a key)\n"},
      {"a ROM too long", Bytes(32769, 0),
       "tapesnap: x.rom: more than 32768 bytes, not a 128 ROM (32768 bytes)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zxtest::Summary(zxtest::RunIn(kTapesnap,
                                            {{"x.rom", row.rom}, {"t.tap", PagingTape()}},
                                            {"--machine", "128", "--rom", "x.rom", "t.tap"})),
              (RunSummary{1, "", row.err, {"t.tap", "x.rom"}}));
  }
}

// The snapshot as libspectrum reads it back: a 128 with its eight banks,
// port 0x7FFD and the AY as the 128 editor left it (R7 0xFF: every tone
// and noise off; R14 selected, as its keypad scan leaves it); then
// morvane's set of it, whose bank files are the snapshot's banks.
TEST(TapesnapRun128, SnapshotIsA128ThatMorvaneTurnsIntoA128Set) {
  const zxtest::RunOutcome r =
      zxtest::RunIn(kTapesnap, {{"128.rom", snaptest::Rom128()}, {"game.tap", PagingTape()}},
                    {"--machine", "128", "--rom", "128.rom", "game.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes z80 = r.Read("game.z80");
  ASSERT_GE(z80.size(), 87u);
  EXPECT_EQ(z80[30] | z80[31] << 8, 54);  // version 3
  EXPECT_EQ(z80[34], 4);                  // the 128 in version 3
  EXPECT_EQ(z80[35], 0x13);

  ASSERT_TRUE(machine48::InitLibrary());
  libspectrum_snap* snap = libspectrum_snap_alloc();
  ASSERT_EQ(libspectrum_snap_read(snap, z80.data(), z80.size(), LIBSPECTRUM_ID_UNKNOWN, "game.z80"),
            LIBSPECTRUM_ERROR_NONE);
  EXPECT_EQ(libspectrum_snap_machine(snap), LIBSPECTRUM_MACHINE_128);
  EXPECT_EQ(libspectrum_snap_out_128_memoryport(snap), 0x13);
  EXPECT_EQ(libspectrum_snap_pc(snap), 0x8018);
  EXPECT_EQ(libspectrum_snap_out_ay_registerport(snap), 14);
  EXPECT_EQ(libspectrum_snap_ay_registers(snap, 7), 0xFF);
  zxtest::BankSet banks;
  for (int n = 0; n < 8; ++n) {
    const libspectrum_byte* page = libspectrum_snap_pages(snap, n);
    ASSERT_NE(page, nullptr) << "bank " << n;
    banks[static_cast<std::size_t>(n)].assign(page, page + 16384);
  }
  libspectrum_snap_free(snap);
  EXPECT_EQ(Bytes(banks[3].begin(), banks[3].begin() + 600), kPayload);

  zxtest::TempDir dir;
  zxtest::WriteFile(dir.File("game.z80"), z80);
  const zxtest::RunResult m =
      zxtest::RunProgram(zxtest::ProgramPath(kMorvane), {"game.z80"}, dir.path());
  ASSERT_EQ(m.status, 0) << m.err;
  const zxtest::SclArchive set = zxtest::ParseScl(zxtest::ReadFile(dir.File("game.scl")));
  ASSERT_TRUE(set.well_formed) << set.problem;
  // The loader, the main file (banks 5, 2 and 3), a file for each further
  // bank that holds anything, and the paging file last.
  std::vector<std::string> want = {zxtest::ModelLoaderName("game"),
                                   zxtest::ModelMagicName("game", true, false, ' ')};
  std::vector<int> filed;
  for (int b : {0, 1, 4, 6, 7}) {
    bool empty = true;
    for (uint8_t v : banks[static_cast<std::size_t>(b)]) empty = empty && v == 0;
    if (empty) continue;
    want.push_back(zxtest::ModelMagicName("game", true, false, static_cast<char>('0' + b)));
    filed.push_back(b);
  }
  want.push_back(zxtest::ModelMagicName("game", true, false, '8'));
  std::vector<std::string> names;
  for (const zxtest::SclFile& f : set.files) names.push_back(f.name_type);
  EXPECT_EQ(names, want);
  EXPECT_FALSE(filed.empty());  // the 128 editor's workspace in bank 7 at least
  for (std::size_t k = 0; k < filed.size() && 2 + k < set.files.size(); ++k) {
    const Bytes& body = set.files[2 + k].body;
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 16384), banks[static_cast<std::size_t>(filed[k])])
        << "bank " << filed[k];
  }
}

}  // namespace
