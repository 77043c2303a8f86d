// The disk of a snapshot: its magic set's files as they stand in the
// archive morvane makes of it, and a boot file that runs the set's loader,
// on a newly formatted 80-track double-sided disk.
#ifndef ZX_TAPEDISK_SNAPSHOT_DISK_H
#define ZX_TAPEDISK_SNAPSHOT_DISK_H

#include <cstdint>
#include <string>
#include <vector>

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

// The text a magic set is named after, from a tape's stem: up to its first
// '.', as morvane takes it, with each blank and each byte that cannot stand
// between a command's quotes made '_', and "noname" for none. The set's loader quotes the main
// file's name up to its first blank: "Rana Rama" would give a loader of
// "Rana" and a file "Rana Ram".
std::string MagicBase(const std::string& stem);

// The files of the Z80 snapshot `z80`'s magic set, named after
// MagicBase(`stem`) as morvane names those of "base.scl".
MagicFiles MakeMagicFiles(const std::vector<uint8_t>& z80, const std::string& stem);

struct SnapshotDisk {
  bool made = false;
  std::string refusal;  // why not, when not made
  std::vector<uint8_t> image;
};

// The disk of the Z80 snapshot `z80`, its files named after
// MagicBase(`stem`) as morvane names those of "base.scl".
SnapshotDisk MakeSnapshotDisk(const std::vector<uint8_t>& z80, const std::string& stem);

}  // namespace tapedisk

#endif
