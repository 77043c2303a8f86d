// The conversion of one tape held in memory to an image held in memory:
// the listing, the warnings and the image that quillet gives for a tape
// file of these bytes and this name, made without a file or the console.
#ifndef ZX_QUILLET_MEMORY_DISK_H
#define ZX_QUILLET_MEMORY_DISK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet {

struct MemoryDisk {
  bool written = false;        // an image was made (quillet would write NAME.trd)
  bool stops_run = false;      // quillet would stop its whole run here (status 1)
  std::vector<uint8_t> image;  // the image's bytes when written
  std::string out;  // what quillet prints on stdout for this tape (the listing, "Title: ..." line)
  std::string err;  // and on stderr (warnings, format faults)
};

// The conversion of the tape file `tape_name` whose bytes are `bytes`, as
// ConvertTap makes it, in memory. The tape is read as what it holds, as
// ConvertTap reads it; the image's name is MakeImageName's. There are no
// staging files, so none of their system errors either.
MemoryDisk ConvertInMemory(const uint8_t* bytes, std::size_t length, const char* tape_name);

}  // namespace quillet

#endif
