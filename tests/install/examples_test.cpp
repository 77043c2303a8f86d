// The samples of examples/: the generator makes exactly the committed
// files, every program converts its samples, and the sessions that the
// README shows are what the programs print.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builders/scl_reader.h"
#include "support/run_program.h"

namespace {

using zxtest::RunProgram;
using zxtest::RunResult;
using zxtest::TempDir;

const std::string kSource = ZX_SOURCE_DIR;

std::vector<std::string> CommittedSamples() {
  std::vector<std::string> names;
  for (const std::string& name : zxtest::ListDir(kSource + "/examples")) {
    if (name != "src") names.push_back(name);
  }
  return names;
}

std::string Extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// A scratch directory holding a copy of every sample.
void CopySamples(const TempDir& dir) {
  for (const std::string& name : CommittedSamples()) {
    zxtest::WriteFile(dir.File(name), zxtest::ReadFile(kSource + "/examples/" + name));
  }
}

TEST(Examples, GeneratorWritesExactlyTheCommittedSamples) {
  if (zxtest::FindTool("zmakebas").empty()) ZX_MISSING_TOOLS("zmakebas (Debian package zmakebas)");
  TempDir out;
  const RunResult r = RunProgram(ZX_MAKE_EXAMPLES,
                                 {"samples", out.path(), kSource + "/examples/src"}, out.path(),
                                 120);
  ASSERT_EQ(r.status, 0) << r.err << "\n(the TAP sample needs zmakebas, Debian package zmakebas)";
  const std::vector<std::string> made = zxtest::ListDir(out.path());
  ASSERT_EQ(made, CommittedSamples());
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(zxtest::ReadFile(out.File(name)) == zxtest::ReadFile(kSource + "/examples/" + name))
        << "examples/" << name << " differs from a fresh run: rebuild with "
        << "cmake --build build --target examples";
  }
}

// Every sample converts with status 0 into an output of the right size and
// leaves nothing else behind.
TEST(Examples, EverySampleConverts) {
  struct Kind {
    const char* extension;
    const char* program;
    const char* output_extension;
  };
  const Kind kinds[] = {{".sna", "tessolk", ".scl"},
                        {".z80", "morvane", ".scl"},
                        {".tap", "quillet", ".trd"},
                        {".tzx", "quillet", ".trd"}};
  int converted = 0;
  for (const std::string& name : CommittedSamples()) {
    SCOPED_TRACE(name);
    const Kind* kind = nullptr;
    for (const Kind& k : kinds) {
      if (Extension(name) == k.extension) kind = &k;
    }
    ASSERT_NE(kind, nullptr) << "a sample that no program reads";
    TempDir dir;
    zxtest::WriteFile(dir.File(name), zxtest::ReadFile(kSource + "/examples/" + name));
    const RunResult r = RunProgram(zxtest::ProgramPath({kind->program, false}), {name}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string output = Stem(name) + kind->output_extension;
    std::vector<std::string> expected = {name, output};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(zxtest::ListDir(dir.path()), expected);
    const std::size_t size = zxtest::ReadFile(dir.File(output)).size();
    if (std::string(kind->program) == "quillet") {
      EXPECT_EQ(size, 655360u);
    } else if (std::string(kind->program) == "tessolk") {
      EXPECT_EQ(size, 49179u);
    } else {
      // A magic set: signature, count, entries, whole sectors, checksum.
      const zxtest::SclArchive scl = zxtest::ParseScl(zxtest::ReadFile(dir.File(output)));
      EXPECT_TRUE(scl.well_formed) << scl.problem;
    }
    ++converted;
  }
  EXPECT_EQ(converted, 10);
}

// One "$ program args" line of a README session and what follows it.
// The sessions of one block run one after the other in one directory, so a
// later one works on what an earlier one wrote.
struct Session {
  int block;
  int line;
  std::vector<std::string> args;
  std::string program;
  std::string expected;
};

std::vector<Session> ReadmeSessions() {
  std::ifstream readme(kSource + "/README.md");
  std::vector<Session> sessions;
  bool in_block = false;
  int block = 0;
  Session* open = nullptr;
  std::string text;
  for (int number = 1; std::getline(readme, text); ++number) {
    if (text.rfind("```", 0) == 0) {
      in_block = !in_block;
      if (in_block) ++block;
      open = nullptr;
      continue;
    }
    if (!in_block) continue;
    if (text.rfind("$ ", 0) == 0) {
      open = nullptr;
      std::istringstream words(text.substr(2));
      Session s;
      s.block = block;
      s.line = number;
      words >> s.program;
      for (std::string w; words >> w;) s.args.push_back(w);
      if (s.program == "morvane" || s.program == "tessolk" || s.program == "quillet" ||
          s.program == "trdboot") {
        sessions.push_back(s);
        open = &sessions.back();
      }
      continue;
    }
    if (open != nullptr) open->expected += text + "\n";
  }
  return sessions;
}

// What a terminal shows for these runs: the programs write either to the
// standard output or to the standard error, never both, in the sessions.
TEST(Readme, SessionsShowWhatTheProgramsPrint) {
  const std::vector<Session> sessions = ReadmeSessions();
  std::map<std::string, int> runs;
  std::unique_ptr<TempDir> dir;
  int block = 0;
  for (const Session& s : sessions) {
    SCOPED_TRACE("README.md line " + std::to_string(s.line));
    if (dir == nullptr || s.block != block) {
      dir = std::make_unique<TempDir>();
      CopySamples(*dir);
      block = s.block;
    }
    const RunResult r =
        RunProgram(zxtest::ProgramPath({s.program.c_str(), false}), s.args, dir->path());
    EXPECT_TRUE(r.out.empty() || r.err.empty()) << "both streams written: " << r.out << r.err;
    EXPECT_EQ(r.out + r.err, s.expected);
    ++runs[s.program];
  }
  for (const char* program : {"morvane", "tessolk", "quillet", "trdboot"}) {
    EXPECT_GT(runs[program], 0) << "no README session of " << program;
  }
}

}  // namespace
