// Reading a whole input file, bounded.
#include "common/input_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// A stream of `size` bytes, each its offset's low byte.
std::FILE* StreamOf(std::size_t size) {
  std::FILE* f = std::tmpfile();
  for (std::size_t k = 0; k < size; ++k) std::fputc(static_cast<int>(k & 0xFF), f);
  // Writing leaves the position at the end, so without this a reader would get no bytes at all.
  std::rewind(f);
  return f;
}

TEST(ReadWhole, ReadsUpToTheLimitAndSaysWhenThereIsMore) {
  constexpr std::size_t kLimit = 65536 + 10;  // past one chunk
  // These lie on both sides of the limit, 65546: a stream of 65546 bytes still fits, one of 65547
  // sets too_long.
  const std::size_t sizes[] = {0, 1, 65536, kLimit - 1, kLimit, kLimit + 1, 3 * 65536};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::FILE* f = StreamOf(size);
    ASSERT_NE(f, nullptr);
    // Starting with three bytes shows that old contents are replaced, not appended to: a stream of
    // size 0 must leave the vector empty.
    std::vector<uint8_t> bytes = {1, 2, 3};
    bool too_long = false;
    // Running past the limit still returns true; too_long alone reports it.
    EXPECT_TRUE(zx::ReadWhole(f, kLimit, &bytes, &too_long));
    std::fclose(f);
    EXPECT_EQ(too_long, size > kLimit);
    if (size <= kLimit) {
      ASSERT_EQ(bytes.size(), size);
      for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(bytes[k], k & 0xFF);
    }
  }
}

TEST(ReadWhole, UnreadableFilesGiveTheSystemsReason) {
  std::vector<uint8_t> bytes;
  bool too_long = false;
  EXPECT_FALSE(zx::ReadWholeFile("/nonexistent/input", 100, &bytes, &too_long));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(zx::ReadWholeFile("/", 100, &bytes, &too_long));  // a directory reads as EISDIR
  EXPECT_EQ(errno, EISDIR);
}

}  // namespace
