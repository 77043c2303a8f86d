// Writing an output file with every write and the close checked, so that a
// failure is never reported as done, and with the file replaced whole or
// not at all.
#ifndef ZX_COMMON_OUTPUT_FILE_H
#define ZX_COMMON_OUTPUT_FILE_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/free_deleter.h"

namespace zx {

// The buffers an output may ask for: none, for an output written in a few
// large pieces, each then written straight from the caller's bytes; or a
// large one, for an output of many pieces, which then leaves in few writes.
constexpr std::size_t kUnbuffered = static_cast<std::size_t>(-1);
constexpr std::size_t kLargeOutputBuffer = 65536;

// One output file from its opening to its commit or discard. The first
// failure is kept with its errno; every later write is skipped.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the file that is to replace `path` for raw bytes in `mode` ("wb"
  // or "w+b"). A regular file, or no file, under `path` is replaced by a new
  // file written under a temporary name in the same directory and renamed
  // over it by Commit; a new file gets 0666 less the umask, a replaced one
  // keeps its permission bits. Anything else under `path` (a symbolic link,
  // a device, a FIFO) is written through, as "wb" would; a file that "wb"
  // may not write is refused as "wb" refuses it. False with errno set, the
  // errno that opening `path` itself would give. A `buffer_size` other than
  // 0 gives the stream a buffer of that many bytes (kept for later opens),
  // or none (kUnbuffered); when it cannot be had, the stream keeps its own.
  bool Open(const char* path, const char* mode, std::size_t buffer_size = 0);

  // Opens `path` as a new, empty file for raw bytes ("wb"): whatever stands
  // under its name (a file or a symbolic link) is removed first and the new
  // file is created exclusively, so that no write goes through a link that
  // someone else put there. Commit keeps it; Discard removes it. False with
  // errno set (a directory under the name, or a new entry that appeared
  // between the removal and the creation).
  bool OpenFresh(const char* path);

  // Opens the file that is to replace the regular file `path` whole, for
  // raw bytes ("wb"): always a new file under a temporary name beside it,
  // renamed over it by Commit, so that the old file stays whole until then.
  // A symbolic link is followed and the file it names replaced. False with
  // errno set where no such file can be made (a directory that takes no new
  // entry, a file that may not be written) and for anything but a regular
  // file: nothing is ever written through. `buffer_size` as for Open.
  bool OpenWhole(const char* path, std::size_t buffer_size = 0);

  // Reopens the file being written in another mode ("a+b"). False with
  // errno set; the stream is then gone and only Discard is left.
  bool Reopen(const char* mode);

  // The open stream, for reading back what was written; null when none.
  std::FILE* stream() const { return stream_; }

  // Writes `count` bytes; false once anything has failed.
  bool Write(const void* bytes, std::size_t count);
  // Writes the pieces in turn, as Write would one after the other, but in
  // one system call where the system takes them all: the stream's buffer
  // is flushed first and the pieces go straight to the file.
  bool WritePieces(const Piece* pieces, int count);
  // Flushes the stream's buffer; false once anything has failed.
  bool Flush();
  bool failed() const { return failed_; }

  // Flushes and closes the file and puts it under its final name. False
  // with errno set to the first failure; the file is then discarded.
  bool Commit();

  // Commit, made durable: the file's bytes reach the device before the
  // rename, and the directory's new entry after it. For an output that
  // replaces a user's only copy in place.
  bool CommitDurably();

  // Closes the file and removes it unless it is a file written through;
  // whatever stood under the final name before stays as it was. Nothing
  // when no file is open; errno is kept.
  void Discard();

 private:
  void Fail();
  void Reset();
  void UseBuffer(std::size_t size);
  bool OpenTemporary(const char* mode, unsigned bits, std::size_t buffer_size);

  std::FILE* stream_ = nullptr;
  std::unique_ptr<char, FreeDeleter> buffer_;  // the stream's buffer, when it has one of ours
  std::size_t buffer_size_ = 0;
  std::string final_path_;
  std::string work_path_;  // the name being written: a temporary name or the final one
  bool remove_on_discard_ = false;
  bool rename_on_commit_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace zx

#endif
