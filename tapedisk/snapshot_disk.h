// The disk of a snapshot: its magic set's files as they stand in the
// archive morvane makes of it, and a boot file that runs the set's loader,
// on a newly formatted 80-track double-sided disk.
#ifndef ZX_TAPEDISK_SNAPSHOT_DISK_H
#define ZX_TAPEDISK_SNAPSHOT_DISK_H

#include <cstdint>
#include <string>
#include <vector>

namespace tapedisk {

struct SnapshotDisk {
  bool made = false;
  std::string refusal;  // why not, when not made
  std::vector<uint8_t> image;
};

// The disk of the Z80 snapshot `z80`, its files named after `stem` as
// morvane names those of "stem.scl".
SnapshotDisk MakeSnapshotDisk(const std::vector<uint8_t>& z80, const std::string& stem);

}  // namespace tapedisk

#endif
