/*
 * Checks small system helpers: cutting a base name out of a path, wording an error line, measuring
 * an open file, locking the current directory and storing words in little-endian order. The tests
 * share no data. Two of them change state of the whole process, descriptor 0 and the current
 * directory, so they keep their results in locals and put that state back before checking them.
 */
#include "common/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/bytes.h"
#include "support/run_program.h"

namespace {

struct BaseNameCase {
  const char* path;
  const char* dos;     // expected under the DOS rules
  const char* linux;   // expected under the Linux rules
  const char* either;  // expected from the rule shared by both (a backslash, else a slash)
};

// DOS cuts after the last backslash, else after a colon, and takes a slash as plain text, so
// "C:/x" gives "/x". A path that ends in its separator gives an empty string, not null.
TEST(BaseName, FollowsEachPlatformsSeparators) {
  const BaseNameCase cases[] = {
      {"C:\\SNAPS\\GAME.Z80", "GAME.Z80", "C:\\SNAPS\\GAME.Z80", "GAME.Z80"},
      {"A:GAME.SNA", "GAME.SNA", "A:GAME.SNA", "A:GAME.SNA"},
      {"GAME.Z80", "GAME.Z80", "GAME.Z80", "GAME.Z80"},
      {"dir/game.z80", "dir/game.z80", "game.z80", "game.z80"},
      {"/home/u/game.z80", "/home/u/game.z80", "game.z80", "game.z80"},
      {"C:\\DIR\\A:B", "A:B", "C:\\DIR\\A:B", "A:B"},  // a backslash wins over a colon
      {"C:\\SNAPS\\", "", "C:\\SNAPS\\", ""},
      {"snaps/", "snaps/", "", ""},
      {"a\\b/c", "b/c", "c", "b/c"},  // the shared rule looks for a backslash first
      {"C:/x", "/x", "x", "x"},
  };
  for (const BaseNameCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(zx::BaseNameDos(c.path), c.dos);
    EXPECT_STREQ(zx::BaseNameLinux(c.path), c.linux);
    EXPECT_STREQ(zx::BaseNameEitherSlash(c.path), c.either);
  }
}

TEST(BaseName, PointsIntoTheSameText) {
  const char* path = "/a/b.sna";
  // Pointers are compared, not text: the result is the tail of the caller's string, so it lives
  // only as long as the path does.
  EXPECT_EQ(zx::BaseNameLinux(path), path + 3);
  const char* drive = "A:X";
  EXPECT_EQ(zx::BaseNameDos(drive), drive + 2);
}

TEST(BaseName, NullOrEmptyPathGivesNull) {
  EXPECT_EQ(zx::BaseNameDos(nullptr), nullptr);
  EXPECT_EQ(zx::BaseNameDos(""), nullptr);
  EXPECT_EQ(zx::BaseNameLinux(nullptr), nullptr);
  EXPECT_EQ(zx::BaseNameLinux(""), nullptr);
  EXPECT_EQ(zx::BaseNameEitherSlash(nullptr), nullptr);
  EXPECT_EQ(zx::BaseNameEitherSlash(""), nullptr);
}

TEST(SystemErrorReport, SubjectIsLeftOutOnlyWhenEmptyUnderLinuxRules) {
  EXPECT_EQ(zx::FormatSystemError("game.sna", "No such file or directory", false),
            "game.sna: No such file or directory\n");
  EXPECT_EQ(zx::FormatSystemError("BUFF", "Out of memory", true), "BUFF: Out of memory\n");
  EXPECT_EQ(zx::FormatSystemError("", "Out of memory", false), "Out of memory\n");
  // With true, the DOS rules, the colon and blank stay even when nothing precedes them.
  EXPECT_EQ(zx::FormatSystemError("", "Out of memory", true), ": Out of memory\n");
}

TEST(FileLength, GivesTheRecordedSizeOrMinusOne) {
  zxtest::TempDir dir;
  const std::string path = dir.File("f.bin");
  zxtest::WriteFile(path, zxtest::Bytes(1234, 7));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zx::FileLength(f), 1234);
  std::fclose(f);
  EXPECT_EQ(zx::FileLength(nullptr), -1);

  // An empty file has length 0, which stays distinct from the -1 for no file.
  zxtest::WriteFile(path, zxtest::Bytes());
  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zx::FileLength(f), 0);
  std::fclose(f);
}

// With standard input closed, fopen hands out descriptor 0.
TEST(FileLength, DescriptorZeroIsAFileLikeAnyOther) {
  zxtest::TempDir dir;
  const std::string path = dir.File("f.bin");
  zxtest::WriteFile(path, zxtest::Bytes(77, 1));
  // Keeps the real standard input open under another number; the assertion stops the test before
  // descriptor 0 is closed if that fails.
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  // An open takes the lowest free descriptor, so the next one gets 0.
  close(0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  const int fd = f != nullptr ? fileno(f) : -1;
  const int32_t length = zx::FileLength(f);
  if (f != nullptr) std::fclose(f);
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(fd, 0);
  EXPECT_EQ(length, 77);
}

// The lock is on the directory itself: another open of "." cannot take it
// while it is held, and no file is made for it.
TEST(DirectoryLock, HeldUntilUnlockedAndLeavesNoFile) {
  zxtest::TempDir dir;
  char home[4096];
  ASSERT_NE(getcwd(home, sizeof home), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // flock locks belong to the open file description, so this separate open competes with the lock
  // even within one process. It must follow the chdir to mean the temporary directory.
  const int other = open(".", O_RDONLY | O_DIRECTORY);
  zx::DirectoryLock lock;
  lock.Lock();
  const bool held = lock.held();
  // Without LOCK_NB this call would wait forever for a lock its own process holds.
  const bool taken_while_held = flock(other, LOCK_EX | LOCK_NB) == 0;
  lock.Unlock();
  const bool taken_after = flock(other, LOCK_EX | LOCK_NB) == 0;
  close(other);
  ASSERT_EQ(chdir(home), 0);
  EXPECT_TRUE(held);
  EXPECT_FALSE(taken_while_held);
  EXPECT_TRUE(taken_after);
  EXPECT_EQ(zxtest::ListDir(dir.path()), std::vector<std::string>{});
}

TEST(Bytes, LittleEndianAndWordArithmetic) {
  uint8_t b[4] = {};
  zx::PutLe16(b, 0xBEEF);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[1], 0xBE);
  EXPECT_EQ(zx::GetLe16(b), 0xBEEF);
  zx::PutLe32(b, 0x12345678u);
  EXPECT_EQ(b[0], 0x78);
  EXPECT_EQ(b[3], 0x12);
  // Results wrap at 16 bits: 0 - 26 is 65536 - 26 = 65510, or 0xFFE6.
  EXPECT_EQ(zx::AddWord(0, -26), 0xFFE6);
  EXPECT_EQ(zx::AddWord(0xFFFF, 1), 0);
}

}  // namespace
