// Reading an input file whole, with a bound on how much is read, so that a
// file of any size from anywhere costs no more memory than the format can
// use.
#ifndef ZX_COMMON_INPUT_FILE_H
#define ZX_COMMON_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zx {

// Reads the stream to its end, in chunks, as far as `limit` bytes and one
// more; false with errno set when it cannot be read (EIO where the stream
// kept none), `too_long` set when it holds more than `limit`.
bool ReadWhole(std::FILE* in, std::size_t limit, std::vector<uint8_t>* bytes, bool* too_long);

// The same for the file `name`, opened for reading in binary mode; false
// with fopen's errno when it cannot be opened.
bool ReadWholeFile(const char* name, std::size_t limit, std::vector<uint8_t>* bytes,
                   bool* too_long);

}  // namespace zx

#endif
