/*
 * Reads a stream or a named file into a vector in chunks, reporting failure by the return value
 * and errno.
 */
#include "common/input_file.h"

#include <cerrno>

namespace zx {

bool ReadWhole(std::FILE* in, std::size_t limit, std::vector<uint8_t>* bytes, bool* too_long) {
  constexpr std::size_t kChunk = 65536;
  bytes->clear();
  errno = 0;
  std::size_t got = kChunk;
  // A short chunk means the end or an error. A limit of 49152 stops after one full chunk, with
  // 65536 bytes kept.
  while (got == kChunk && bytes->size() <= limit) {
    const std::size_t at = bytes->size();
    bytes->resize(at + kChunk);
    got = std::fread(bytes->data() + at, 1, kChunk, in);
    bytes->resize(at + got);
  }
  const int error = std::ferror(in) == 0 ? 0 : errno != 0 ? errno : EIO;
  errno = error;
  *too_long = bytes->size() > limit;
  return error == 0;
}

bool ReadWholeFile(const char* name, std::size_t limit, std::vector<uint8_t>* bytes,
                   bool* too_long) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) return false;
  const bool read = ReadWhole(in, limit, bytes, too_long);
  // fclose may change errno, so it is put back afterwards.
  const int error = errno;
  std::fclose(in);
  errno = error;
  return read;
}

}  // namespace zx
