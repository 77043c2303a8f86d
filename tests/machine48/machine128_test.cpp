// The 128 on a ROM of NOPs, driven through the CPU: port 0x7FFD's paging and
// its lock as the 128 decodes the port, the AY's registers, and the
// contention, the floating bus and the interrupt at the 128's timing; the
// 48K beside it, which has none of the ports.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "machine48/machine.h"

namespace {

using machine48::kFrameTStates128;
using machine48::Machine;
using machine48::Model;

// ROM 0 and ROM 1 of NOPs, each with a byte of its own at 0x1000.
std::vector<uint8_t> Rom128() {
  std::vector<uint8_t> rom(machine48::kRom128Size, 0);
  rom[0x1000] = 0xA0;
  rom[0x4000 + 0x1000] = 0xA1;
  return rom;
}

// Lets time pass to the next moment `frame_t` T-states into a frame.
void IdleTo(Machine* m, uint32_t frame_t) {
  const uint32_t frame = m->frame_tstates();
  const uint32_t now = static_cast<uint32_t>(m->time() % frame);
  m->Idle((frame_t + frame - now) % frame);
}

// Runs `code` poked at `pc` with `r`'s registers, from `start` T-states
// into a frame, for one instruction; the T-states it took.
uint64_t StepAt(Machine* m, uint16_t pc, std::initializer_list<uint8_t> code,
                machine48::Registers r, uint32_t start) {
  uint16_t at = pc;
  for (uint8_t byte : code) m->Poke(at++, byte);
  r.pc = pc;
  m->SetRegisters(r);
  IdleTo(m, start);
  const uint64_t before = m->time();
  m->Step();
  return m->time() - before;
}

machine48::Registers Idle() {
  machine48::Registers r{};
  r.sp = 0xBF00;
  r.hl = 0x9000;
  r.de = 0x9100;
  return r;
}

// OUT (C),A at 0x8100 (bank 2, never paged out), in the top border.
void Out(Machine* m, uint16_t port, uint8_t value) {
  machine48::Registers r = Idle();
  r.bc = port;
  r.af = static_cast<uint16_t>(value << 8);
  StepAt(m, 0x8100, {0xED, 0x79}, r, 1000);
}

// IN A,(C) at 0x8100: what the port gives.
uint8_t In(Machine* m, uint16_t port, uint32_t start = 1000) {
  machine48::Registers r = Idle();
  r.bc = port;
  StepAt(m, 0x8100, {0xED, 0x78}, r, start);
  return static_cast<uint8_t>(m->registers().af >> 8);
}

TEST(Machine128, PortPagesTheBankAtC000TheRomAndTheScreen) {
  const std::vector<uint8_t> rom = Rom128();
  Machine m(Model::k128, rom.data());
  // A distinct byte at the start of each bank, written at 0xC000.
  for (uint8_t n = 0; n < 8; ++n) {
    Out(&m, 0x7FFD, n);
    m.Poke(0xC000, static_cast<uint8_t>(0x10 + n));
  }
  for (int n = 0; n < 8; ++n) EXPECT_EQ(m.bank(n)[0], 0x10 + n) << "bank " << n;
  EXPECT_EQ(m.Peek(0x4000), 0x15);
  EXPECT_EQ(m.Peek(0x8000), 0x12);  // bank 2
  // Bank 5 at 0xC000 is the same RAM as at 0x4000.
  Out(&m, 0x7FFD, 5);
  m.Poke(0xC001, 0x55);
  EXPECT_EQ(m.Peek(0x4001), 0x55);
  // ROM 0 at power on, ROM 1 with bit 4; neither written.
  EXPECT_EQ(m.Peek(0x1000), 0xA0);
  EXPECT_FALSE(m.basic_rom_paged());
  Out(&m, 0x7FFD, 0x10);
  EXPECT_EQ(m.Peek(0x1000), 0xA1);
  EXPECT_TRUE(m.basic_rom_paged());
  m.Poke(0x1000, 0x00);
  EXPECT_EQ(m.Peek(0x1000), 0xA1);
  EXPECT_EQ(m.port_7ffd(), 0x10);
}

// The 128 decodes 0x7FFD by A15 and A1 reset only; the 48K, which has no
// such port, notes a write the 128 would take for it.
TEST(Machine128, PagingPortDecodedByA15AndA1) {
  struct Row {
    const char* name;
    uint16_t port;
    bool pages;
  };
  const Row rows[] = {
      {"0x7FFD", 0x7FFD, true},
      {"0x3FFD (A14 reset too)", 0x3FFD, true},
      {"0x7FFC (the ULA's as well)", 0x7FFC, true},
      {"0x0001", 0x0001, true},
      {"0x7FFF (A1 set)", 0x7FFF, false},
      {"0xFFFD (A15 set: the AY)", 0xFFFD, false},
      {"0xBFFD (A15 set)", 0xBFFD, false},
  };
  const std::vector<uint8_t> rom = Rom128();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m(Model::k128, rom.data());
    Out(&m, row.port, 0x03);
    EXPECT_EQ(m.port_7ffd(), row.pages ? 0x03 : 0x00);
    m.Poke(0xC000, 0x77);
    EXPECT_EQ(m.bank(row.pages ? 3 : 0)[0], 0x77);
    EXPECT_FALSE(m.paging_written());
    const std::vector<uint8_t> rom48(machine48::kRomSize, 0);
    Machine m48(rom48.data());
    Out(&m48, 0xFE, 0x07);
    EXPECT_FALSE(m48.paging_written());
    Out(&m48, row.port, 0x03);
    EXPECT_EQ(m48.paging_written(), row.pages);
    m48.Reset();
    EXPECT_FALSE(m48.paging_written());
  }
}

TEST(Machine128, LockKeepsThePagingUntilReset) {
  const std::vector<uint8_t> rom = Rom128();
  Machine m(Model::k128, rom.data());
  Out(&m, 0x7FFD, 0x20 | 0x10 | 0x03);  // locked with ROM 1 and bank 3
  Out(&m, 0x7FFD, 0x04);
  EXPECT_EQ(m.port_7ffd(), 0x33);
  m.Poke(0xC000, 0x33);
  EXPECT_EQ(m.bank(3)[0], 0x33);
  EXPECT_EQ(m.Peek(0x1000), 0xA1);
  m.Reset();
  EXPECT_EQ(m.port_7ffd(), 0x00);
  EXPECT_EQ(m.bank(3)[0], 0x00);
  Out(&m, 0x7FFD, 0x04);
  EXPECT_EQ(m.port_7ffd(), 0x04);
}

// Each register keeps the bits the AY has (R1 4, R6 5, R8 5 ...); the
// register select stays; 0xFFFD reads the register selected.
TEST(Machine128, AyRegistersKeptAndReadBack) {
  const std::vector<uint8_t> rom = Rom128();
  Machine m(Model::k128, rom.data());
  const uint8_t kept[16] = {0xF0, 0x01, 0xF2, 0x03, 0xF4, 0x05, 0x16, 0xF7,
                            0x18, 0x19, 0x1A, 0xFB, 0xFC, 0x0D, 0xFE, 0xFF};
  for (uint8_t k = 0; k < 16; ++k) {
    Out(&m, 0xFFFD, k);
    Out(&m, 0xBFFD, static_cast<uint8_t>(0xF0 + k));  // all the high bits set
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m.ay_registers()[k], kept[k]) << "R" << k;
  EXPECT_EQ(m.ay_selected(), 15);
  Out(&m, 0xFFFD, 6);
  EXPECT_EQ(In(&m, 0xFFFD), 0x16);
  EXPECT_EQ(m.ay_selected(), 6);
  // 0xBFFD's read is no device's: the idle bus in the border.
  EXPECT_EQ(In(&m, 0xBFFD), 0xFF);
}

// The same ports on the 48K: no paging, no AY.
TEST(Machine128, The48KHasNeitherPort) {
  std::vector<uint8_t> rom(machine48::kRomSize, 0);
  Machine m(rom.data());
  EXPECT_EQ(m.model(), Model::k48);
  EXPECT_EQ(m.frame_tstates(), machine48::kFrameTStates);
  Out(&m, 0x7FFD, 0x17);
  Out(&m, 0xFFFD, 7);
  Out(&m, 0xBFFD, 0x3F);
  EXPECT_EQ(m.port_7ffd(), 0);
  EXPECT_EQ(m.ay_registers()[7], 0);
  EXPECT_TRUE(m.basic_rom_paged());
  m.Poke(0xC000, 0x99);
  EXPECT_EQ(m.bank(0)[0], 0x99);
  EXPECT_EQ(In(&m, 0xFFFD), 0xFF);
}

TEST(Machine128, ContentionTableAtThe128Timing) {
  constexpr uint32_t kFirst = 14361;
  constexpr uint32_t kLine = 228;
  const std::pair<uint32_t, int> rows[] = {
      {14335, 0},
      {kFirst - 1, 0},
      {kFirst, 6},
      {kFirst + 5, 1},
      {kFirst + 6, 0},
      {kFirst + 8, 6},
      {kFirst + 127, 0},
      {kFirst + 128, 0},
      {kFirst + kLine - 1, 0},
      {kFirst + kLine, 6},
      {kFirst + 191 * kLine, 6},
      {kFirst + 192 * kLine, 0},
      {kFrameTStates128 - 1, 0},
  };
  for (const auto& [t, delay] : rows) {
    EXPECT_EQ(machine48::ContentionDelay(t, Model::k128), delay) << t;
  }
}

// Worked by hand from the delays (6, 5, 4, 3, 2, 1, 0, 0 from 14361) and the
// cycles of the World of Spectrum "Contended memory" notes: the banks paged
// at 0xC000 contend as their number says, the IR and port cycles as the
// page their high byte names.
TEST(Machine128, OddBanksContendedThroughTheCpusSteps) {
  struct Row {
    const char* name;
    uint8_t page;  // port 0x7FFD
    uint16_t pc;
    std::initializer_list<uint8_t> code;
    uint32_t start;
    uint16_t bc;
    uint8_t i;
    uint64_t tstates;
  };
  const Row rows[] = {
      // pc:4 at 14361 (6)
      {"NOP in bank 1 at 0xC000 fetched at 14361", 1, 0xC000, {0x00}, 14361, 0, 0, 10},
      {"NOP in bank 7", 7, 0xC000, {0x00}, 14361, 0, 0, 10},
      {"NOP in bank 0", 0, 0xC000, {0x00}, 14361, 0, 0, 4},
      {"NOP in bank 4", 4, 0xC000, {0x00}, 14361, 0, 0, 4},
      {"NOP at 0x4000 (bank 5) at 14361", 0, 0x4000, {0x00}, 14361, 0, 0, 10},
      {"NOP at 0x4000 at 14335, the 48K's first", 0, 0x4000, {0x00}, 14335, 0, 0, 4},
      {"NOP at 0x4000, line 1", 0, 0x4000, {0x00}, 14361 + 228, 0, 0, 10},
      {"NOP at 0x4000, line 0 at 14361 + 224", 0, 0x4000, {0x00}, 14361 + 224, 0, 0, 4},
      // pc:4, ir:1 at 14361 (6), ir:1 at 14368 (0)
      {"INC BC with I at 0xC0, bank 3 paged", 3, 0x8000, {0x03}, 14357, 0, 0xC0, 12},
      {"INC BC with I at 0xC0, bank 2 paged", 2, 0x8000, {0x03}, 14357, 0, 0xC0, 6},
      // pc:4, pc+1:4, then the port cycle from 14361: C:1 (6), C:1 (0),
      // C:1 (6), C:1 (0)
      {"OUT (C),A to 0x7FFD", 0, 0x8000, {0xED, 0x79}, 14353, 0x7FFD, 0, 24},
      {"OUT (C),A to 0xFFFD, bank 1 paged", 1, 0x8000, {0xED, 0x79}, 14353, 0xFFFD, 0, 24},
      // N:4
      {"OUT (C),A to 0xFFFD, bank 0 paged", 0, 0x8000, {0xED, 0x79}, 14353, 0xFFFD, 0, 12},
  };
  const std::vector<uint8_t> rom = Rom128();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m(Model::k128, rom.data());
    Out(&m, 0x7FFD, row.page);
    machine48::Registers r = Idle();
    r.bc = row.bc;
    r.i = row.i;
    r.af = static_cast<uint16_t>(row.page << 8);  // the OUT to 0x7FFD leaves the paging
    EXPECT_EQ(StepAt(&m, row.pc, row.code, r, row.start), row.tstates);
  }
}

// IN A,(C) reads 11 T-states into the instruction (pc:4, pc+1:4, then N:4
// with the data at its third T-state): the ULA's fetches at
// the 128's timing, from the screen that port 0x7FFD shows.
TEST(Machine128, IdlePortReadsTheScreenShownAtThe128Timing) {
  struct Row {
    const char* name;
    uint8_t page;
    uint32_t read_at;
    int offset;  // into the screen bank; -1: the idle bus
  };
  constexpr uint32_t kLine = 228;
  const Row rows[] = {
      {"top border", 0, 14363, -1},
      {"line 0, column 0 bitmap", 0, 14364, 0x0000},
      {"line 0, column 0 attribute", 0, 14365, 0x1800},
      {"line 0, column 1 bitmap", 0, 14366, 0x0001},
      {"between the fetches", 0, 14368, -1},
      {"line 1, column 0 bitmap", 0, 14364 + kLine, 0x0100},
      {"line 191, column 31 attribute", 0, 14362 + 191 * kLine + 125, 0x1AFF},
      {"bottom border", 0, 14364 + 192 * kLine, -1},
      {"bank 7's screen, column 0 bitmap", 0x08, 14364, 0x0000},
      {"bank 7's screen, line 8 attribute", 0x08, 14365 + 8 * kLine, 0x1820},
  };
  const std::vector<uint8_t> rom = Rom128();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m(Model::k128, rom.data());
    // Bank 5's screen bytes 0x00-0x7F, bank 7's 0x80-0xFE: never 0xFF.
    for (uint8_t bank : {5, 7}) {
      Out(&m, 0x7FFD, bank);
      for (uint16_t a = 0; a < 0x1B00; ++a) {
        m.Poke(static_cast<uint16_t>(0xC000 + a),
               static_cast<uint8_t>((a * 37u + (a >> 8)) % 0x7F + (bank == 7 ? 0x80 : 0)));
      }
    }
    Out(&m, 0x7FFD, row.page);
    const int screen = (row.page & 0x08) != 0 ? 7 : 5;
    const int expected = row.offset < 0 ? 0xFF : m.bank(screen)[row.offset];
    EXPECT_EQ(In(&m, 0x00FF, row.read_at - 11), expected);
  }
}

// The ULA holds /INT for 36 T-states of a frame of 70908.
TEST(Machine128, InterruptWindowAndFrameAtThe128Timing) {
  struct Row {
    const char* name;
    std::initializer_list<uint8_t> code;
    uint8_t iff1;
    uint32_t start;
    const char* steps;  // '-' an instruction, 'I' the interrupt
  };
  const Row rows[] = {
      {"a NOP over the frame's end", {0x00, 0x00}, 1, kFrameTStates128 - 1, "-I"},
      {"a NOP at 69887, before the 128's end", {0x00, 0x00, 0x00}, 1, 69884, "---"},
      {"EI at 27: the NOP after it ends at 35", {0xFB, 0x00, 0x00}, 0, 27, "--I"},
      {"EI at 28: the NOP after it ends at 36", {0xFB, 0x00, 0x00, 0x00}, 0, 28, "----"},
  };
  const std::vector<uint8_t> rom = Rom128();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m(Model::k128, rom.data());
    machine48::Registers r = Idle();
    r.iff1 = r.iff2 = row.iff1;
    r.im = 1;
    uint16_t at = 0x8000;
    for (uint8_t byte : row.code) m.Poke(at++, byte);
    r.pc = 0x8000;
    m.SetRegisters(r);
    IdleTo(&m, row.start);
    std::string steps;
    for (std::size_t n = std::string(row.steps).size(); n > 0; --n) {
      steps += m.Step() ? 'I' : '-';
    }
    EXPECT_EQ(steps, row.steps);
  }
}

}  // namespace
