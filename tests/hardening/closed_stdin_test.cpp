// A run with standard input closed (as some service managers and scripts
// start programs): the input file is then opened on descriptor 0, and the
// run must be the same as with standard input open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/z80_builder.h"
#include "builders/tap_builder.h"
#include "support/run_program.h"
#include "builders/sna_builder.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;

struct Case {
  const char* program;
  std::string input;
  Bytes bytes;
  std::string output;
};

struct Outcome {
  zxtest::RunResult result;
  std::vector<std::string> files;
  Bytes output;
};

Outcome RunOnce(const Build& build, const Case& c, bool close_input) {
  zxtest::TempDir dir;
  zxtest::WriteFile(dir.File(c.input), c.bytes);
  Outcome o;
  if (close_input) {
    o.result = zxtest::RunProgram("/bin/bash", {"-c", "exec \"$0\" \"$@\" 0<&-", zxtest::ProgramPath(build), c.input},
                                  dir.path());
  } else {
    o.result = zxtest::RunProgram(zxtest::ProgramPath(build), {c.input}, dir.path());
  }
  o.files = zxtest::ListDir(dir.path());
  o.output = zxtest::ReadFile(dir.File(c.output));
  return o;
}

class ClosedStandardInput : public ::testing::TestWithParam<bool> {};

TEST_P(ClosedStandardInput, ChangesNothing) {
  const Bytes z80 = zxtest::Z80Builder(zxtest::Z80Version::k201).Build48(true);
  const std::vector<Case> cases = {
      {"morvane", "game.z80", z80, "game.scl"},
      {"tessolk", "hello.sna", zxtest::SnaBuilder().bytes(), "hello.scl"},
      {"quillet", "t.tap", zxtest::Tape().Code("one", zxtest::Payload(300), 0x8000).Code("two", {7}, 1).bytes(),
       "t.trd"},
  };
  for (const Case& c : cases) {
    const Build build{c.program, GetParam()};
    SCOPED_TRACE(zxtest::BuildName(build));
    const Outcome open = RunOnce(build, c, false);
    const Outcome closed = RunOnce(build, c, true);
    ASSERT_EQ(open.result.status, 0) << open.result.err;
    EXPECT_FALSE(open.output.empty());
    EXPECT_EQ(closed.result.status, 0);
    EXPECT_EQ(closed.result.out, open.result.out);
    EXPECT_EQ(closed.result.err, open.result.err);
    EXPECT_EQ(closed.files, open.files);
    EXPECT_EQ(closed.output, open.output);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ClosedStandardInput, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "dos" : "linux"); });

}  // namespace
