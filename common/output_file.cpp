#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zx {

namespace {

// The pieces handed to one writev.
constexpr int kMaxPieces = 16;

// The directory part of a host path, with its slash; "" for none. Both
// builds name host files, so only the slash separates here.
std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Creates a new file of `bits` under a unique temporary name beside `path`;
// its descriptor, or -1 with errno set.
int CreateTemporary(const std::string& path, mode_t bits, std::string* name) {
  // A short fixed pattern, so that a final name near the system's length
  // limit still has a temporary name; mkstemp keeps parallel runs apart.
  const std::string pattern = DirectoryOf(path) + ".zxout-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  const int fd = mkstemp(text.data());
  if (fd < 0) return -1;
  // mkstemp's 0600 would hide a new archive from everyone else.
  if (fchmod(fd, bits) != 0) {
    const int error = errno;
    close(fd);
    unlink(text.data());
    errno = error;
    return -1;
  }
  *name = text.data();
  return fd;
}

}  // namespace

bool OutputFile::Open(const char* path, const char* mode, std::size_t buffer_size) {
  Discard();
  final_path_ = path;
  struct stat info;
  const bool exists = lstat(path, &info) == 0;
  const bool missing = !exists && errno == ENOENT;
  // A file that "wb" may not write (read-only, say) is not replaced by a
  // rename either: fopen below refuses it with the errno it always gave.
  const bool writable = exists && S_ISREG(info.st_mode) &&
                        faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
  if (writable || missing) {
    const mode_t bits = exists ? (info.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (OpenTemporary(mode, bits, buffer_size)) return true;
    // A directory that takes no new entry still lets an existing file be
    // rewritten where it stands, as it always could; all else fails here.
    if (!exists || (errno != EACCES && errno != EPERM)) {
      Reset();
      return false;
    }
  }
  stream_ = std::fopen(path, mode);
  if (stream_ == nullptr) {
    Reset();
    return false;
  }
  work_path_ = final_path_;
  UseBuffer(buffer_size);
  return true;
}

bool OutputFile::OpenWhole(const char* path, std::size_t buffer_size) {
  Discard();
  // A symbolic link is followed: the file it names is replaced, the link kept.
  std::unique_ptr<char, FreeDeleter> resolved(realpath(path, nullptr));
  struct stat info;
  if (resolved == nullptr || stat(resolved.get(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (faccessat(AT_FDCWD, resolved.get(), W_OK, AT_EACCESS) != 0) return false;
  final_path_ = resolved.get();
  if (OpenTemporary("wb", info.st_mode & 07777, buffer_size)) return true;
  Reset();
  return false;
}

// A new file of `bits` under a temporary name beside the final one, open
// in `mode` for Commit to rename; false with errno set, the state as before.
bool OutputFile::OpenTemporary(const char* mode, unsigned bits, std::size_t buffer_size) {
  std::string name;
  const int fd = CreateTemporary(final_path_, static_cast<mode_t>(bits), &name);
  if (fd < 0) return false;
  stream_ = fdopen(fd, mode);
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(name.c_str());
    errno = error;
    return false;
  }
  work_path_ = name;
  remove_on_discard_ = true;
  rename_on_commit_ = true;
  UseBuffer(buffer_size);
  return true;
}

void OutputFile::UseBuffer(std::size_t size) {
  if (size == 0) return;
  if (size == kUnbuffered) {
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    return;
  }
  if (buffer_size_ != size) {
    buffer_.reset(static_cast<char*>(std::malloc(size)));
    buffer_size_ = buffer_ ? size : 0;
  }
  if (buffer_) std::setvbuf(stream_, buffer_.get(), _IOFBF, buffer_size_);
}

bool OutputFile::OpenFresh(const char* path) {
  Discard();
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    // unlink, not remove: an empty directory of that name must not vanish.
    if (unlink(path) != 0 && errno != ENOENT) return false;
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  }
  if (fd < 0) return false;
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(path);
    errno = error;
    return false;
  }
  final_path_ = path;
  work_path_ = path;
  remove_on_discard_ = true;
  return true;
}

bool OutputFile::Reopen(const char* mode) {
  if (stream_ == nullptr) {
    errno = EBADF;
    return false;
  }
  stream_ = std::freopen(work_path_.c_str(), mode, stream_);
  return stream_ != nullptr;
}

bool OutputFile::Write(const void* bytes, std::size_t count) {
  if (failed_ || count == 0) return !failed_;
  if (stream_ == nullptr) {
    errno = EBADF;
    Fail();
  } else if (std::fwrite(bytes, 1, count, stream_) != count) {
    Fail();
  }
  return !failed_;
}

bool OutputFile::WritePieces(const Piece* pieces, int count) {
  if (failed_) return false;
  if (stream_ == nullptr) {
    errno = EBADF;
    Fail();
    return false;
  }
  if (std::fflush(stream_) != 0) {
    Fail();
    return false;
  }
  for (int next = 0; next < count;) {
    iovec parts[kMaxPieces];
    int n = 0;
    for (; n < kMaxPieces && next + n < count; ++n) {
      parts[n].iov_base = const_cast<uint8_t*>(pieces[next + n].data);
      parts[n].iov_len = pieces[next + n].size;
    }
    next += n;
    // A short write goes on from the first byte it left.
    for (int first = 0;;) {
      while (first < n && parts[first].iov_len == 0) ++first;
      if (first == n) break;
      const ssize_t written = writev(fileno(stream_), parts + first, n - first);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        if (written == 0) errno = EIO;
        Fail();
        return false;
      }
      std::size_t left = static_cast<std::size_t>(written);
      while (first < n && left >= parts[first].iov_len) left -= parts[first++].iov_len;
      if (first < n) {
        parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + left;
        parts[first].iov_len -= left;
      }
    }
  }
  return true;
}

bool OutputFile::Flush() {
  if (!failed_ && (stream_ == nullptr || std::fflush(stream_) != 0)) {
    if (stream_ == nullptr) errno = EBADF;
    Fail();
  }
  return !failed_;
}

bool OutputFile::Commit() {
  Flush();
  if (stream_ != nullptr) {
    if (std::fclose(stream_) != 0 && !failed_) Fail();
    stream_ = nullptr;
  }
  if (!failed_ && rename_on_commit_ && std::rename(work_path_.c_str(), final_path_.c_str()) != 0) {
    Fail();
  }
  if (failed_) {
    const int error = error_;
    Discard();
    errno = error;
    return false;
  }
  Reset();
  return true;
}

bool OutputFile::CommitDurably() {
  Flush();
  if (stream_ != nullptr && !failed_ && fsync(fileno(stream_)) != 0) Fail();
  const std::string directory = DirectoryOf(final_path_);
  const bool renamed = rename_on_commit_;
  if (!Commit()) return false;
  if (!renamed) return true;
  // The file stands under its name now: a directory that cannot be opened
  // or synced leaves it there and is no failure of the output.
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void OutputFile::Discard() {
  const int error = errno;
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (remove_on_discard_) unlink(work_path_.c_str());
  Reset();
  errno = error;
}

void OutputFile::Fail() {
  failed_ = true;
  error_ = errno != 0 ? errno : EIO;
}

void OutputFile::Reset() {
  stream_ = nullptr;
  final_path_.clear();
  work_path_.clear();
  remove_on_discard_ = false;
  rename_on_commit_ = false;
  failed_ = false;
  error_ = 0;
}

}  // namespace zx
