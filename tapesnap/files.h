// The names tapesnap reads and writes: the snapshot beside each tape and
// the places where distributions install the 48K and 128 ROMs.
#ifndef ZX_TAPESNAP_FILES_H
#define ZX_TAPESNAP_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine48/machine.h"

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

// Why a ROM could not be had, for the program to say in its own words.
struct RomFault {
  enum Kind { kNone, kNotFound, kUnreadable, kWrongSize };
  Kind kind = kNone;
  std::string path;          // kUnreadable, kWrongSize: the file
  int error = 0;             // kUnreadable: fopen's errno
  bool longer = false;       // kWrongSize: longer than the most it may be
  std::size_t size = 0;      // kWrongSize: its size when not longer
  std::size_t expected = 0;  // kWrongSize: the size wanted, 0 for either model's
  bool half = false;         // kWrongSize: a half of the 128's ROM
};

// The ROM file at `path`: `size` bytes, or 0 for either model's (16384 or
// 32768, told by the file's size).
bool ReadRomFile(const std::string& path, std::size_t size, std::vector<uint8_t>* rom,
                 RomFault* fault);
// The 128's image from its two halves, ROM 0 first.
bool ReadRomHalves(const RomHalves& halves, std::vector<uint8_t>* rom, RomFault* fault);
// The model's ROM from the first of its usual places that holds it (for
// the 128, both halves); kNotFound when none does.
bool FindRom(machine48::Model model, std::vector<uint8_t>* rom, RomFault* fault);

}  // namespace tapesnap

#endif
