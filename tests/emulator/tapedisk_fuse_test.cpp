// tapedisk's disks of small tapes, each judged by tape_vs_disk.py's tapedisk
// mode (in ../shared/trdos, beside the ROMs it needs): a disk of the files
// route must stop where the tape stops, with its CODE files in place; a disk
// of the snapshot route must hold the snapshot that Fuse loads of the tape,
// and booted with RUN on the Pentagon reach its registers and RAM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "support/rom_folder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;

// The script runs python, Fuse and our programs, never under the memory checker.
const auto* const kNoWrapper = zxtest::RunToolsUnwrapped();

const std::string kTrdosDir = ZX_TRDOS_DIR;

struct DiskCase {
  const char* name;
  Bytes tape;
};

// 10 LOAD "" CODE: RANDOMIZE USR 32768 and its code: trdboot rewrites it.
Bytes FilesTape() {
  zxtest::Tape tape;
  tape.Add(zxtest::BasicLoaderTape(0x8000)).Code("game", {0xFB, 0x76, 0x18, 0xFD}, 0x8000);
  return tape.bytes();
}

// Machine code loads a headerless block: the snapshot route; with a block
// after it that nothing reads, a multi-load tape.
Bytes SnapshotTape(bool more) {
  Bytes tape = zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 700, 7).tape;
  if (more) {
    const Bytes block = zxtest::TapData(zxtest::Payload(200, 9));
    tape.insert(tape.end(), block.begin(), block.end());
  }
  return tape;
}

const DiskCase kCases[] = {
    {"FilesRoute", FilesTape()},
    {"SnapshotRoute", SnapshotTape(false)},
    {"MultiLoad", SnapshotTape(true)},
};

class TapediskFuse : public ::testing::TestWithParam<DiskCase> {};

TEST_P(TapediskFuse, DiskRunsAsTheTape) {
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
  zxtest::TempDir dir;
  const std::string path = dir.File(std::string(GetParam().name) + ".tap");
  zxtest::WriteFile(path, GetParam().tape);
  const zxtest::RunResult r =
      zxtest::RunProgram(python,
                         {kTrdosDir + "/tape_vs_disk.py", "tapedisk", ZX_TEST_BIN_DIR, path,
                          "--roms", roms, "--tapedisk-arg=--rom=" + roms + "/48.rom", "--jobs",
                          "1"},
                         dir.path(), 1500);
  EXPECT_EQ(r.out.rfind("PASS     " + path + ": ", 0), 0u) << zxtest::Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Tapes, TapediskFuse, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
