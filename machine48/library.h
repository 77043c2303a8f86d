// libspectrum made ready once per process, its reports kept rather than
// printed, and the calls of the linked library a tape is read with.
#ifndef ZX_MACHINE48_LIBRARY_H
#define ZX_MACHINE48_LIBRARY_H

#include "tape/library_tape.h"

namespace machine48 {

// Initialises libspectrum on the first call; false when it cannot be.
bool InitLibrary();

// libspectrum's calls that tape::ReadLibraryTape makes, linked.
const tape::LibraryCalls& LinkedCalls();

}  // namespace machine48

#endif
