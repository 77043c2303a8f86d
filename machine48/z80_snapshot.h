// A 48K or 128 machine as a Z80 snapshot (version 3), written by libspectrum.
#ifndef ZX_MACHINE48_Z80_SNAPSHOT_H
#define ZX_MACHINE48_Z80_SNAPSHOT_H

#include <array>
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

struct Snapshot128 {
  Registers registers{};
  const uint8_t* banks = nullptr;  // banks 0-7, kBanks * kBankSize bytes
  uint8_t border = 0;              // 0-7
  uint32_t frame_tstates = 0;      // T-states since the last interrupt
  uint8_t port_7ffd = 0;
  std::array<uint8_t, kAyRegisters> ay{};
  uint8_t ay_selected = 0;
};

// The snapshot's bytes in `out`; false with the reason in `error`. The 128's
// has the hardware mode of the 128, its eight banks, port 0x7FFD, and the
// AY's registers and the one selected.
bool WriteZ80(const Snapshot48& snapshot, std::vector<uint8_t>* out, std::string* error);
bool WriteZ80(const Snapshot128& snapshot, std::vector<uint8_t>* out, std::string* error);

}  // namespace machine48

#endif
