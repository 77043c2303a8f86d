// The register frame that TR-DOS's magic restore pops: the stack tests and
// the 13 words pushed into the memory image below the snapshot's SP.
#ifndef ZX_MORVANE_MAGIC_FRAME_H
#define ZX_MORVANE_MAGIC_FRAME_H

#include <cstdint>

#include "morvane/memory_image.h"
#include "morvane/z80_header.h"
#include "scl/scl_archive.h"

namespace morvane {

constexpr int kFrameBytes = 2 * scl::kFrameWords;  // 26

enum class StackStatus {
  kOk,
  kInRom,   // SP in 0x0001-0x4000
  kNoRoom,  // the frame would reach below 0x4001
};

// SP = 0 stands for a stack that begins at the top of memory.
StackStatus CheckStack(uint16_t sp);

// The registers of the snapshot as they go onto the stack.
scl::MagicFrame MakeFrame(const Z80Header& h);

enum class PushStatus {
  kOk,
  kHighUnmapped,  // the address of a word's high byte maps to no bank
  kLowUnmapped,   // the address of a word's low byte maps to no bank
};

struct PushResult {
  PushStatus status = PushStatus::kOk;
  uint16_t sp = 0;  // the stack pointer after the pushes
};

// Pushes the 13 words below `sp` through PageOrder entries 0-2 into the very
// bank buffers that are written; stops at the first byte that maps nowhere.
PushResult PushFrame(const MemoryImage& image, uint16_t sp, const scl::MagicFrame& frame);

}  // namespace morvane

#endif
