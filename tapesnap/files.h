// The names tapesnap reads and writes: the snapshot beside each tape and
// the places where distributions install the 48K and 128 ROMs.
#ifndef ZX_TAPESNAP_FILES_H
#define ZX_TAPESNAP_FILES_H

#include <string>
#include <vector>

namespace tapesnap {

// The tape's path with the extension of its last part (after its last '.')
// replaced by ".z80", or ".z80" added when it has none: "games/Jet.TZX"
// gives "games/Jet.z80".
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
