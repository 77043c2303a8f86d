// The 48K machine on a ROM of a few instructions: the keyboard rows and the
// EAR bit of port 0xFE, the read-only ROM, the frame interrupt, and the
// ULA's contention table; then instructions poked into RAM: the contention
// of each of their cycles, the floating bus, the interrupt's window.
#include "machine48/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using machine48::kFrameTStates;
using machine48::Machine;

class HighEar : public machine48::EarInput {
 public:
  bool Level(uint64_t) override { return true; }
};

// Reads the half-row of H to ENTER into 0x8000, writes the ROM, then counts
// the interrupts at 0x8001 in IM 1.
std::vector<uint8_t> CountingRom() {
  std::vector<uint8_t> rom(machine48::kRomSize, 0);
  const uint8_t start[] = {
      0xF3,              // DI
      0x31, 0x00, 0x90,  // LD SP,0x9000
      0x01, 0xFE, 0xBF,  // LD BC,0xBFFE: the half-row H J K L ENTER
      0xED, 0x78,        // IN A,(C)
      0x32, 0x00, 0x80,  // LD (0x8000),A
      0x32, 0x00, 0x00,  // LD (0x0000),A: the ROM stays as it is
      0xED, 0x56,        // IM 1
      0xFB,              // EI
      0x76,              // HALT
      0x18, 0xFD,        // JR back to the HALT
  };
  const uint8_t handler[] = {
      0x21, 0x01, 0x80,  // LD HL,0x8001
      0x34,              // INC (HL)
      0xFB,              // EI
      0xC9,              // RET
  };
  std::copy(start, start + sizeof start, rom.begin());
  std::copy(handler, handler + sizeof handler, rom.begin() + 0x38);
  return rom;
}

TEST(Machine, PortKeysEarRomAndInterrupts) {
  struct Row {
    const char* name;
    bool j;
    bool ear;
    uint8_t port;
  };
  const Row rows[] = {
      {"no key, EAR low", false, false, 0xBF},
      {"J held", true, false, 0xB7},
      {"J held, EAR high", true, true, 0xF7},
  };
  const std::vector<uint8_t> rom = CountingRom();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine machine(rom.data());
    HighEar ear;
    if (row.ear) machine.SetEar(&ear);
    if (row.j) machine.Press(machine48::kKeyJ);
    int accepted = 0;
    while (machine.time() < 10 * kFrameTStates + 100) accepted += machine.Step() ? 1 : 0;
    EXPECT_EQ(machine.Peek(0x8000), row.port);
    EXPECT_EQ(machine.Peek(0x0000), 0xF3);
    // One interrupt at the start of each frame after the first, which DI
    // keeps out.
    EXPECT_EQ(accepted, 10);
    EXPECT_EQ(machine.Peek(0x8001), 10);
  }
}

TEST(Machine, ContentionFollowsTheUlaTable) {
  struct Row {
    uint32_t t;
    int delay;
  };
  const Row rows[] = {
      {0, 0},
      {14334, 0},
      {14335, 6},
      {14336, 5},
      {14340, 1},
      {14341, 0},
      {14342, 0},
      {14343, 6},
      {14462, 0},
      {14463, 0},
      {14558, 0},
      {14559, 6},
      {14335 + 191 * 224 + 127, 0},
      {14335 + 191 * 224 + 120, 6},
      {14335 + 192 * 224, 0},
      {kFrameTStates - 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.t);
    EXPECT_EQ(machine48::ContentionDelay(row.t), row.delay);
  }
}

// A ROM of zeros with the bytes of `code` that fall below 0x4000.
std::vector<uint8_t> RomWith(uint16_t pc, std::initializer_list<uint8_t> code) {
  std::vector<uint8_t> rom(machine48::kRomSize, 0);
  uint32_t at = pc;
  for (uint8_t byte : code) {
    if (at < machine48::kRomSize) rom[at] = byte;
    ++at;
  }
  return rom;
}

// The machine with `code` at `pc` (in the ROM or poked into RAM), at
// `start` T-states into the frame.
struct Placed {
  Machine machine;
  Placed(uint16_t pc, std::initializer_list<uint8_t> code, uint32_t start,
         const machine48::Registers& base)
      : machine(RomWith(pc, code).data()) {
    uint16_t at = pc;
    for (uint8_t byte : code) machine.Poke(at++, byte);
    machine48::Registers r = base;
    r.pc = pc;
    machine.SetRegisters(r);
    machine.Idle(start);
  }
};

machine48::Registers Idle() {
  machine48::Registers r{};
  r.sp = 0xF000;
  r.hl = 0x9000;
  r.de = 0x9100;
  r.bc = 0x0001;
  return r;
}

// T-states of one instruction, each worked out by hand from the ULA's delay
// table (6, 5, 4, 3, 2, 1, 0, 0 from 14335) and the instruction's cycles in
// the "Contended memory" table of the World of Spectrum / Sinclair Wiki
// notes. Each row contends an internal cycle (or a port cycle) that a
// machine contending only the memory cycles libz80ex reports would not.
TEST(Machine, EveryCycleOfAnInstructionIsContended) {
  struct Row {
    const char* name;
    uint16_t pc;
    std::initializer_list<uint8_t> code;
    uint32_t start;
    uint16_t hl, de, bc, sp, ix;
    uint8_t i;
    uint64_t tstates;
  };
  const Row rows[] = {
      // pc:4 at 14335 (6)
      {"NOP at 0x4000, fetched at 14335",
       0x4000,
       {0x00},
       14335,
       0x9000,
       0x9100,
       1,
       0xF000,
       0,
       0,
       10},
      // pc:4, hl:3 at 14335 (6), hl:1 at 14344 (5), hl(w):3 at 14350 (0)
      {"INC (HL) of 0x4000 read at 14335",
       0x8000,
       {0x34},
       14331,
       0x4000,
       0x9100,
       1,
       0xF000,
       0,
       0,
       22},
      // pc:4, ir:1 at 14335 (6), ir:1 at 14342 (0)
      {"INC BC with I in 0x40-0x7F", 0x8000, {0x03}, 14331, 0x9000, 0x9100, 1, 0xF000, 0, 0x40, 12},
      {"INC BC with I outside", 0x8000, {0x03}, 14331, 0x9000, 0x9100, 1, 0xF000, 0, 0x3F, 6},
      // pc:4, ir:1 x 7 from 14335: 6, 0, 6, 0, 6, 0, 6
      {"ADD HL,BC with I in 0x40-0x7F",
       0x8000,
       {0x09},
       14331,
       0x9000,
       0x9100,
       1,
       0xF000,
       0,
       0x40,
       35},
      // pc:4 at 14335 (6), pc+1:3 at 14345 (4), pc+1:1 x 5 from 14352: 5, 0, 6, 0, 6
      {"JR taken at 0x6000", 0x6000, {0x18, 0x10}, 14335, 0x9000, 0x9100, 1, 0xF000, 0, 0, 39},
      // the same without the five internal T-states: F is 0, NZ holds
      {"JR Z not taken at 0x6000",
       0x6000,
       {0x28, 0x10},
       14335,
       0x9000,
       0x9100,
       1,
       0xF000,
       0,
       0,
       17},
      // pc:4, pc+1:4, hl:3, de:3 at 14335 (6), de:1 x 2, de:1 x 5 from
      // 14344: 5, 0, 6, 0, 6, 0, 6
      {"LDIR repeating into 0x4000",
       0x8000,
       {0xED, 0xB0},
       14324,
       0x8100,
       0x4000,
       2,
       0xF000,
       0,
       0,
       50},
      // SP 0x7FFF: (SP) contended, (SP+1) not. pc:4, sp:3 at 14335 (6),
      // sp+1:3, sp+1:1, sp+1(w):3, sp(w):3 at 14351 (6), sp(w):1 x 2: 5, 0
      {"EX (SP),HL at SP 0x7FFF", 0x8000, {0xE3}, 14331, 0x9000, 0x9100, 1, 0x7FFF, 0, 0, 36},
      // pc:4 at 14335 (6), pc+1:4 (4), pc+2:3 (4), pc+2:1 x 5 held at the
      // offset's address from 14360: 5, 0, 6, 0, 6; ii+d:3 at 14382 (0)
      {"LD A,(IX+0) at 0x6000",
       0x6000,
       {0xDD, 0x7E, 0x00},
       14335,
       0x9000,
       0x9100,
       1,
       0xF000,
       0x4000,
       0,
       50},
      // The port cycle at 14335. High byte in 0x40-0x7F, bit 0 set:
      // C:1 (6), C:1 (0), C:1 (6), C:1 (0): the longest IN A,(C) there is.
      {"IN A,(C) of 0x7FFF: C:1,C:1,C:1,C:1",
       0x8000,
       {0xED, 0x78},
       14327,
       0x9000,
       0x9100,
       0x7FFF,
       0xF000,
       0,
       0,
       24},
      {"IN A,(C) of 0x7FFF a T-state later",
       0x8000,
       {0xED, 0x78},
       14328,
       0x9000,
       0x9100,
       0x7FFF,
       0xF000,
       0,
       0,
       23},
      // C:1 (6), C:3 (0)
      {"IN A,(C) of 0x40FE: C:1,C:3",
       0x8000,
       {0xED, 0x78},
       14327,
       0x9000,
       0x9100,
       0x40FE,
       0xF000,
       0,
       0,
       18},
      // N:1, C:3 (5)
      {"IN A,(C) of 0xFEFE: N:1,C:3",
       0x8000,
       {0xED, 0x78},
       14327,
       0x9000,
       0x9100,
       0xFEFE,
       0xF000,
       0,
       0,
       17},
      {"IN A,(C) of 0x80FF: N:4",
       0x8000,
       {0xED, 0x78},
       14327,
       0x9000,
       0x9100,
       0x80FF,
       0xF000,
       0,
       0,
       12},
      // OUT (C),A to 0x7FFF, the port cycle at 14336: C:1 (5), C:1 (0), C:1 (6), C:1 (0)
      {"OUT (C),A to 0x7FFF",
       0x8000,
       {0xED, 0x79},
       14328,
       0x9000,
       0x9100,
       0x7FFF,
       0xF000,
       0,
       0,
       23},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    machine48::Registers r = Idle();
    r.hl = row.hl;
    r.de = row.de;
    r.bc = row.bc;
    r.sp = row.sp;
    r.ix = row.ix;
    r.i = row.i;
    Placed placed(row.pc, row.code, row.start, r);
    const uint64_t before = placed.machine.time();
    EXPECT_FALSE(placed.machine.Step());
    EXPECT_EQ(placed.machine.time() - before, row.tstates);
  }
}

// A halted CPU fetches, every 4 T-states, from the address after the HALT:
// contended where that address is, not where the HALT is.
TEST(Machine, HaltedCpuFetchesFromTheAddressAfterTheHalt) {
  struct Row {
    const char* name;
    uint16_t halt_at;
    uint64_t first, waiting;  // T-states of the HALT, then of a fetch while halted at 14335
  };
  const Row rows[] = {
      {"HALT at 0x3FFF", 0x3FFF, 4, 10},
      {"HALT at 0x7FFF", 0x7FFF, 10, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Placed placed(row.halt_at, {0x76}, 14335, Idle());
    uint64_t before = placed.machine.time();
    placed.machine.Step();
    EXPECT_EQ(placed.machine.time() - before, row.first);
    placed.machine.Idle(kFrameTStates - (placed.machine.time() - before));
    before = placed.machine.time();
    placed.machine.Step();
    EXPECT_TRUE(placed.machine.registers().halted);
    EXPECT_EQ(placed.machine.time() - before, row.waiting);
  }
}

// A distinct value, never 0xFF, for each byte of the screen.
uint8_t ScreenByte(uint16_t address) {
  return static_cast<uint8_t>((address * 37u + (address >> 8)) & 0x7F);
}

// A read of a port that no device answers (0x00FF) returns what the ULA is
// fetching at that T-state; IN A,(0xFF) reads 10 T-states into the
// instruction (pc:4, pc+1:3, then N:4 with the data at its third T-state).
TEST(Machine, IdlePortReadsWhatTheUlaFetches) {
  struct Row {
    const char* name;
    uint32_t read_at;
    int address;  // -1: the idle bus, 0xFF
  };
  constexpr uint32_t kLine = 224;
  const Row rows[] = {
      {"top border", 14337, -1},
      {"line 0, column 0 bitmap", 14338, 0x4000},
      {"line 0, column 0 attribute", 14339, 0x5800},
      {"line 0, column 1 bitmap", 14340, 0x4001},
      {"line 0, column 1 attribute", 14341, 0x5801},
      {"between the fetches", 14342, -1},
      {"still between", 14345, -1},
      {"line 0, column 2 bitmap", 14346, 0x4002},
      {"line 1, column 0 bitmap", 14338 + kLine, 0x4100},
      {"line 8, column 0 attribute", 14339 + 8 * kLine, 0x5820},
      {"line 191, column 31 bitmap", 14336 + 191 * kLine + 124, 0x57FF},
      {"line 191, column 31 attribute", 14336 + 191 * kLine + 125, 0x5AFF},
      {"right border", 14336 + 191 * kLine + 130, -1},
      {"bottom border", 14338 + 192 * kLine, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Placed placed(0x8000, {0xDB, 0xFF}, row.read_at - 10, Idle());
    for (uint32_t a = 0x4000; a < 0x5B00; ++a) {
      placed.machine.Poke(static_cast<uint16_t>(a), ScreenByte(static_cast<uint16_t>(a)));
    }
    placed.machine.Step();
    const int expected = row.address < 0 ? 0xFF : ScreenByte(static_cast<uint16_t>(row.address));
    EXPECT_EQ(placed.machine.registers().af >> 8, expected);
  }
}

// The ULA holds /INT for the first 32 T-states of the frame: the interrupt
// comes in at the end of an instruction that ends before 32, not at 32; EI
// keeps it out for one instruction more; a HALT waits for it, the address
// after the HALT pushed.
TEST(Machine, InterruptOnlyWhileTheUlaHoldsTheLine) {
  struct Row {
    const char* name;
    std::initializer_list<uint8_t> code;
    uint8_t iff1;
    uint32_t start;
    const char* steps;  // '-' an instruction, 'I' the interrupt
  };
  const Row rows[] = {
      {"a NOP over the frame's end", {0x00, 0x00}, 1, kFrameTStates - 1, "-I"},
      {"EI at 23: the NOP after it ends at 31", {0xFB, 0x00, 0x00}, 0, 23, "--I"},
      {"EI at 24: the NOP after it ends at 32", {0xFB, 0x00, 0x00, 0x00}, 0, 24, "----"},
      {"interrupts disabled", {0x00, 0x00, 0x00}, 0, kFrameTStates - 1, "---"},
      {"a HALT before the frame's end", {0x76}, 1, kFrameTStates - 8, "--I"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    machine48::Registers r = Idle();
    r.iff1 = r.iff2 = row.iff1;
    r.im = 1;
    Placed placed(0x8000, row.code, row.start, r);
    std::string steps;
    uint16_t pc = 0x8000;
    for (std::size_t n = std::strlen(row.steps); n > 0; --n) {
      pc = placed.machine.pc();
      steps += placed.machine.Step() ? 'I' : '-';
    }
    EXPECT_EQ(steps, row.steps);
    if (steps.back() == 'I') {
      EXPECT_EQ(placed.machine.pc(), 0x0038);
      const uint16_t pushed =
          static_cast<uint16_t>(placed.machine.Peek(0xEFFE) | placed.machine.Peek(0xEFFF) << 8);
      // libz80ex's PC stays on a HALT while it waits
      EXPECT_EQ(pushed, row.code.size() == 1 ? 0x8001 : pc);
    }
  }
}

}  // namespace
