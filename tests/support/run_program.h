// Running a built program in a scratch directory and looking at what it left.
#ifndef ZX_TESTS_SUPPORT_RUN_PROGRAM_H
#define ZX_TESTS_SUPPORT_RUN_PROGRAM_H

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zxtest {

using Bytes = std::vector<uint8_t>;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  int signal = 0;   // the signal that ended it, 0 if none
  bool timed_out = false;
  std::string out;  // standard output
  std::string err;  // standard error
};

// One of the two builds of a program.
struct Build {
  const char* program;  // "tessolk", "morvane", "quillet"
  bool dos;             // the build with the DOS rules
};

std::string ProgramPath(const Build& build);
inline void PrintTo(const Build& build, std::ostream* os) {
  *os << build.program << (build.dos ? " (DOS rules)" : " (Linux rules)");
}
std::string BuildName(const Build& build);  // "tessolk" or "tessolk_dos"

// A run's status and both streams, for a failure message.
std::string Describe(const RunResult& r);

// Drops ZX_TEST_WRAPPER (the memory checker) for a test binary that runs the
// build tools (cmake, cpack, dpkg-deb, the formatters), not our programs:
//   const auto* const kNoWrapper = zxtest::RunToolsUnwrapped();
const void* RunToolsUnwrapped();

// Runs `program` with `args` in `cwd`. The environment variable
// ZX_TEST_WRAPPER, when set, is a command put in front (e.g. valgrind).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, double timeout_seconds = 60.0);

// A file put in a run's scratch directory first: its path there (the
// directories in it are made) and its bytes.
struct InputFile {
  std::string name;
  Bytes bytes;
};

// A run and what it left: every file below its directory by its path from
// there, with the bytes of each regular file (other kinds are listed with no
// bytes: a link to /dev/full is never read).
struct RunOutcome : RunResult {
  std::map<std::string, Bytes> files;
  std::vector<std::string> Names() const;     // sorted
  Bytes Read(const std::string& name) const;  // no bytes when it was not left
};

// Runs `program` (or a build) with `args` in a fresh scratch directory that
// holds `inputs`, and takes stock of the directory before it goes.
RunOutcome RunIn(const std::string& program, const std::vector<InputFile>& inputs,
                 const std::vector<std::string>& args, double timeout_seconds = 60.0);
RunOutcome RunIn(const Build& build, const std::vector<InputFile>& inputs,
                 const std::vector<std::string>& args, double timeout_seconds = 60.0);

// The full path of a program on PATH, or "" when it is not installed.
std::string FindTool(const std::string& name);

// ZX_ALLOW_MISSING_TOOLS=1, the opt-out that tools/run_tests.sh names in its
// summary: a test whose tools are missing is skipped instead of failed.
bool MissingToolsAllowed();

Bytes ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::string> ListDir(const std::string& path);  // sorted names
// Every entry below `path` but the directories, by its path from there
// ("a", "sub/b"), sorted.
std::vector<std::string> ListTree(const std::string& path);
// Whether `text` ends with `tail`.
bool EndsWith(const std::string& text, const std::string& tail);

}  // namespace zxtest

// Ends a test (or its SetUp) whose tools are missing: `what` names them and
// their Debian packages. A failure, or a skip under ZX_ALLOW_MISSING_TOOLS=1.
#define ZX_MISSING_TOOLS(what)                                                                 \
  do {                                                                                         \
    if (zxtest::MissingToolsAllowed()) GTEST_SKIP() << (what) << ": ZX_ALLOW_MISSING_TOOLS=1"; \
    FAIL() << (what) << ": not installed (bash tools/run_tests.sh installs it)";               \
  } while (0)

#endif
