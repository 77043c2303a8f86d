// The listing: one line on the standard output for each complete tape
// file, whether it goes on the disk or not.
#ifndef ZX_QUILLET_TAPE_LISTING_H
#define ZX_QUILLET_TAPE_LISTING_H

#include <string>

#include "quillet/records.h"

namespace quillet {

// The listing line of a tape file, newline included. An array's letter may
// be any byte, NUL too, so the line is written by its length.
std::string FormatListing(const StagingRecord& record);

}  // namespace quillet

#endif
