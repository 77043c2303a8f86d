// Assembling text in a fixed buffer: appending formatted text and cutting
// trailing blanks and control characters.
#ifndef ZX_MORVANE_TEXT_BUFFER_H
#define ZX_MORVANE_TEXT_BUFFER_H

#include <cstddef>

namespace morvane {

// Formats printf-style at the terminating NUL of `buffer` (`capacity` bytes
// in all). A null buffer or format does nothing. Returns `buffer`.
char* AppendFormat(char* buffer, std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Cuts every trailing character of code 32 or less (as an unsigned byte)
// in place; returns `text`. Null and "" come back unchanged.
char* TrimTrailing(char* text);

}  // namespace morvane

#endif
