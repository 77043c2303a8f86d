// The SCL archive of a snapshot's magic set made in memory, as the morvane
// program writes it to its file, for a program that puts the set on a disk
// itself. The same checks refuse the same snapshots, with the same texts.
#ifndef ZX_MORVANE_MAGIC_SET_H
#define ZX_MORVANE_MAGIC_SET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

struct MagicSet {
  bool made = false;
  std::string refusal;           // why not, in morvane's words, when not made
  std::vector<uint8_t> archive;  // the whole archive, its checksum last
};

// The magic set of the Z80 snapshot in `bytes`, its files named as for the
// archive `output_path` ("game.scl" gives "game").
MagicSet MakeMagicSet(const uint8_t* bytes, std::size_t size, const char* output_path);

}  // namespace morvane

#endif
