// A run with standard input closed (as some service managers and scripts
// start programs): the input file is then opened on descriptor 0, and the
// run must be the same as with standard input open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/z80_builder.h"
#include "support/program_run.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;

struct Case {
  const char* program;
  std::string input;
  Bytes bytes;
  std::string output;
};

zxtest::RunOutcome RunOnce(const Build& build, const Case& c, bool close_input) {
  if (close_input) {
    return zxtest::RunIn("/bin/bash", {{c.input, c.bytes}},
                         {"-c", "exec \"$0\" \"$@\" 0<&-", zxtest::ProgramPath(build), c.input});
  }
  return zxtest::RunIn(build, {{c.input, c.bytes}}, {c.input});
}

class ClosedStandardInput : public ::testing::TestWithParam<bool> {};

TEST_P(ClosedStandardInput, ChangesNothing) {
  const Bytes z80 = zxtest::Z80Builder(zxtest::Z80Version::k201).Build48(true);
  const std::vector<Case> cases = {
      {"morvane", "game.z80", z80, "game.scl"},
      {"tessolk", "hello.sna", zxtest::SnaBuilder().bytes(), "hello.scl"},
      {"quillet", "t.tap",
       zxtest::Tape().Code("one", zxtest::Payload(300), 0x8000).Code("two", {7}, 1).bytes(),
       "t.trd"},
  };
  for (const Case& c : cases) {
    const Build build{c.program, GetParam()};
    SCOPED_TRACE(zxtest::BuildName(build));
    const zxtest::RunOutcome open = RunOnce(build, c, false);
    const zxtest::RunOutcome closed = RunOnce(build, c, true);
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_FALSE(open.Read(c.output).empty());
    EXPECT_EQ(zxtest::Summary(closed), zxtest::Summary(open));
    EXPECT_EQ(closed.files, open.files);  // every byte of every file
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ClosedStandardInput, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "dos" : "linux");
});

}  // namespace
