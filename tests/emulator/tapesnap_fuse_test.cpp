// Tapes whose code is loaded by machine code, each way tapesnap must follow,
// loaded by tapesnap and by Fuse (tapesnap_fuse.py, with the ROMs of
// ../shared/trdos): the regions the loaders wrote must hold the same bytes,
// and the snapshot's magic set (morvane) must resume on the Pentagon; a
// 128's snapshot too, its 128K set with every bank and its paging.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;

// The script runs python, Fuse and our programs, never under the memory checker.
const auto* const kNoWrapper = zxtest::RunToolsUnwrapped();

const std::string kTrdosDir = ZX_TRDOS_DIR;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

TEST(TapesnapFuse, LoadsAsFuseLoadsAndResumesFromTrdos) {
  const Bytes rom = zxtest::ReadFile(kTrdosDir + "/roms/48.rom");
  ASSERT_EQ(rom.size(), 16384u) << "no 48K ROM in " << kTrdosDir << "/roms";
  struct Row {
    const char* name;
    zxtest::LoaderTape t;
    Bytes extra;  // blocks after the last one loaded
  };
  const Row rows[] = {
      {"rom", zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 700, 7), {}},
      {"ram", zxtest::MachineCodeTape(rom.data(), 0x8000, 0xA123, 900, 8), {}},
      {"contended", zxtest::MachineCodeTape(rom.data(), 0x6000, 0xC000, 500, 9), {}},
      {"multiload", zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 300, 5),
       zxtest::TapData(zxtest::Payload(200, 9))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    zxtest::TempDir dir;
    Bytes tape = row.t.tape;
    tape.insert(tape.end(), row.extra.begin(), row.extra.end());
    const std::string name = std::string(row.name) + ".tap";
    zxtest::WriteFile(dir.File(name), tape);
    const zxtest::RunResult snap = zxtest::RunProgram(zxtest::ProgramPath({"tapesnap", false}),
                                                      {"--rom", kTrdosDir + "/roms/48.rom", name},
                                                      dir.path(), 120);
    ASSERT_EQ(snap.status, 0) << zxtest::Describe(snap);
    const std::vector<std::string> args = {
        kTrdosDir,
        ZX_TEST_BIN_DIR,
        name,
        std::string(row.name) + ".z80",
        Hex(row.t.halt),
        Hex(row.t.code_start) + ":" + Hex(static_cast<unsigned>(row.t.code.size())),
        Hex(row.t.target) + ":" + Hex(static_cast<unsigned>(row.t.payload.size())),
    };
    const zxtest::RunResult r = zxtest::RunProgram(ZX_TAPESNAP_FUSE, args, dir.path(), 900);
    EXPECT_EQ(r.status, 0) << zxtest::Describe(r);
    EXPECT_EQ(r.out.rfind("PASS " + name + ": ", 0), 0u) << r.out;
  }
}

// The code pages bank 3 in with 48 BASIC's ROM (port 0x7FFD 0x13) and loads
// its block at 0xC000: the 128K set must bring back the bank and the port.
TEST(TapesnapFuse, A128SnapshotsSetResumesFromTrdos) {
  const std::string rom = kTrdosDir + "/roms/128.rom";
  ASSERT_EQ(zxtest::ReadFile(rom).size(), 32768u) << "no 128 ROM in " << kTrdosDir << "/roms";
  zxtest::TempDir dir;
  const Bytes tape = zxtest::Tape()
                         .Add(zxtest::BasicLoaderTape(0x8000))
                         .Code("code", zxtest::PageLoadAndWait(0x13, 0xC000, 600), 0x8000)
                         .Add(zxtest::TapData(zxtest::Payload(600, 13)))
                         .bytes();
  zxtest::WriteFile(dir.File("paged.tap"), tape);
  const zxtest::RunResult snap = zxtest::RunProgram(zxtest::ProgramPath({"tapesnap", false}),
                                                    {"--machine", "128", "--rom", rom, "paged.tap"},
                                                    dir.path(), 120);
  ASSERT_EQ(snap.status, 0) << zxtest::Describe(snap);
  const zxtest::RunResult r =
      zxtest::RunProgram(ZX_TAPESNAP_FUSE,
                         {kTrdosDir, ZX_TEST_BIN_DIR, "paged.tap", "paged.z80", "-"}, dir.path(),
                         900);
  EXPECT_EQ(r.status, 0) << zxtest::Describe(r);
  EXPECT_EQ(r.out.rfind("PASS paged.tap: ", 0), 0u) << r.out;
}

}  // namespace
