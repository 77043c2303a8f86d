/*
 * Formats with vsnprintf in two passes, the first only measuring, the second filling a buffer of
 * that size.
 */
#include "common/format.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zx {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first pass uses up `args`, so the second needs a copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace zx
