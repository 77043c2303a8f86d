// The text users read BASIC in: the ROM's listing, in the form that
// listbasic (fuse-emulator-utils) prints it.
#ifndef ZX_BASIC_LISTING_H
#define ZX_BASIC_LISTING_H

#include <string>

#include "basic/program.h"

namespace basic {

// One line, without a newline: the number, the tokens expanded with the
// ROM's spacing, hidden numbers left out, other bytes as listbasic shows them.
// The number is right-aligned in five columns and the text follows at once:
// the blank after it is the first keyword's own.
std::string ListLine(const Line& line);

// Every line, each ended by a newline, up to the first numbered 16384 or
// more: there the ROM's listing ends, and listbasic's.
std::string ListProgram(const Program& program);

}  // namespace basic

#endif
