// A 48K machine as a Z80 snapshot (version 3), written by libspectrum.
#ifndef ZX_MACHINE48_Z80_SNAPSHOT_H
#define ZX_MACHINE48_Z80_SNAPSHOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "machine48/machine.h"

namespace machine48 {

struct Snapshot48 {
  Registers registers{};
  const uint8_t* ram = nullptr;  // 0x4000-0xFFFF, zx::kRam48Size bytes
  uint8_t border = 0;            // 0-7
  uint32_t frame_tstates = 0;    // T-states since the last interrupt
};

// The snapshot's bytes in `out`; false with the reason in `error`.
bool WriteZ80(const Snapshot48& snapshot, std::vector<uint8_t>* out, std::string* error);

}  // namespace machine48

#endif
