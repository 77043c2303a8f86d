// The shared reading of a command line: what each form asks for.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zx::CommandLine;
using Action = zx::CommandLine::Action;

// Each row is one command line, read afresh with `--rom` as the sole option that takes a value,
// and every result is compared, so a row also pins what must stay empty.
TEST(CommandLine, EachFormGivesItsActionFilesAndValues) {
  struct Row {
    const char* name;
    std::vector<const char*> args;
    Action action;
    // 0 for a run, help or version, 1 when no file is named, 2 for bad usage.
    int status;
    std::string error;
    // On bad usage, just the files ahead of the bad argument: `a --romx b` gives `a` without `b`.
    std::vector<std::string> files;
    // Empty on bad usage too, even if an earlier `--rom r` was complete.
    std::string rom;
  };
  const Row rows[] = {
      {"files", {"a.tap", "b.tzx"}, Action::kRun, 0, "", {"a.tap", "b.tzx"}, ""},
      {"no argument", {}, Action::kNoFiles, 1, "", {}, ""},
      {"an option alone", {"--rom", "x.rom"}, Action::kNoFiles, 1, "", {}, "x.rom"},
      {"--help among files", {"a.tap", "--help"}, Action::kHelp, 0, "", {"a.tap"}, ""},
      {"--version", {"--version", "a.tap"}, Action::kVersion, 0, "", {"a.tap"}, ""},
      {"--help wins over --version", {"--version", "--help"}, Action::kHelp, 0, "", {}, ""},
      {"files after --", {"--", "--help", "-x"}, Action::kRun, 0, "", {"--help", "-x"}, ""},
      {"- is a file", {"-"}, Action::kRun, 0, "", {"-"}, ""},
      {"a value after the option", {"--rom", "r", "a"}, Action::kRun, 0, "", {"a"}, "r"},
      {"a value after =", {"a", "--rom=r"}, Action::kRun, 0, "", {"a"}, "r"},
      {"the last value counts", {"--rom=r", "--rom", "s", "a"}, Action::kRun, 0, "", {"a"}, "s"},
      {"an unknown option",
       {"a", "--romx", "b"},
       Action::kBadUsage,
       2,
       "unknown option '--romx'",
       {"a"},
       ""},
      {"a short option", {"-h"}, Action::kBadUsage, 2, "unknown option '-h'", {}, ""},
      {"no value at the end",
       {"a", "--rom"},
       Action::kBadUsage,
       2,
       "option '--rom' needs a value",
       {"a"},
       ""},
      {"no value at the end after one given",
       {"a", "--rom", "r", "--rom"},
       Action::kBadUsage,
       2,
       "option '--rom' needs a value",
       {"a"},
       ""},
      {"an empty value",
       {"--rom=", "a"},
       Action::kBadUsage,
       2,
       "option '--rom' needs a value",
       {},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Stands in for argv[0], which must not turn up among the files. No null pointer ends this
    // array, unlike main's, so the count alone bounds it.
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const CommandLine line =
        zx::ReadCommandLine(static_cast<int>(argv.size()), argv.data(), {"--rom"});
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.status(), row.status);
    EXPECT_EQ(line.error, row.error);
    EXPECT_EQ(line.files, row.files);
    // One slot per option asked about, given or not. ASSERT stops the test here, since values[0]
    // below would otherwise read past the end.
    ASSERT_EQ(line.values.size(), 1u);
    EXPECT_EQ(line.values[0], row.rom);
  }
}

}  // namespace

namespace {

TEST(CommandLine, FlagOptionsAreSetWhereverTheyStandBeforeTheEndOfOptions) {
  struct Row {
    const char* name;
    std::vector<const char*> args;
    Action action;
    std::string error;
    bool flag;
    std::vector<std::string> files;
  };
  const Row rows[] = {
      {"not given", {"a"}, Action::kRun, "", false, {"a"}},
      {"before a file", {"--snapshot", "a"}, Action::kRun, "", true, {"a"}},
      {"after a file and a value", {"a", "--rom", "r", "--snapshot"}, Action::kRun, "", true, {"a"}},
      {"after --, a file", {"--", "--snapshot"}, Action::kRun, "", false, {"--snapshot"}},
      {"with a value", {"--snapshot=1", "a"}, Action::kBadUsage, "unknown option '--snapshot=1'",
       false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const CommandLine line = zx::ReadCommandLine(static_cast<int>(argv.size()), argv.data(),
                                                 {"--rom"}, {"--snapshot"});
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.error, row.error);
    EXPECT_EQ(line.files, row.files);
    ASSERT_EQ(line.flags.size(), 1u);
    EXPECT_EQ(line.flags[0], row.flag);
  }
}

// An option given more than once keeps each of its values, in order; the
// last is its value.
TEST(CommandLine, EveryValueOfARepeatedOptionIsKept) {
  const char* const argv[] = {"prog", "--rom", "a.rom", "t.tap", "--rom=b.rom", "--x", "1"};
  const CommandLine line = zx::ReadCommandLine(7, argv, {"--rom", "--x", "--y"});
  EXPECT_EQ(line.action, Action::kRun);
  EXPECT_EQ(line.values[0], "b.rom");
  EXPECT_EQ(line.every_value,
            (std::vector<std::vector<std::string>>{{"a.rom", "b.rom"}, {"1"}, {}}));
}

}  // namespace
