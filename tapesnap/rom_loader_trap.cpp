#include "tapesnap/rom_loader_trap.h"

#include <cstddef>
#include <cstdint>

#include "tapesnap/session.h"

namespace tapesnap {
namespace {

// T-states from the last data edge to SA/LD-RET: the ROM's sampling loop
// sees the edge, then ends the byte and the block.
constexpr uint64_t kAfterLastEdge = 210;

}  // namespace

bool TrapLdBytes(machine48::Machine* machine, machine48::TapeDeck* deck) {
  const machine48::RomBlock block = deck->NextRomBlock(machine->time());
  if (block.bytes == nullptr) return false;
  machine48::Registers r = machine->registers();
  const uint8_t flag = static_cast<uint8_t>(r.af >> 8);
  const bool load = (r.af & 0x01) != 0;
  if (!load || block.length != std::size_t{r.de} + 2 || block.bytes[0] != flag) return false;
  uint8_t parity = 0;
  for (std::size_t i = 0; i < block.length; ++i)
    parity = static_cast<uint8_t>(parity ^ block.bytes[i]);
  if (parity != 0) return false;
  for (uint16_t i = 0; i < r.de; ++i) {
    machine->Poke(static_cast<uint16_t>(r.ix + i), block.bytes[1 + i]);
  }
  r.ix = static_cast<uint16_t>(r.ix + r.de);
  r.de = 0;
  // LD A,H; CP 01 with the checksum's H at 0: A 0, carry set for success.
  r.af = 0x0093;
  // H the checksum (0), L the last byte read; B as LD-8-BITS sets it for a
  // byte's last bit.
  r.hl = block.bytes[block.length - 1];
  const uint64_t last_edge = deck->TakeRomBlock(machine->time());
  // The level once the edge that ends the last pulse has come.
  const bool level = !deck->level();
  // C: the level last seen in bit 5, complemented with every edge from
  // the flag byte's, whose bit 7 the flag test cleared. AF': that C and the
  // flags of the flag test (Z, P/V, load), swapped out for good after it.
  const uint8_t c = level ? 0x7E : 0x01;
  r.bc = static_cast<uint16_t>(0xB000 | c);
  r.af_ = static_cast<uint16_t>(c << 8 | 0x45 | (c & 0x28));
  const uint64_t done = last_edge + kAfterLastEdge;
  if (done > machine->time()) machine->Idle(done - machine->time());
  r.iff1 = 0;
  r.iff2 = 0;
  r.pc = kSaLdRet;  // the RET of LD-BYTES, to the address it pushed first
  machine->SetRegisters(r);
  return true;
}

}  // namespace tapesnap
