// A collection of small tapes of both routes, across two disks, judged by
// collection_fuse.py (beside this file) on Fuse's Pentagon: each disk's boot
// shows its menu, and each key starts its entry, which runs as that tape's
// own disk does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "support/rom_folder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;

const auto* const kNoWrapper = zxtest::RunToolsUnwrapped();

const std::string kTrdosDir = ZX_TRDOS_DIR;

// 10 LOAD "" CODE: RANDOMIZE USR 24576, and 40,000 bytes of code that wait
// for interrupts: trdboot rewrites it, and its files take 158 sectors.
Bytes FilesTape(uint8_t fill) {
  Bytes code(40000, fill);
  code[0] = 0xFB, code[1] = 0x76, code[2] = 0x18, code[3] = 0xFD;
  zxtest::Tape tape;
  tape.Add(zxtest::BasicLoaderTape(0x6000)).Code("game", code, 0x6000);
  return tape.bytes();
}

// Machine code loads a headerless block: the snapshot route, a 48K set of
// 193 sectors.
Bytes SnapshotTape(uint8_t seed) {
  return zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 300, seed).tape;
}

// The code pages bank 3 in and loads a block there: the 128's set.
Bytes PagingTape() {
  return zxtest::Tape()
      .Add(zxtest::BasicLoaderTape(0x8000))
      .Code("code", zxtest::PageLoadAndWait(0x13, 0xC000, 200), 0x8000)
      .Add(zxtest::TapData(zxtest::Payload(200, 3)))
      .bytes();
}

TEST(CollectionFuse, EveryEntryRunsFromItsMenu) {
  const std::string roms = zxtest::RomFolder(kTrdosDir);
  const std::string missing = zxtest::MissingPentagonRom(roms);
  if (!missing.empty()) {
    GTEST_SKIP() << "not run: no " << missing << " in " << roms
                 << " (the ROMs are not ours to ship; E2E_ROMS names a folder that holds them)";
  }
  const std::string python = zxtest::FindTool("python3");
  if (python.empty() || zxtest::FindTool("fuse-sdl").empty() ||
      zxtest::FindTool("scl2trd").empty()) {
    ZX_MISSING_TOOLS(
        "python3, fuse-sdl and scl2trd (Debian packages python3, fuse-emulator-sdl and "
        "fuse-emulator-utils)");
  }
  // Files and snapshots in turn, the 128's among them: 2,650 sectors of
  // sets and files, more than a disk holds. The snapshots' names all begin
  // "snapshot", the files' are "loader" and "game": all but the first of
  // each take their entry's key.
  zxtest::TempDir dir;
  std::vector<std::string> args = {
      ZX_COLLECTION_FUSE, ZX_TEST_BIN_DIR, kTrdosDir, "--roms", roms, "--jobs", "4", "--"};
  for (int k = 0; k < 16; ++k) {
    std::string name;
    Bytes tape;
    if (k == 15) {
      name = "paging.tap", tape = PagingTape();
    } else if (k % 2 == 0) {
      name = "snapshot" + std::to_string(k) + ".tap", tape = SnapshotTape(static_cast<uint8_t>(k));
    } else {
      name = "files" + std::to_string(k) + ".tap", tape = FilesTape(static_cast<uint8_t>(k));
    }
    zxtest::WriteFile(dir.File(name), tape);
    args.push_back(dir.File(name));
  }
  const zxtest::RunResult r = zxtest::RunProgram(python, args, dir.path(), 1700);
  EXPECT_EQ(r.status, 0) << zxtest::Describe(r);
  EXPECT_NE(r.out.find("tapedisk status 0: 16 tapes on 2 disks\n"), std::string::npos)
      << zxtest::Describe(r);
  EXPECT_NE(r.out.find("18 passed, 0 failed, 0 skipped\n"), std::string::npos)
      << zxtest::Describe(r);
}

}  // namespace
