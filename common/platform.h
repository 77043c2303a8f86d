// The platform layer. ZX_DOS=1 selects the DOS rules (separators, the
// system error report, the read checks); ZX_DOS=0 the Linux rules. A DOS
// compiler build sets the same macro.
#ifndef ZX_COMMON_PLATFORM_H
#define ZX_COMMON_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>

#ifndef ZX_DOS
#define ZX_DOS 0
#endif

namespace zx {

constexpr bool kDosRules = (ZX_DOS != 0);

// The part of a path after its last directory separator, as a position in
// the same text; the whole path when it has none; null for null or "".
// DOS: the backslash, and only when there is none, the colon. Linux: '/'.
const char* BaseNameDos(const char* path);
const char* BaseNameLinux(const char* path);
inline const char* BaseName(const char* path) {
  return kDosRules ? BaseNameDos(path) : BaseNameLinux(path);
}
inline char* BaseName(char* path) {
  return const_cast<char*>(BaseName(static_cast<const char*>(path)));
}

// The same under both rule sets: after the last backslash, or, only when
// there is none, the last slash; no colon. Null for null or "". quillet
// names its images so, whichever system the TAP name was typed for.
const char* BaseNameEitherSlash(const char* path);

// Length of an open file as the file system records it; -1 when it cannot
// be had (no stream, a negative handle, or the system refuses). Handle 0 is
// a file like any other: with standard input closed, fopen hands it out.
int32_t FileLength(std::FILE* stream);

// An advisory lock on the current directory, so that runs which share its
// fixed names (quillet's staging files) take turns. The lock is held on the
// directory itself, so no lock file exists; it ends with Unlock, with the
// object or with the process, so a crashed holder never blocks a later run.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock() { Unlock(); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // Waits until no other process holds the lock and takes it. A directory
  // that cannot be locked (unreadable, a file system without locks) is used
  // unlocked, as it always was: the lock never fails a run.
  void Lock();
  void Unlock();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// "%s: %s\n" with the subject and the system's text. Under the Linux rules
// an empty subject leaves out the subject, the colon and the blank.
std::string FormatSystemError(const char* subject, const char* system_text, bool dos_rules);

// Writes the system error report for the last error (errno) to stderr.
void ReportSystemError(const char* subject);

}  // namespace zx

#endif
