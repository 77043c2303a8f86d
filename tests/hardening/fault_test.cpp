// Fault injection over both builds of every program: outputs that cannot be
// created and a disk that fills up in the middle of a write. Each is
// reported with the program's message and status 1, nothing is reported as
// done, no staging or temporary file stays behind, and an output of an
// earlier run under the same name is left byte for byte as it was. (A full disk from the first
// write, /dev/full under the output's name, and a staging file that cannot be created are covered
// by each program's own run tests.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/z80_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::EndsWith;
using zxtest::Payload;
using zxtest::Tape;
using zxtest::TempDir;

// Runs `build` on `args` with files limited to `kib` KiB: a write past the
// limit fails with EFBIG ("File too large"), as on a disk that has filled up
// (SIGXFSZ is ignored, so the program sees the failed write).
zxtest::RunResult RunWithFileLimit(const Build& build, int kib,
                                   const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> words = {"-c",
                                    "ulimit -f " + std::to_string(kib) +
                                        " && trap '' XFSZ && exec \"$0\" \"$@\"",
                                    zxtest::ProgramPath(build)};
  words.insert(words.end(), args.begin(), args.end());
  return zxtest::RunProgram("/bin/bash", words, cwd);
}

class Faults : public ::testing::TestWithParam<bool> {
 protected:
  Build Of(const char* program) const { return Build{program, GetParam()}; }

  // Runs `program` on `input` alone to leave its output `output` as an
  // earlier run would, with the permission bits `mode`; the bytes written.
  Bytes EarlierOutput(const char* program, const std::string& input, const std::string& output,
                      mode_t mode) {
    const auto r = zxtest::RunProgram(zxtest::ProgramPath(Of(program)), {input}, dir_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(chmod(dir_.File(output).c_str(), mode), 0);
    return zxtest::ReadFile(dir_.File(output));
  }

  void ExpectUntouched(const std::string& output, const Bytes& earlier, mode_t mode) {
    EXPECT_EQ(zxtest::ReadFile(dir_.File(output)), earlier);
    struct stat info;
    ASSERT_EQ(stat(dir_.File(output).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }

  TempDir dir_;
};

TEST_P(Faults, QuilletImageThatCannotBeCreatedStopsTheRun) {
  zxtest::WriteFile(dir_.File("d.tap"), Tape().Code("one", {1, 2, 3}, 0x8000).bytes());
  zxtest::WriteFile(dir_.File("next.tap"), Tape().Code("two", {4}, 0x8000).bytes());
  ASSERT_EQ(mkdir(dir_.File("d.trd").c_str(), 0700), 0);
  const auto r =
      zxtest::RunProgram(zxtest::ProgramPath(Of("quillet")), {"d.tap", "next.tap"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Code       one       ,     3 byte(s), start address 0x8000\n");
  EXPECT_EQ(r.err, "d.trd: Is a directory\n");
  EXPECT_EQ(zxtest::ListDir(dir_.path()), (std::vector<std::string>{"d.tap", "d.trd", "next.tap"}));
}

// The earlier archive is of another snapshot (distinct registers), so that
// a rewrite that got through would show.
TEST_P(Faults, TessolkArchiveOnADiskThatFillsUpLeavesTheEarlierOne) {
  zxtest::WriteFile(dir_.File("g.sna"), zxtest::SnaBuilder().Word(1, 0x1234).bytes());
  const Bytes earlier = EarlierOutput("tessolk", "g.sna", "g.scl", 0640);
  zxtest::WriteFile(dir_.File("g.sna"), zxtest::SnaBuilder().bytes());
  const auto r = RunWithFileLimit(Of("tessolk"), 16, {"g.sna"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(EndsWith(r.out, "\nCreating of file g.scl ...")) << r.out;
  EXPECT_EQ(r.err, "g.scl: File too large\n");
  ExpectUntouched("g.scl", earlier, 0640);
  EXPECT_EQ(zxtest::ListDir(dir_.path()), (std::vector<std::string>{"g.scl", "g.sna"}));
}

TEST_P(Faults, MorvaneArchiveOnADiskThatFillsUpLeavesTheEarlierOne) {
  zxtest::Z80Builder small(zxtest::Z80Version::k145);
  zxtest::WriteFile(dir_.File("g.z80"), small.Build145(true));
  const Bytes earlier = EarlierOutput("morvane", "g.z80", "g.scl", 0604);
  zxtest::Z80Builder z80(zxtest::Z80Version::k145);
  z80.Word(2, 0x4321);
  zxtest::WriteFile(dir_.File("g.z80"), z80.Build145(false));
  const auto r = RunWithFileLimit(Of("morvane"), 16, {"g.z80"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      std::regex_search(r.err,
                        std::regex("\nFile g\\.scl creating \\.\\.\\.\nFile [^\n]*morvane[^\n]*, "
                                   "line [0-9]+ : Cannot write g\\.scl\n$")))
      << r.err;
  ExpectUntouched("g.scl", earlier, 0604);
  EXPECT_EQ(zxtest::ListDir(dir_.path()), (std::vector<std::string>{"g.scl", "g.z80"}));
}

TEST_P(Faults, QuilletStagingOnADiskThatFillsUp) {
  zxtest::WriteFile(dir_.File("s.tap"),
                    Tape().Code("big", Payload(40000), 0x8000).Code("after", {1}, 1).bytes());
  const auto r = RunWithFileLimit(Of("quillet"), 16, {"s.tap"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Code       big       , 40000 byte(s), start address 0x8000\n");
  EXPECT_EQ(r.err, "_ZX0000_.@@@: File too large\n");
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"s.tap"});
}

TEST_P(Faults, QuilletImageOnADiskThatFillsUpLeavesTheEarlierOne) {
  zxtest::WriteFile(dir_.File("i.tap"), Tape().Code("old", {9}, 2).bytes());
  const Bytes earlier = EarlierOutput("quillet", "i.tap", "i.trd", 0664);
  zxtest::WriteFile(dir_.File("i.tap"), Tape().Code("one", Payload(100), 1).bytes());
  zxtest::WriteFile(dir_.File("next.tap"), Tape().Code("two", {4}, 0x8000).bytes());
  const auto r = RunWithFileLimit(Of("quillet"), 64, {"i.tap", "next.tap"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Code       one       ,   100 byte(s), start address 0x0001\n");
  EXPECT_EQ(r.err, "i.trd: File too large\n");
  ExpectUntouched("i.trd", earlier, 0664);
  EXPECT_EQ(zxtest::ListDir(dir_.path()), (std::vector<std::string>{"i.tap", "i.trd", "next.tap"}));
}

INSTANTIATE_TEST_SUITE_P(Builds, Faults, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "dos" : "linux");
});

}  // namespace
