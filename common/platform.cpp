#include "common/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace zx {

const char* BaseNameDos(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  const char* cut = std::strrchr(path, '\\');
  if (cut == nullptr) cut = std::strrchr(path, ':');
  return cut == nullptr ? path : cut + 1;
}

const char* BaseNameLinux(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  const char* cut = std::strrchr(path, '/');
  return cut == nullptr ? path : cut + 1;
}

int32_t FileLength(std::FILE* stream) {
  if (stream == nullptr) return -1;
  int fd = fileno(stream);
  if (fd <= 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0) return -1;
  if (info.st_size < 0 || info.st_size > INT32_MAX) return -1;
  return static_cast<int32_t>(info.st_size);
}

std::string FormatSystemError(const char* subject, const char* system_text,
                              bool dos_rules) {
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
