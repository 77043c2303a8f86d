// The checked output file: what stands under the final name after a commit
// and after a failure, the permissions, and what is written through.
#include "common/output_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using zxtest::Bytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Root may write any file into any directory. `body` runs as a user
// without rights over anything but `dir`: in a child process under the
// "nobody" ids when the tests run as root, else in place.
void AsUnprivilegedUser(const std::string& dir, const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      std::perror("dropping root's rights");
      _exit(2);
    }
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as an unprivileged user failed (its report is above)";
}

class OutputFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }
  zxtest::TempDir dir_;
};

TEST_F(OutputFileTest, CommitReplacesTheEarlierFileWholeAndKeepsItsMode) {
  zxtest::WriteFile(Path("a.scl"), std::string("earlier"));
  ASSERT_EQ(chmod(Path("a.scl").c_str(), 0604), 0);
  zx::OutputFile out;
  ASSERT_TRUE(out.Open(Path("a.scl").c_str(), "wb"));
  EXPECT_TRUE(out.Write("new ", 4));
  // Until the commit the earlier file stands as it was, beside one temporary file.
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("earlier"));
  EXPECT_EQ(zxtest::ListDir(dir_.path()).size(), 2u);
  EXPECT_TRUE(out.Write("bytes", 5));
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("new bytes"));
  EXPECT_EQ(ModeOf(Path("a.scl")), 0604u);
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"a.scl"});
}

TEST_F(OutputFileTest, NewFileGetsTheModeThatFopenWouldGive) {
  const mode_t old_mask = umask(027);
  zx::OutputFile out;
  const bool opened = out.Open(Path("n.trd").c_str(), "wb");
  const bool committed = opened && out.Commit();
  umask(old_mask);
  ASSERT_TRUE(committed);
  EXPECT_EQ(ModeOf(Path("n.trd")), 0640u);
  EXPECT_EQ(zxtest::ReadFile(Path("n.trd")), Bytes());
}

// A failed write, or giving up, removes the temporary file and leaves the
// earlier file byte for byte; the first failure's errno is the one kept.
TEST_F(OutputFileTest, FailureLeavesTheEarlierFileAndNoTemporaryFile) {
  zxtest::WriteFile(Path("a.scl"), std::string("earlier"));
  {
    zx::OutputFile out;
    ASSERT_TRUE(out.Open(Path("a.scl").c_str(), "wb"));
    out.Write("abc", 3);
    out.Discard();
    EXPECT_EQ(out.stream(), nullptr);
  }
  {
    zx::OutputFile out;
    ASSERT_TRUE(out.Open(Path("a.scl").c_str(), "wb"));
    out.Write("abc", 3);
  }  // dropped without a commit
  {
    // A disk that fills up after 1 KiB: the write past it fails with EFBIG.
    zx::OutputFile out;
    ASSERT_TRUE(out.Open(Path("a.scl").c_str(), "wb"));
    const std::vector<char> big(4096, 'x');
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    limit.rlim_cur = 1024;
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    out.Write(big.data(), big.size());
    const bool flushed = out.Flush();
    out.Write("more", 4);
    const bool committed = out.Commit();
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, EFBIG);
  }
  {
    // A close that fails once every byte is out, as a network disk may
    // report its write errors only there: the descriptor is closed under the
    // flushed stream, so that the stream's own close fails with EBADF.
    zx::OutputFile out;
    ASSERT_TRUE(out.Open(Path("a.scl").c_str(), "wb"));
    out.Write("abc", 3);
    ASSERT_TRUE(out.Flush());
    ASSERT_EQ(close(fileno(out.stream())), 0);
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(errno, EBADF);
  }
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("earlier"));
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"a.scl"});
}

TEST_F(OutputFileTest, ReopenAppendsToTheFileBeingWritten) {
  zxtest::WriteFile(Path("a.scl"), std::string("earlier"));
  zx::OutputFile out;
  ASSERT_TRUE(out.Open(Path("a.scl").c_str(), "w+b"));
  out.Write("body", 4);
  ASSERT_TRUE(out.Flush());
  ASSERT_TRUE(out.Reopen("a+b"));
  char back[8] = {};
  std::rewind(out.stream());
  EXPECT_EQ(std::fread(back, 1, sizeof back, out.stream()), 4u);
  EXPECT_EQ(std::string(back), "body");
  std::fseek(out.stream(), 0, SEEK_END);
  out.Write("+sum", 4);
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("body+sum"));
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"a.scl"});
}

// Two files for one name at once (two runs on one input) never share a
// temporary name; the one committed last stands.
TEST_F(OutputFileTest, TemporaryNamesOfOneFinalNameNeverCollide) {
  zx::OutputFile first;
  zx::OutputFile second;
  ASSERT_TRUE(first.Open(Path("a.scl").c_str(), "wb"));
  ASSERT_TRUE(second.Open(Path("a.scl").c_str(), "wb"));
  first.Write("first", 5);
  second.Write("second", 6);
  EXPECT_EQ(zxtest::ListDir(dir_.path()).size(), 2u);
  EXPECT_TRUE(first.Commit());
  EXPECT_TRUE(second.Commit());
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("second"));
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"a.scl"});
}

// What is not a regular file is written through: a link stays a link.
TEST_F(OutputFileTest, SymbolicLinkAndDeviceAreWrittenThrough) {
  zxtest::WriteFile(Path("target"), std::string("earlier"));
  ASSERT_EQ(symlink("target", Path("link.scl").c_str()), 0);
  zx::OutputFile out;
  ASSERT_TRUE(out.Open(Path("link.scl").c_str(), "wb"));
  out.Write("through", 7);
  EXPECT_TRUE(out.Commit());
  struct stat info;
  ASSERT_EQ(lstat(Path("link.scl").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(zxtest::ReadFile(Path("target")), Text("through"));

  ASSERT_EQ(symlink("/dev/full", Path("full.scl").c_str()), 0);
  ASSERT_TRUE(out.Open(Path("full.scl").c_str(), "wb"));
  out.Write("x", 1);
  EXPECT_FALSE(out.Commit());
  EXPECT_EQ(errno, ENOSPC);
  ASSERT_EQ(lstat(Path("full.scl").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(zxtest::ListDir(dir_.path()),
            (std::vector<std::string>{"full.scl", "link.scl", "target"}));
}

// A name that cannot be written gets the errno that opening it would give.
TEST_F(OutputFileTest, UnopenableNameGivesItsOwnError) {
  ASSERT_EQ(mkdir(Path("d.scl").c_str(), 0700), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {Path("d.scl"), EISDIR},
      {Path("missing/a.scl"), ENOENT},
      {Path(std::string(256, 'n')), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    zx::OutputFile out;
    errno = 0;
    EXPECT_FALSE(out.Open(c.path.c_str(), "wb"));
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"d.scl"});
}

// A name of 255 characters, the longest there is, still has a temporary name.
TEST_F(OutputFileTest, LongestNameIsReplacedToo) {
  const std::string path = Path(std::string(255, 'n'));
  zx::OutputFile out;
  ASSERT_TRUE(out.Open(path.c_str(), "wb"));
  out.Write("x", 1);
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(zxtest::ReadFile(path), Text("x"));
}

TEST_F(OutputFileTest, DirectoryThatTakesNoNewFileStillLetsAFileBeRewritten) {
  AsUnprivilegedUser(dir_.path(), [this] {
    zxtest::WriteFile(Path("a.scl"), std::string("earlier"));
    ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
    zx::OutputFile out;
    EXPECT_TRUE(out.Open(Path("a.scl").c_str(), "wb"));
    out.Write("new", 3);
    EXPECT_TRUE(out.Commit());
    EXPECT_FALSE(out.Open(Path("b.scl").c_str(), "wb"));
    EXPECT_EQ(errno, EACCES);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
  });
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("new"));
}

// A file that "wb" may not write is refused with fopen's errno, and stays
// as it was; a rename would have replaced it.
TEST_F(OutputFileTest, ReadOnlyFileIsRefusedAndKept) {
  AsUnprivilegedUser(dir_.path(), [this] {
    zxtest::WriteFile(Path("a.scl"), std::string("earlier"));
    ASSERT_EQ(chmod(Path("a.scl").c_str(), 0444), 0);
    zx::OutputFile out;
    EXPECT_FALSE(out.Open(Path("a.scl").c_str(), "wb"));
    EXPECT_EQ(errno, EACCES);
  });
  EXPECT_EQ(zxtest::ReadFile(Path("a.scl")), Text("earlier"));
  EXPECT_EQ(ModeOf(Path("a.scl")), 0444u);
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"a.scl"});
}

// A file replaced whole: through a link the file it names is replaced by a
// rename, the link kept; where no temporary file can stand beside it, or
// for anything but a regular file, nothing is written at all.
TEST_F(OutputFileTest, WholeReplacementFollowsALinkAndNeverWritesThrough) {
  ASSERT_EQ(mkdir(Path("disks").c_str(), 0700), 0);
  zxtest::WriteFile(Path("disks/g.trd"), std::string("earlier"));
  ASSERT_EQ(chmod(Path("disks/g.trd").c_str(), 0640), 0);
  ASSERT_EQ(symlink("disks/g.trd", Path("link.trd").c_str()), 0);
  zx::OutputFile out;
  ASSERT_TRUE(out.OpenWhole(Path("link.trd").c_str()));
  EXPECT_EQ(zxtest::ListDir(Path("disks")).size(), 2u);  // the temporary beside the file
  out.Write("new", 3);
  EXPECT_TRUE(out.CommitDurably());
  struct stat info;
  ASSERT_EQ(lstat(Path("link.trd").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(zxtest::ReadFile(Path("disks/g.trd")), Text("new"));
  EXPECT_EQ(ModeOf(Path("disks/g.trd")), 0640u);
  EXPECT_EQ(zxtest::ListDir(Path("disks")), std::vector<std::string>{"g.trd"});

  const struct {
    std::string path;
    int error;
  } refused[] = {
      {Path("disks"), EISDIR},
      {"/dev/null", EINVAL},
      {Path("missing.trd"), ENOENT},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_FALSE(out.OpenWhole(c.path.c_str()));
    EXPECT_EQ(errno, c.error);
  }

  AsUnprivilegedUser(dir_.path(), [this] {
    zxtest::WriteFile(Path("a.trd"), std::string("earlier"));
    ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
    zx::OutputFile kept;
    EXPECT_FALSE(kept.OpenWhole(Path("a.trd").c_str()));
    EXPECT_EQ(errno, EACCES);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
  });
  EXPECT_EQ(zxtest::ReadFile(Path("a.trd")), Text("earlier"));
}

// A staging file: made anew in place of a file or link, never through it;
// a failed one is removed.
TEST_F(OutputFileTest, FreshFileReplacesALinkWithoutFollowingIt) {
  zxtest::WriteFile(Path("victim"), std::string("keep"));
  ASSERT_EQ(symlink("victim", Path("s").c_str()), 0);
  zx::OutputFile out;
  ASSERT_TRUE(out.OpenFresh(Path("s").c_str()));
  out.Write("staged", 6);
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(zxtest::ReadFile(Path("s")), Text("staged"));
  EXPECT_EQ(zxtest::ReadFile(Path("victim")), Text("keep"));

  ASSERT_TRUE(out.OpenFresh(Path("s").c_str()));
  out.Discard();
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"victim"});

  ASSERT_EQ(mkdir(Path("d").c_str(), 0700), 0);
  EXPECT_FALSE(out.OpenFresh(Path("d").c_str()));
  EXPECT_EQ(errno, EISDIR);
}

}  // namespace
