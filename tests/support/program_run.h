// The base of the black-box tests of one program under both its builds: a
// scratch directory for the test, and RunIn for the cases of a table that
// each want a directory of their own.
#ifndef ZX_TESTS_SUPPORT_PROGRAM_RUN_H
#define ZX_TESTS_SUPPORT_PROGRAM_RUN_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace zxtest {

// A run as a whole: its status, both streams and the names of the files it
// left, compared in one expectation that prints both sides.
struct RunSummary {
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> files;
};

inline RunSummary Summary(const RunOutcome& r) { return {r.status, r.out, r.err, r.Names()}; }

inline bool operator==(const RunSummary& a, const RunSummary& b) {
  return a.status == b.status && a.out == b.out && a.err == b.err && a.files == b.files;
}

inline void PrintTo(const RunSummary& r, std::ostream* os) {
  *os << "status " << r.status << ", stdout " << ::testing::PrintToString(r.out) << ", stderr "
      << ::testing::PrintToString(r.err) << ", files " << ::testing::PrintToString(r.files);
}

class ProgramRun : public ::testing::TestWithParam<Build> {
 protected:
  RunResult Run(const std::vector<std::string>& args) const {
    return RunProgram(ProgramPath(GetParam()), args, dir_.path());
  }
  RunOutcome RunIn(const std::vector<InputFile>& inputs,
                   const std::vector<std::string>& args) const {
    return zxtest::RunIn(GetParam(), inputs, args);
  }
  void Put(const std::string& name, const Bytes& bytes) const { WriteFile(dir_.File(name), bytes); }
  Bytes Read(const std::string& name) const { return ReadFile(dir_.File(name)); }
  std::vector<std::string> Files() const { return ListDir(dir_.path()); }

  TempDir dir_;
};

}  // namespace zxtest

#endif
