// The tape loaders' edge-sampling loops run at once. A loader waits for the
// next edge of the signal in a short loop: count B up, read port 0xFE,
// compare the EAR bit with the level last seen, jump back while they agree
// (the ROM's LD-SAMPLE, its copies in RAM and the turbo loaders' variants),
// or burn time in DEC A; JR NZ before it samples (LD-DELAY) or in a DJNZ to
// itself (LD-WAIT's second between two tries at a leader); or it waits
// in a HALT with interrupts off, where only R and the time move. While the EAR
// input cannot change, every pass of such a loop is known in advance: the
// registers, the flags, R and the T-states it leaves, each cycle contended
// as the machine contends it (the 48K's or the 128's frame, the memory as
// it is paged). SkipEdgeLoop makes those passes in one go and leaves the
// pass that sees the edge, or that takes an exit, to the CPU.
#ifndef ZX_MACHINE48_EDGE_LOOP_H
#define ZX_MACHINE48_EDGE_LOOP_H

#include <cstdint>

#include "machine48/machine.h"

namespace machine48 {

// When the PC stands at the head of an edge loop (the first of its
// instructions, after the jump back), makes every whole pass of it that
// ends before `until` and that takes no exit, as the CPU would have made
// them: A, F, B, R and the time as they are after those passes, the EAR
// read through `ear` at the T-state of each IN (its owner counts them).
// The EAR is at `level` until `edge`. A pass that reads it there or later
// is made when it reads it once, and goes back to the head or falls out of
// the loop at either level; the passes end with it. A loop that does not
// read the EAR stops short of `edge`. The pass whose jump back is not taken
// is made too, the PC then at the instruction after the loop, where the
// code from there sets MEMPTR before any instruction reads it (libz80ex
// keeps MEMPTR, which no one can set); else, as where the passes' jumps
// back set it, the last pass that MEMPTR depends on is left to the CPU.
// A loop that falls out goes on at once along its exit path while its
// instructions touch only A, F, B and C and neither read nor set MEMPTR,
// and from there into the loop that follows, unless the pass past the edge
// was made. With `ear` null no loop that reads the EAR is run. No pass or
// instruction is made that holds an instruction boundary where the CPU
// would accept the frame interrupt. Returns the passes and instructions
// made; 0 leaves the machine as it was.
uint32_t SkipEdgeLoop(Machine* machine, EarInput* ear, bool level, uint64_t edge,
                      uint64_t until);

// Whether an instruction with opcode `opcode` may head a loop that
// SkipEdgeLoop runs: INC B, DEC B, DEC A, HALT, DJNZ. A test cheaper than
// the call.
inline bool IsEdgeLoopHead(uint8_t opcode) {
  return opcode == 0x04 || opcode == 0x05 || opcode == 0x3D || opcode == 0x76 || opcode == 0x10;
}

}  // namespace machine48

#endif
