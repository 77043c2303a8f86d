// The disk of a snapshot: its magic set's files as they stand in the
// archive morvane makes of it, and a boot file that runs the set's loader,
// on a newly formatted 80-track double-sided disk.
#ifndef ZX_TAPEDISK_SNAPSHOT_DISK_H
#define ZX_TAPEDISK_SNAPSHOT_DISK_H

#include <cstdint>
#include <string>
#include <vector>

#include "basic/program.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"

namespace tapedisk {

// A magic set's files, in the archive's order, and its loader.
struct MagicFiles {
  bool made = false;
  std::string refusal;  // why not, when not made
  std::vector<trdos::DiskFile> files;
  int loader = -1;  // the BASIC loader among them
};

// The files of the Z80 snapshot `z80`'s magic set, named after `base` as
// morvane names those of "base.scl".
MagicFiles MakeMagicFiles(const std::vector<uint8_t>& z80, const std::string& base);

struct SnapshotDisk {
  bool made = false;
  std::string refusal;  // why not, when not made
  std::vector<uint8_t> image;
};

// The disk of the Z80 snapshot `z80`, its files named after `stem` as
// morvane names those of "stem.scl".
SnapshotDisk MakeSnapshotDisk(const std::vector<uint8_t>& z80, const std::string& stem);

// The boot file of `program`, which TR-DOS runs from its line 10
// (trdos::kBootLine).
trdos::DiskFile BootFile(const basic::Program& program);

}  // namespace tapedisk

#endif
