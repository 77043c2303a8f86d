// printf into a string, for the messages the programs print.
#ifndef ZX_COMMON_FORMAT_H
#define ZX_COMMON_FORMAT_H

#include <string>

namespace zx {

// The text printf would print for `format` and the arguments, whatever its
// length; empty for a format printf cannot use.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zx

#endif
