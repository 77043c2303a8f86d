/*
 * Runs a program as a child process in a scratch directory and collects its status, its output and
 * the files it left. RunIn writes the inputs into a TempDir, has RunProgram fork and wait with a
 * deadline, then copies the directory's contents into the outcome before the TempDir is destroyed.
 * The child's streams go to files in a second TempDir, so they do not appear among the files it
 * left. The file and directory helpers below serve both these steps and the tests themselves.
 */
#include "support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

namespace zxtest {

namespace {

void RemoveTree(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link to a directory is unlinked as an entry and its target
  // is left alone.
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // A run may leave a directory without read or write permission; its entries could then be
    // neither listed nor removed.
    chmod(path.c_str(), 0700);
    for (const std::string& name : ListDir(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string ReadText(const std::string& path) {
  Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The entries of ListTree below `dir` + "/" + `prefix`.
void ListTreeFrom(const std::string& dir, const std::string& prefix,
                  std::vector<std::string>& paths) {
  // The prefix is empty or ends with a slash, so it can be joined directly to a name. Directories
  // are entered but not recorded, so an empty one leaves no trace in the list.
  for (const std::string& name : ListDir(dir + "/" + prefix)) {
    struct stat info;
    if (lstat((dir + "/" + prefix + name).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      ListTreeFrom(dir, prefix + name + "/", paths);
    } else {
      paths.push_back(prefix + name);
    }
  }
}

// Every entry below `dir` with its bytes; a link or a device has none, as
// reading through it could take what is not the run's (or never end).
void TakeStock(const std::string& dir, std::map<std::string, Bytes>& files) {
  for (const std::string& path : ListTree(dir)) {
    struct stat info;
    const bool regular = lstat((dir + "/" + path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    files[path] = regular ? ReadFile(dir + "/" + path) : Bytes();
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory would be made at the root.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/zxtest.XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a null.
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = text.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string ProgramPath(const Build& build) {
  return std::string(ZX_TEST_BIN_DIR) + (build.dos ? "/dos/" : "/") + build.program;
}

std::string Describe(const RunResult& r) {
  return "status " + std::to_string(r.status) + "\nout: " + r.out + "\nerr: " + r.err;
}

namespace {
class NoWrapper : public ::testing::Environment {
 public:
  void SetUp() override { unsetenv("ZX_TEST_WRAPPER"); }
};
}  // namespace

// GoogleTest takes ownership of the environment and runs its SetUp before the first test. The
// pointer is returned so that a namespace-scope constant can make this call before main.
const void* RunToolsUnwrapped() { return ::testing::AddGlobalTestEnvironment(new NoWrapper); }

std::string BuildName(const Build& build) {
  return std::string(build.program) + (build.dos ? "_dos" : "");
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, double timeout_seconds) {
  RunResult result;
  TempDir streams;
  const std::string out_path = streams.File("stdout");
  const std::string err_path = streams.File("stderr");

  std::vector<std::string> words;
  if (const char* wrapper = std::getenv("ZX_TEST_WRAPPER")) {
    // The wrapper is split at white space only, so quotes in it have no effect and an argument
    // cannot contain a blank.
    std::istringstream split(wrapper);
    for (std::string word; split >> word;) words.push_back(word);
  }
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change or grow from here until
  // execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Files rather than pipes hold the output, so the child cannot block on a full pipe while the
    // parent only waits. They are opened before chdir because a relative TMPDIR would mean another
    // place afterwards.
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null_in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || null_in < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    // With /dev/null as its input, a program that reads gets end of file at once instead of
    // waiting for a terminal.
    dup2(null_in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(null_in);
    close(out);
    close(err);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process. Status 127
    // tells that the program could not be started, 126 that its streams or directory could not be
    // set up.
    _exit(127);
  }
  int wait_status = 0;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    // WNOHANG makes this a poll, so the deadline can be checked between sleeps of a millisecond.
    pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The blocking wait reaps the killed child and fills in wait_status, so a timed-out run
      // normally reports SIGKILL as its signal and keeps status -1.
      waitpid(pid, &wait_status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.out = ReadText(out_path);
  result.err = ReadText(err_path);
  return result;
}

std::vector<std::string> RunOutcome::Names() const {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.first);
  return names;
}

Bytes RunOutcome::Read(const std::string& name) const {
  const auto file = files.find(name);
  return file != files.end() ? file->second : Bytes();
}

RunOutcome RunIn(const std::string& program, const std::vector<InputFile>& inputs,
                 const std::vector<std::string>& args, double timeout_seconds) {
  TempDir dir;
  for (const InputFile& input : inputs) {
    // Makes each parent in turn: for "a/b/c" first "a", then "a/b". The result of mkdir is ignored
    // because an earlier input may have made the same directory.
    for (std::size_t slash = input.name.find('/'); slash != std::string::npos;
         slash = input.name.find('/', slash + 1)) {
      mkdir(dir.File(input.name.substr(0, slash)).c_str(), 0700);
    }
    WriteFile(dir.File(input.name), input.bytes);
  }
  RunOutcome outcome;
  // Only the RunResult part is assigned; the files are added next, while dir still exists.
  static_cast<RunResult&>(outcome) = RunProgram(program, args, dir.path(), timeout_seconds);
  TakeStock(dir.path(), outcome.files);
  return outcome;
}

RunOutcome RunIn(const Build& build, const std::vector<InputFile>& inputs,
                 const std::vector<std::string>& args, double timeout_seconds) {
  return RunIn(ProgramPath(build), inputs, args, timeout_seconds);
}

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH stands for the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool MissingToolsAllowed() {
  const char* allowed = std::getenv("ZX_ALLOW_MISSING_TOOLS");
  return allowed != nullptr && std::string(allowed) == "1";
}

Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as empty, so a caller that must tell the two apart needs
  // FileExists.
  if (in == nullptr) return bytes;
  uint8_t chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(in);
  return bytes;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // A test without its input would be judging something else, so the whole test program stops
  // here.
  if (out == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

std::vector<std::string> ListTree(const std::string& dir) {
  std::vector<std::string> paths;
  ListTreeFrom(dir, "", paths);
  // Sorting each directory is not enough: the walk gives "a/b" before "a.txt", but as whole paths
  // "a.txt" comes first because the dot sorts before the slash.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first because the unsigned subtraction would wrap for a tail longer than
  // the text.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zxtest
