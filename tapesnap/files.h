// The names tapesnap reads and writes: the snapshot beside each tape and
// the places where distributions install the 48K and 128 ROMs.
#ifndef ZX_TAPESNAP_FILES_H
#define ZX_TAPESNAP_FILES_H

#include <string>
#include <vector>

namespace tapesnap {

// The snapshot beside the tape: the tape's name without its compression and
// tape extensions (tape::TapeStem), else without the extension of its last
// part (after its last '.'), then ".z80": "games/Jet.TZX" and
// "games/Jet.tzx.gz" give "games/Jet.z80", "noext" gives "noext.z80".
std::string SnapshotPath(const std::string& tape);

// Where a 48K ROM is looked for when no --rom is given, in order: Debian's
// spectrum-roms package, then the data folder of the emulator that reads
// the same files, under /usr and /usr/local.
const std::vector<std::string>& RomPlaces();

// The 128's ROM as those places hold it, in two halves: ROM 0 (the 128
// editor) and ROM 1 (48 BASIC), in the same order.
struct RomHalves {
  std::string rom0;
  std::string rom1;
};
const std::vector<RomHalves>& Rom128Places();

}  // namespace tapesnap

#endif
