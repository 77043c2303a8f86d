// The base of the black-box tests of one program under both its builds: a
// scratch directory for the test, and RunIn for the cases of a table that
// each want a directory of their own.
#ifndef ZX_TESTS_SUPPORT_PROGRAM_RUN_H
#define ZX_TESTS_SUPPORT_PROGRAM_RUN_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace zxtest {

class ProgramRun : public ::testing::TestWithParam<Build> {
 protected:
  RunResult Run(const std::vector<std::string>& args) const {
    return RunProgram(ProgramPath(GetParam()), args, dir_.path());
  }
  RunOutcome RunIn(const std::vector<InputFile>& inputs, const std::vector<std::string>& args) const {
    return zxtest::RunIn(GetParam(), inputs, args);
  }
  void Put(const std::string& name, const Bytes& bytes) const { WriteFile(dir_.File(name), bytes); }
  Bytes Read(const std::string& name) const { return ReadFile(dir_.File(name)); }
  std::vector<std::string> Files() const { return ListDir(dir_.path()); }

  TempDir dir_;
};

}  // namespace zxtest

#endif
