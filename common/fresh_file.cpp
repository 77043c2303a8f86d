#include "common/fresh_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zx {

std::FILE* CreateFreshFile(const char* path) {
  // unlink, not remove: an empty directory of that name must not vanish.
  if (unlink(path) != 0 && errno != ENOENT) return nullptr;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

}  // namespace zx
