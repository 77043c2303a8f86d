/*
 * Drives a libz80ex processor whose memory and port accesses come back into Machine through static
 * callbacks, which add the waits of ULA contention. Step makes one processor step or accepts an
 * interrupt, and only afterwards moves the two clocks: time_ runs on, frame_t_ wraps at the
 * frame's end. Both stand still during a step, so a callback adds z80ex_op_tstate to find its own
 * moment.
 */
#include "machine48/machine.h"

#include <z80ex/z80ex.h>

#include <cstring>

namespace machine48 {
namespace {

constexpr uint32_t kFirstContended = 14335;
constexpr uint32_t kLineTStates = 224;
constexpr uint32_t kScreenLines = 192;
constexpr uint32_t kContendedPerLine = 128;
constexpr uint8_t kDelayPattern[8] = {6, 5, 4, 3, 2, 1, 0, 0};

// The delays of one frame and the start of the next, for a step that runs
// over the frame's end.
struct ContentionTable {
  uint8_t delay[kFrameTStates + 64];
  ContentionTable() {
    std::memset(delay, 0, sizeof delay);
    for (uint32_t t = kFirstContended; t < kFirstContended + kScreenLines * kLineTStates; ++t) {
      const uint32_t in_line = (t - kFirstContended) % kLineTStates;
      // T-state 14335 waits 6, 14340 waits 1, 14341 and 14342 nothing, and 14343 waits 6 again.
      // The last 96 T-states of a line stay at 0.
      if (in_line < kContendedPerLine) delay[t] = kDelayPattern[in_line % 8];
    }
  }
};

const ContentionTable& Table() {
  static const ContentionTable table;
  return table;
}

}  // namespace

int ContentionDelay(uint32_t frame_t) {
  // The entries are single bytes, so sizeof is also their number.
  return frame_t < sizeof Table().delay ? Table().delay[frame_t] : 0;
}

// `rom` must hold kRomSize bytes; they are copied here.
Machine::Machine(const uint8_t* rom) {
  std::memcpy(memory_.data(), rom, kRomSize);
  // The processor keeps `this` for its callbacks, so the object must stay at the same address.
  cpu_ = z80ex_create(ReadMemory, this, WriteMemory, this, ReadPort, this, WritePort, this, ReadBus,
                      this);
  Reset();
}

Machine::~Machine() { z80ex_destroy(cpu_); }

void Machine::Reset() {
  z80ex_reset(cpu_);
  // Clears only what lies above the ROM, which survives a reset.
  std::memset(memory_.data() + kRomSize, 0, memory_.size() - kRomSize);
  keys_.fill(0);
  time_ = 0;
  frame_t_ = 0;
  ula_out_ = 0;
}

uint16_t Machine::pc() const { return z80ex_get_reg(cpu_, regPC); }

bool Machine::InterruptDue() const {
  // With interrupts disabled throughout this window, the frame's interrupt is lost.
  return frame_t_ < kInterruptLength && z80ex_int_possible(cpu_) != 0;
}

bool Machine::Step() {
  int t;
  bool interrupt = false;
  if (InterruptDue()) {
    t = z80ex_int(cpu_);
    // z80ex_int gives 0 when the interrupt is not accepted; an ordinary step then runs instead, so
    // that time still moves on.
    interrupt = t > 0;
    if (!interrupt) t = z80ex_step(cpu_);
  } else {
    t = z80ex_step(cpu_);
  }
  time_ += static_cast<uint64_t>(t);
  frame_t_ += static_cast<uint32_t>(t);
  // The excess is carried over: a step ending 5 T-states past the frame leaves 5, not 0.
  if (frame_t_ >= kFrameTStates) frame_t_ -= kFrameTStates;
  return interrupt;
}

// A port cycle waits as a memory cycle does where the ULA takes part: its
// own ports (bit 0 reset), and any port whose high byte, put on the address
// bus, lies in 0x40-0x7F.
void Machine::ContendPort(uint16_t port) {
  if ((port & 1) == 0 || (port & 0xC000) == 0x4000) Delay();
}

void Machine::Contend(uint16_t address) {
  if ((address & 0xC000) == 0x4000) Delay();
}

void Machine::Delay() {
  uint32_t at = frame_t_ + static_cast<uint32_t>(z80ex_op_tstate(cpu_));
  if (at >= kFrameTStates) at -= kFrameTStates;
  const int delay = Table().delay[at];
  // The waits lengthen the current step and reach both clocks through the T-states it returns.
  if (delay != 0) z80ex_w_states(cpu_, static_cast<unsigned>(delay));
}

uint8_t Machine::ReadMemory(_z80_cpu_context*, uint16_t address, int, void* self) {
  Machine* m = static_cast<Machine*>(self);
  m->Contend(address);
  return m->memory_[address];
}

void Machine::WriteMemory(_z80_cpu_context*, uint16_t address, uint8_t value, void* self) {
  Machine* m = static_cast<Machine*>(self);
  m->Contend(address);
  // Writes into the ROM are dropped.
  if (address >= kRomSize) m->memory_[address] = value;
}

uint8_t Machine::ReadPort(_z80_cpu_context* cpu, uint16_t port, void* self) {
  Machine* m = static_cast<Machine*>(self);
  m->ContendPort(port);
  if ((port & 1) != 0) return 0xFF;  // no device answers: the idle bus
  uint8_t held = 0;
  for (int row = 0; row < 8; ++row) {
    // Each reset bit in the high byte selects a row, and selected rows merge: port 0xFEFE reads
    // row 0 alone, 0x00FE all eight.
    if ((port & (0x100u << row)) == 0) held |= m->keys_[row];
  }
  // A held key reads as 0: no key gives 0xBF, bit 0 held gives 0xBE. Bit 6 is left clear for the
  // ear level.
  uint8_t value = static_cast<uint8_t>(0xA0 | (~held & 0x1F));
  const uint64_t now = m->time_ + static_cast<uint64_t>(z80ex_op_tstate(cpu));
  if (m->ear_ != nullptr && m->ear_->Level(now)) value |= 0x40;
  return value;
}

void Machine::WritePort(_z80_cpu_context*, uint16_t port, uint8_t value, void* self) {
  Machine* m = static_cast<Machine*>(self);
  m->ContendPort(port);
  if ((port & 1) == 0) m->ula_out_ = value;
}

// Nothing drives the data bus during the interrupt acknowledge.
uint8_t Machine::ReadBus(_z80_cpu_context*, void*) { return 0xFF; }

// The 16-bit registers as libz80ex names them and a snapshot holds them.
struct WordRegister {
  Z80_REG_T reg;
  uint16_t Registers::*field;
};
// Both registers() and SetRegisters() walk these tables, so an entry added here is copied in both
// directions.
constexpr WordRegister kWordRegisters[] = {
    {regAF, &Registers::af},   {regBC, &Registers::bc},   {regDE, &Registers::de},
    {regHL, &Registers::hl},   {regAF_, &Registers::af_}, {regBC_, &Registers::bc_},
    {regDE_, &Registers::de_}, {regHL_, &Registers::hl_}, {regIX, &Registers::ix},
    {regIY, &Registers::iy},   {regSP, &Registers::sp},   {regPC, &Registers::pc},
};
struct ByteRegister {
  Z80_REG_T reg;
  uint8_t Registers::*field;
};
constexpr ByteRegister kByteRegisters[] = {
    {regI, &Registers::i},
    {regIM, &Registers::im},
    {regIFF1, &Registers::iff1},
    {regIFF2, &Registers::iff2},
};

Registers Machine::registers() const {
  Registers r{};
  for (const WordRegister& w : kWordRegisters) r.*w.field = z80ex_get_reg(cpu_, w.reg);
  for (const ByteRegister& b : kByteRegisters) {
    r.*b.field = static_cast<uint8_t>(z80ex_get_reg(cpu_, b.reg));
  }
  // z80ex keeps the counted bits and bit 7 (set only by LD R,A) apart.
  r.r = static_cast<uint8_t>((z80ex_get_reg(cpu_, regR) & 0x7F) |
                             (z80ex_get_reg(cpu_, regR7) & 0x80));
  r.halted = z80ex_doing_halt(cpu_) != 0;
  return r;
}

void Machine::SetRegisters(const Registers& r) {
  for (const WordRegister& w : kWordRegisters) z80ex_set_reg(cpu_, w.reg, r.*w.field);
  for (const ByteRegister& b : kByteRegisters) z80ex_set_reg(cpu_, b.reg, r.*b.field);
  z80ex_set_reg(cpu_, regR, r.r);
  // Bit 7 must be set separately, since registers() takes it from here: 0x85 reads back as 0x05 |
  // 0x80.
  z80ex_set_reg(cpu_, regR7, r.r & 0x80);
}

}  // namespace machine48
