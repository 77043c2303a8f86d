// The same source gives the same programs and the same package from any
// build directory, at any time: two builds in two directories of different
// depths, packaged a moment apart, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using zxtest::Describe;
using zxtest::RunProgram;
using zxtest::RunResult;

// cmake, cpack and dpkg-deb run here: no memory checker.
const void* const kNoWrapper = zxtest::RunToolsUnwrapped();

// Configures and builds the programs (no tests) in `dir`, then packages
// them there with the environment `env` ("NAME=value" entries).
void BuildAndPackage(const std::string& dir, const std::vector<std::string>& env) {
  RunResult r = RunProgram(ZX_CMAKE,
                           {"-S", ZX_SOURCE_DIR, "-B", dir, "-DZX_BUILD_TESTS=OFF",
                            std::string("-DCMAKE_CXX_COMPILER=") + ZX_CXX},
                           dir, 300);
  ASSERT_EQ(r.status, 0) << Describe(r);
  r = RunProgram(ZX_CMAKE, {"--build", dir, "-j", "2"}, dir, 600);
  ASSERT_EQ(r.status, 0) << Describe(r);
  std::vector<std::string> args = env;
  args.insert(args.end(), {ZX_CPACK, "-G", "DEB"});
  r = RunProgram(ZX_ENV, args, dir, 300);
  ASSERT_EQ(r.status, 0) << Describe(r);
}

// The path of the one package in `dir`.
std::string Package(const std::string& dir) {
  for (const std::string& name : zxtest::ListDir(dir)) {
    if (zxtest::EndsWith(name, ".deb")) return dir + "/" + name;
  }
  return "";
}

TEST(Reproducible, TwoBuildDirectoriesGiveTheSameProgramsAndPackage) {
  if (std::string(ZX_DPKG_DEB).empty()) ZX_MISSING_TOOLS("dpkg-deb (Debian package dpkg)");
  zxtest::TempDir a, b;
  const std::string first = a.File("build");
  const std::string second = b.File("somewhere/much/deeper-build");
  ASSERT_EQ(RunProgram("/bin/mkdir", {"-p", first, second}, a.path()).status, 0);
  ASSERT_NO_FATAL_FAILURE(BuildAndPackage(first, {"-u", "SOURCE_DATE_EPOCH"}));
  ASSERT_NO_FATAL_FAILURE(BuildAndPackage(second, {"-u", "SOURCE_DATE_EPOCH"}));

  for (const char* program : {ZX_PROGRAM_BUILDS}) {
    SCOPED_TRACE(program);
    const zxtest::Bytes one = zxtest::ReadFile(first + "/bin/" + program);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == zxtest::ReadFile(second + "/bin/" + program)) << "the two builds differ";
    // No trace of either build directory inside.
    const std::string text(one.begin(), one.end());
    EXPECT_EQ(text.find(a.path()), std::string::npos);
    EXPECT_EQ(text.find(ZX_SOURCE_DIR), std::string::npos);
  }
  const std::string deb = Package(first);
  ASSERT_NE(deb, "");
  const zxtest::Bytes package = zxtest::ReadFile(deb);
  EXPECT_TRUE(package == zxtest::ReadFile(Package(second))) << "the two packages differ";

  // Every time inside the package is SOURCE_DATE_EPOCH when it is set.
  ASSERT_NO_FATAL_FAILURE(BuildAndPackage(second, {"SOURCE_DATE_EPOCH=1234567890"}));
  const RunResult listed =
      RunProgram(ZX_ENV, {"TZ=UTC", ZX_DPKG_DEB, "--contents", Package(second)}, b.path());
  ASSERT_EQ(listed.status, 0) << Describe(listed);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < listed.out.size(); at = listed.out.find('\n', at) + 1) {
    const std::string line = listed.out.substr(at, listed.out.find('\n', at) - at);
    EXPECT_NE(line.find(" 2009-02-13 23:31 "), std::string::npos) << line;
    ++lines;
  }
  EXPECT_GT(lines, 10u);
}

}  // namespace
