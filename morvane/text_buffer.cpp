/*
 * Appends and trims text inside a caller's buffer, measuring the current length anew on each call.
 */
#include "morvane/text_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace morvane {

char* AppendFormat(char* buffer, std::size_t capacity, const char* format, ...) {
  if (buffer == nullptr || format == nullptr) return buffer;
  const std::size_t used = std::strlen(buffer);
  // With room only for the NUL nothing is added; longer text is cut by vsnprintf to fit.
  if (used + 1 >= capacity) return buffer;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer + used, capacity - used, format, args);
  va_end(args);
  return buffer;
}

char* TrimTrailing(char* text) {
  if (text == nullptr) return text;
  std::size_t length = std::strlen(text);
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32) text[--length] = '\0';
  return text;
}

}  // namespace morvane
