// Runs the built trdboot in a scratch directory: the whole of both streams,
// the status and every image's bytes afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "support/program_run.h"

namespace {

using trdtest::Lines;
using trdtest::ListFile;
using trdtest::Loader;
using zxtest::Bytes;
using zxtest::RunSummary;
using zxtest::TempDir;

const std::string kTrdboot = zxtest::ProgramPath({"trdboot", false});

Bytes Runnable() {
  return Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"}), 10,
                {{"game", 25000, 300}})
      .bytes();
}

Bytes Refused() {
  return Loader(Lines({"10 CLEAR 24999: MERGE \"\": LOAD \"\" CODE: RANDOMIZE USR 25000"}), 10,
                {{"game", 25000, 300}})
      .bytes();
}

// What the core makes of an image: the shell writes exactly that.
Bytes Rewritten(const Bytes& image) {
  return trdboot::MakeDiskRun(image.data(), image.size()).image;
}

std::string RunnableReport(const std::string& name) {
  return name +
         R"(: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + name +
         R"(: "boot" added
  +    10 RANDOMIZE USR 15619: REM : LOAD "loader"
)" + name +
         ": runs from TR-DOS\n";
}

std::string RefusedReport(const std::string& name) {
  return "trdboot: " + name +
         ": refused: \"loader\" line 10 statement 2 (MERGE \"\"): MERGE and VERIFY read the "
         "tape; left as it was\n";
}

TEST(TrdbootRun, NoArgumentPrintsUsage) {
  EXPECT_EQ(Summary(zxtest::RunIn(kTrdboot, {}, {})),
            (RunSummary{1, "", "usage: trdboot IMAGE.trd...\n", {}}));
}

// The options, and "--" before a disk whose name looks like one.
TEST(TrdbootRun, OptionsAndTheEndOfOptions) {
  const std::string usage = "usage: trdboot IMAGE.trd...\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    RunSummary expected;
  } rows[] = {
      {"help", {"--help", "--help"}, {0, usage, "", {"--help"}}},
      {"version", {"--version"}, {0, "trdboot (zx-trdos-tools) 1.0.0\n", "", {"--help"}}},
      {"unknown option",
       {"g.trd", "-v"},
       {2, "", "trdboot: unknown option '-v'\n" + usage, {"--help"}}},
      {"a disk named --help", {"--", "--help"}, {0, RunnableReport("--help"), "", {"--help"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = zxtest::RunIn(kTrdboot, {{"--help", Runnable()}}, row.args);
    EXPECT_EQ(Summary(r), row.expected);
    EXPECT_EQ(r.Read("--help"), row.args.front() == "--" ? Rewritten(Runnable()) : Runnable());
  }
}

TEST(TrdbootRun, RewritesTheImageInPlace) {
  const auto r = zxtest::RunIn(kTrdboot, {{"g.trd", Runnable()}}, {"g.trd"});
  EXPECT_EQ(Summary(r), (RunSummary{0, RunnableReport("g.trd"), "", {"g.trd"}}));
  const Bytes image = r.Read("g.trd");
  EXPECT_EQ(image, Rewritten(Runnable()));
  EXPECT_EQ(
      ListFile(image, 0),
      R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 10)
)");
  EXPECT_EQ(ListFile(image, 2), R"(   10 RANDOMIZE USR 15619: REM : LOAD "loader"
(autostart 10)
)");
}

TEST(TrdbootRun, RefusedImageStaysByteForByte) {
  const auto r = zxtest::RunIn(kTrdboot, {{"g.trd", Refused()}}, {"g.trd"});
  EXPECT_EQ(Summary(r), (RunSummary{1, "", RefusedReport("g.trd"), {"g.trd"}}));
  EXPECT_EQ(r.Read("g.trd"), Refused());
}

// Each image on its own: the refused one stays, the others are made to run,
// and the status says that one was not.
TEST(TrdbootRun, SeveralImagesOneRefused) {
  const auto r = zxtest::RunIn(kTrdboot,
                               {{"a.trd", Runnable()}, {"b.trd", Refused()}, {"c.trd", Runnable()}},
                               {"a.trd", "b.trd", "c.trd"});
  EXPECT_EQ(Summary(r), (RunSummary{1,
                                    RunnableReport("a.trd") + RunnableReport("c.trd"),
                                    RefusedReport("b.trd"),
                                    {"a.trd", "b.trd", "c.trd"}}));
  EXPECT_EQ(r.Read("a.trd"), Rewritten(Runnable()));
  EXPECT_EQ(r.Read("b.trd"), Refused());
  EXPECT_EQ(r.Read("c.trd"), Rewritten(Runnable()));
}

TEST(TrdbootRun, ImagesThatCannotBeReadOrAreTooLong) {
  const Bytes too_long(655360 + 1, 0);
  const auto r = zxtest::RunIn(kTrdboot, {{"long.trd", too_long}, {"dir.trd/x", {}}},
                               {"none.trd", "dir.trd", "long.trd"});
  EXPECT_EQ(Summary(r), (RunSummary{1,
                                    "",
                                    "trdboot: none.trd: No such file or directory\n"
                                    "trdboot: dir.trd: Is a directory\n"
                                    "trdboot: long.trd: damaged image: its length is not that of "
                                    "a TR-DOS disk; left as it was\n",
                                    {"dir.trd/x", "long.trd"}}));
  EXPECT_EQ(r.Read("long.trd"), too_long);
}

TEST(TrdbootRun, SecondRunLeavesTheImageAsItIs) {
  TempDir dir;
  zxtest::WriteFile(dir.File("g.trd"), Runnable());
  const auto first = zxtest::RunProgram(kTrdboot, {"g.trd"}, dir.path());
  ASSERT_EQ(first.status, 0) << zxtest::Describe(first);
  const Bytes once = zxtest::ReadFile(dir.File("g.trd"));
  const auto second = zxtest::RunProgram(kTrdboot, {"g.trd"}, dir.path());
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "g.trd: runs from TR-DOS already; left as it was\n");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(zxtest::ReadFile(dir.File("g.trd")), once);
  EXPECT_EQ(zxtest::ListDir(dir.path()), std::vector<std::string>{"g.trd"});
}

// The built program where the "nobody" ids may run it: the build tree can
// lie below a directory that only its owner may enter (a clone in a
// `mktemp -d` directory), so a copy stands in a directory anyone may enter.
const std::string& TrdbootForNobody() {
  static const TempDir dir;
  static const std::string path = [] {
    const std::string copy = dir.File("trdboot");
    zxtest::WriteFile(copy, zxtest::ReadFile(kTrdboot));
    EXPECT_EQ(chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
    return copy;
  }();
  return path;
}

// Root may write anything: the run goes under the "nobody" ids then, the
// scratch directory theirs.
zxtest::RunResult RunUnprivileged(const TempDir& dir, const std::vector<std::string>& args) {
  if (geteuid() != 0) return zxtest::RunProgram(kTrdboot, args, dir.path());
  constexpr uid_t kNobody = 65534;
  EXPECT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  for (const std::string& name : zxtest::ListDir(dir.path())) {
    EXPECT_EQ(chown(dir.File(name).c_str(), kNobody, kNobody), 0);
  }
  std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                      TrdbootForNobody()};
  command.insert(command.end(), args.begin(), args.end());
  const std::string setpriv = zxtest::FindTool("setpriv");
  EXPECT_FALSE(setpriv.empty()) << "setpriv (util-linux) runs the program as nobody";
  return zxtest::RunProgram(setpriv, command, dir.path());
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(TrdbootRun, ReadOnlyImageIsLeftAsItWas) {
  TempDir dir;
  zxtest::WriteFile(dir.File("g.trd"), Runnable());
  ASSERT_EQ(chmod(dir.File("g.trd").c_str(), 0444), 0);
  const auto r = RunUnprivileged(dir, {"g.trd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "trdboot: g.trd: cannot write the new image: Permission denied; left as it was\n");
  EXPECT_EQ(zxtest::ReadFile(dir.File("g.trd")), Runnable());
  EXPECT_EQ(ModeOf(dir.File("g.trd")), 0444u);
  EXPECT_EQ(zxtest::ListDir(dir.path()), std::vector<std::string>{"g.trd"});
}

// A directory that takes no new file: the image could only be rewritten
// where it stands, not whole, so it is left as it was.
TEST(TrdbootRun, ReadOnlyDirectoryLeavesTheImageAsItWas) {
  TempDir dir;
  zxtest::WriteFile(dir.File("g.trd"), Runnable());
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const auto r = RunUnprivileged(dir, {"g.trd"});
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "trdboot: g.trd: cannot write the new image: Permission denied; left as it was\n");
  EXPECT_EQ(zxtest::ReadFile(dir.File("g.trd")), Runnable());
  EXPECT_EQ(zxtest::ListDir(dir.path()), std::vector<std::string>{"g.trd"});
}

// An image named through a link: the file it names is replaced, the link kept.
TEST(TrdbootRun, LinkedImageIsReplacedWhereItStands) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("disks").c_str(), 0700), 0);
  zxtest::WriteFile(dir.File("disks/g.trd"), Runnable());
  ASSERT_EQ(symlink("disks/g.trd", dir.File("g.trd").c_str()), 0);
  const auto r = zxtest::RunProgram(kTrdboot, {"g.trd"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, RunnableReport("g.trd"));
  EXPECT_EQ(r.err, "");
  struct stat info;
  ASSERT_EQ(lstat(dir.File("g.trd").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(zxtest::ReadFile(dir.File("disks/g.trd")), Rewritten(Runnable()));
  EXPECT_EQ(zxtest::ListDir(dir.File("disks")), std::vector<std::string>{"g.trd"});
}

// Runs side by side in one directory: each replaces its own image, and the
// temporary names they write under do not meet.
TEST(TrdbootRun, ParallelRunsOnDifferentImages) {
  TempDir dir;
  const std::vector<std::string> names = {"a.trd", "b.trd", "c.trd", "d.trd"};
  for (const std::string& name : names) zxtest::WriteFile(dir.File(name), Runnable());
  std::vector<zxtest::RunResult> results(names.size());
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < names.size(); ++k) {
    runs.emplace_back(
        [&, k] { results[k] = zxtest::RunProgram(kTrdboot, {names[k]}, dir.path()); });
  }
  for (std::thread& run : runs) run.join();
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(results[k].status, 0);
    EXPECT_EQ(results[k].out, RunnableReport(names[k]));
    EXPECT_EQ(results[k].err, "");
    EXPECT_EQ(zxtest::ReadFile(dir.File(names[k])), Rewritten(Runnable()));
  }
  EXPECT_EQ(zxtest::ListDir(dir.path()), names);
}

}  // namespace
