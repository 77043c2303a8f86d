#include "common/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zx {

namespace {

// The text after the last `first`, or, only when there is none, after the
// last `second` ('\0' for no second separator); the whole path without
// either. Null for null or "".
const char* AfterLast(const char* path, char first, char second) {
  if (path == nullptr || *path == '\0') return nullptr;
  const char* cut = std::strrchr(path, first);
  if (cut == nullptr && second != '\0') cut = std::strrchr(path, second);
  return cut == nullptr ? path : cut + 1;
}

}  // namespace

const char* BaseNameDos(const char* path) { return AfterLast(path, '\\', ':'); }

const char* BaseNameLinux(const char* path) { return AfterLast(path, '/', '\0'); }

const char* BaseNameEitherSlash(const char* path) { return AfterLast(path, '\\', '/'); }

int32_t FileLength(std::FILE* stream) {
  if (stream == nullptr) return -1;
  int fd = fileno(stream);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0) return -1;
  if (info.st_size < 0 || info.st_size > INT32_MAX) return -1;
  return static_cast<int32_t>(info.st_size);
}

// A DOS compiler build runs one program at a time and has no such lock;
// the DOS-rules build on this host shares the host's lock.
#if defined(__MSDOS__)
void DirectoryLock::Lock() {}
void DirectoryLock::Unlock() {}
#else
void DirectoryLock::Lock() {
  Unlock();
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int result;
  while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

void DirectoryLock::Unlock() {
  if (fd_ < 0) return;
  const int error = errno;
  close(fd_);
  fd_ = -1;
  errno = error;
}
#endif

std::string FormatSystemError(const char* subject, const char* system_text, bool dos_rules) {
  std::string text;
  const char* s = subject == nullptr ? "" : subject;
  if (dos_rules || *s != '\0') {
    text += s;
    text += ": ";
  }
  text += system_text == nullptr ? "" : system_text;
  text += '\n';
  return text;
}

void ReportSystemError(const char* subject) {
  int error = errno;
  std::fflush(stdout);
  std::string text = FormatSystemError(subject, std::strerror(error), kDosRules);
  std::fputs(text.c_str(), stderr);
}

}  // namespace zx
