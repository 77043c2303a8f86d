// Edge loops run at once against the same loops run by the CPU: loaders'
// sampling loops of each kind, poked into RAM below and above 0x8000, with
// I in and out of contended memory, started at frame positions where the
// screen's contention begins, bites, and ends, called again and again over
// a signal of pulses, then a HALT; each run must leave the registers, R,
// the flags, the time and every EAR read's T-state as the CPU leaves them.
#include "machine48/edge_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine48/machine.h"

namespace {

using machine48::Machine;
using machine48::Registers;

// A signal of pulses from `first` on, their lengths taken in turn; it also
// keeps the time of every read.
class PulseEar : public machine48::EarInput {
 public:
  PulseEar(uint64_t first, std::initializer_list<uint32_t> pulses, uint64_t end) {
    uint64_t t = first;
    for (std::size_t k = 0; t < end; ++k) {
      edges_.push_back(t);
      t += pulses.begin()[k % pulses.size()];
    }
  }
  bool Level(uint64_t time) override {
    reads.push_back(time);
    return LevelAt(time);
  }
  // The level after every edge up to `time`; the first edge after it.
  bool LevelAt(uint64_t time) const {
    return (std::upper_bound(edges_.begin(), edges_.end(), time) - edges_.begin()) % 2 != 0;
  }
  uint64_t NextEdge(uint64_t time) const {
    const auto next = std::upper_bound(edges_.begin(), edges_.end(), time);
    return next == edges_.end() ? UINT64_MAX : *next;
  }
  std::vector<uint64_t> reads;

 private:
  std::vector<uint64_t> edges_;
};

using Code = std::vector<uint8_t>;

uint8_t Lo(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
uint8_t Hi(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// The edge routines, each assembled to run at `at`: a delay, the sampling
// loop, then C complemented (the level seen) and a return with carry set.
// The sampling loop's exits return with carry reset.
Code RomEdge(uint16_t) {
  return {
      0x3E, 0x16,        // LD A,0x16
      0x3D,              // DEC A
      0x20, 0xFD,        // JR NZ back to the DEC A
      0xA7,              // AND A
      0x04,              // INC B: the sampling loop's head
      0xC8,              // RET Z
      0x3E, 0x7F,        // LD A,0x7F
      0xDB, 0xFE,        // IN A,(0xFE)
      0x1F,              // RRA
      0xD0,              // RET NC: SPACE
      0xA9,              // XOR C
      0xE6, 0x20,        // AND 0x20
      0x28, 0xF3,        // JR Z back to the INC B
      0x79, 0x2F, 0x4F,  // LD A,C; CPL; LD C,A
      0x37, 0xC9,        // SCF; RET
  };
}

// The delay a DJNZ to itself, B kept on the stack.
Code DjnzEdge(uint16_t) {
  return {
      0xC5,              // PUSH BC
      0x06, 0x30,        // LD B,0x30
      0x10, 0xFE,        // DJNZ to itself
      0xC1,              // POP BC
      0xA7,              // AND A
      0x04,              // INC B: the sampling loop's head
      0xC8,              // RET Z
      0x3E, 0x7F,        // LD A,0x7F
      0xDB, 0xFE,        // IN A,(0xFE)
      0x1F,              // RRA
      0xD0,              // RET NC: SPACE
      0xA9,              // XOR C
      0xE6, 0x20,        // AND 0x20
      0x28, 0xF3,        // JR Z back to the INC B
      0x79, 0x2F, 0x4F,  // LD A,C; CPL; LD C,A
      0x37, 0xC9,        // SCF; RET
  };
}

// MEMPTR read after the delay: LD A,(nn) sets it far from the loop, the
// delay's jump back sets it to the loop, and BIT 0,(HL) puts its high byte's
// bits 3 and 5 in F, kept in E.
Code MemptrEdge(uint16_t) {
  return {
      0x3A, 0x00, 0x58,  // LD A,(0x5800)
      0x3E, 0x16,        // LD A,0x16
      0x3D,              // DEC A
      0x20, 0xFD,        // JR NZ back to the DEC A
      0xCB, 0x46,        // BIT 0,(HL)
      0xF5,              // PUSH AF
      0xD1,              // POP DE
      0xA7,              // AND A
      0x04,              // INC B: the sampling loop's head
      0xC8,              // RET Z
      0x3E, 0x7F,        // LD A,0x7F
      0xDB, 0xFE,        // IN A,(0xFE)
      0x1F,              // RRA
      0xD0,              // RET NC: SPACE
      0xA9,              // XOR C
      0xE6, 0x20,        // AND 0x20
      0x28, 0xF3,        // JR Z back to the INC B
      0x79, 0x2F, 0x4F,  // LD A,C; CPL; LD C,A
      0x37, 0xC9,        // SCF; RET
  };
}

// No RET NC; the delay a JP NZ.
Code NoKeyEdge(uint16_t at) {
  const uint16_t dec = static_cast<uint16_t>(at + 2);
  return {
      0x3E, 0x0C,                          // LD A,0x0C
      0x3D,                                // DEC A
      0xC2, Lo(dec), Hi(dec),              // JP NZ,dec
      0x04,                                // INC B
      0xC8,                                // RET Z
      0x3E, 0x7F,                          // LD A,0x7F
      0xDB, 0xFE,                          // IN A,(0xFE)
      0x1F,                                // RRA
      0xA9,                                // XOR C
      0xE6, 0x20,                          // AND 0x20
      0x28, 0xF4,                          // JR Z back to the INC B
      0x79, 0x2F,    0x4F,    0x37, 0xC9,  // LD A,C ... RET
  };
}

// Bit 6 tested, OR A and RET C, a NOP, the high byte of the port 0.
Code Bit6Edge(uint16_t) {
  return {
      0x04,        // INC B
      0xC8,        // RET Z
      0x3E, 0x00,  // LD A,0
      0xDB, 0xFE,  // IN A,(0xFE)
      0xB7,        // OR A
      0xD8,        // RET C
      0xA9,        // XOR C
      0xE6, 0x40,  // AND 0x40
      0x00,        // NOP
      0x28, 0xF3,  // JR Z back to the INC B
      0x79, 0x2F, 0x4F, 0x37, 0xC9,
  };
}

// B counted down, a forward exit, a read of the attributes, SUB, OR, XOR,
// RLA and RR A, a JP Z back.
Code MixedEdge(uint16_t at) {
  return {
      0x05,                              // DEC B
      0x28, 0x17,                        // JR Z,out
      0x3A, 0x00,   0x58,                // LD A,(0x5800)
      0xD6, 0x10,                        // SUB 0x10
      0xF6, 0x80,                        // OR 0x80
      0x3E, 0x7F,                        // LD A,0x7F
      0xDB, 0xFE,                        // IN A,(0xFE)
      0x17,                              // RLA
      0xCB, 0x1F,                        // RR A
      0xA9,                              // XOR C
      0xEE, 0x00,                        // XOR 0
      0xE6, 0x20,                        // AND 0x20
      0xCA, Lo(at), Hi(at),              // JP Z,at
      0x79, 0x2F,   0x4F,   0x37, 0xC9,  // LD A,C ... RET
      0xB7, 0xC9,                        // out: OR A; RET
  };
}

// The program at `at`: B set, the edge routine at at + 0x20 called while it
// finds edges, then a HALT (interrupts off) or a loop of HALTs (on).
Code Driver(uint16_t at, uint8_t b, bool interrupts) {
  const uint16_t edge = static_cast<uint16_t>(at + 0x20);
  const uint8_t ei_or_di = interrupts ? 0xFB : 0xF3;
  return {
      ei_or_di,                      // EI or DI
      0x06,     b,                   // LD B,b
      0xCD,     Lo(edge), Hi(edge),  // CALL edge
      0x38,     0xF9,                // JR C back to LD B
      0x76,                          // HALT
      0x18,     0xFD,                // JR back to the HALT
  };
}

struct Case {
  const char* name;
  Code (*edge)(uint16_t);
  uint16_t at;
  uint8_t i;
  uint8_t b;
  bool interrupts;
  bool space;
};

struct Outcome {
  Registers registers{};
  uint64_t time = 0;
  std::vector<uint64_t> reads;
  uint32_t passes = 0;  // made at once
};

std::string Describe(const Registers& r) {
  char text[200];
  std::snprintf(text, sizeof text,
                "AF=%04X BC=%04X DE=%04X HL=%04X SP=%04X PC=%04X IX=%04X IY=%04X I=%02X R=%02X "
                "IFF=%d%d IM=%d halted=%d",
                r.af, r.bc, r.de, r.hl, r.sp, r.pc, r.ix, r.iy, r.i, r.r, r.iff1, r.iff2, r.im,
                r.halted ? 1 : 0);
  return text;
}

constexpr uint64_t kRunLength = 3 * machine48::kFrameTStates;

// The machine a case runs on: a 48K, or a 128 with `page` written to port
// 0x7FFD before the code is put in (the bank at 0xC000, the screen).
struct Board {
  machine48::Model model;
  uint8_t page;
};
constexpr Board k48{machine48::Model::k48, 0};

Outcome RunFor(const Case& c, uint32_t start, uint64_t first_edge, bool skip,
               const Board& board = k48) {
  // A ROM of NOPs with EI; RET at 0x0038 for the frame interrupt (the 128's
  // ROM 0, paged in at power on, the same).
  const bool is128 = board.model == machine48::Model::k128;
  std::vector<uint8_t> rom(is128 ? machine48::kRom128Size : machine48::kRomSize, 0);
  rom[0x38] = 0xFB;
  rom[0x39] = 0xC9;
  Machine machine(board.model, rom.data());
  if (is128) {
    // LD BC,0x7FFD; LD A,page; OUT (C),A, run from bank 2.
    const Code paging = {0x01, 0xFD, 0x7F, 0x3E, board.page, 0xED, 0x79};
    for (std::size_t k = 0; k < paging.size(); ++k)
      machine.Poke(static_cast<uint16_t>(0x8000 + k), paging[k]);
    Registers p = machine.registers();
    p.pc = 0x8000;
    machine.SetRegisters(p);
    for (int k = 0; k < 3; ++k) machine.Step();
  }
  const uint64_t end = machine.time() + start + kRunLength;
  PulseEar ear(first_edge, {855, 855, 1710, 667, 735, 2168, 1710, 855, 3000}, end + 10000);
  machine.SetEar(&ear);
  if (c.space) machine.Press(machine48::Key{7, 0});
  const Code driver = Driver(c.at, c.b, c.interrupts);
  const Code edge = c.edge(static_cast<uint16_t>(c.at + 0x20));
  for (std::size_t k = 0; k < driver.size(); ++k)
    machine.Poke(static_cast<uint16_t>(c.at + k), driver[k]);
  for (std::size_t k = 0; k < edge.size(); ++k) {
    machine.Poke(static_cast<uint16_t>(c.at + 0x20 + k), edge[k]);
  }
  for (uint16_t a = 0x5800; a < 0x5B00; ++a) machine.Poke(a, static_cast<uint8_t>(a * 7 + 3));
  Registers r = machine.registers();
  r.pc = c.at;
  r.sp = 0xFF00;
  r.af = 0x1234;
  r.bc = 0x5621;  // C: the level last seen, bit 5 and bit 6 clear, as low
  r.de = 0x9ABC;
  r.hl = 0xDEF0;
  r.i = c.i;
  r.r = 0x85;
  r.im = 1;
  machine.SetRegisters(r);
  machine.Idle(start);
  Outcome out;
  while (machine.time() < end) {
    if (skip && machine48::IsEdgeLoopHead(machine.Peek(machine.pc()))) {
      const uint64_t now = machine.time();
      const uint32_t passes =
          machine48::SkipEdgeLoop(&machine, &ear, ear.LevelAt(now), ear.NextEdge(now), end);
      out.passes += passes;
      if (passes != 0) continue;
    }
    machine.Step();
  }
  out.registers = machine.registers();
  out.time = machine.time();
  out.reads = ear.reads;
  return out;
}

TEST(EdgeLoop, PassesRunAtOnceLeaveTheMachineAsTheCpuDoes) {
  const Case cases[] = {
      {"ROM's loop above 0x8000", RomEdge, 0x8000, 0x3F, 0xB0, false, false},
      {"ROM's loop in contended memory", RomEdge, 0x6000, 0x3F, 0xB0, false, false},
      {"ROM's loop, I contended", RomEdge, 0x9000, 0x7E, 0xB0, false, false},
      {"ROM's loop, B near its wrap", RomEdge, 0x6100, 0x3F, 0xF0, false, false},
      {"ROM's loop, SPACE held", RomEdge, 0x8000, 0x3F, 0xB0, false, true},
      {"ROM's loop, interrupts on", RomEdge, 0x7000, 0x3F, 0x00, true, false},
      {"no RET NC, JP delay", NoKeyEdge, 0x6200, 0x3F, 0xB0, false, false},
      {"no RET NC, JP delay, high", NoKeyEdge, 0xC000, 0x40, 0xB0, false, false},
      {"bit 6, RET C", Bit6Edge, 0x5F00, 0x3F, 0x90, false, false},
      {"bit 6, RET C, interrupts on", Bit6Edge, 0x8800, 0x3F, 0x00, true, false},
      {"B down, JP back", MixedEdge, 0x6300, 0x3F, 0x40, false, false},
      {"B down, JP back, high", MixedEdge, 0xE000, 0x6A, 0x10, false, false},
      {"DJNZ delay", DjnzEdge, 0x8400, 0x3F, 0xB0, false, false},
      {"MEMPTR read after the delay", MemptrEdge, 0x9000, 0x3F, 0xB0, false, false},
      {"DJNZ delay in contended memory", DjnzEdge, 0x6400, 0x3F, 0xB0, false, false},
      {"DJNZ delay, I contended, interrupts on", DjnzEdge, 0x9400, 0x7E, 0x00, true, false},
      // Delays made whole at once up to the frame's end.
      {"ROM's loop above 0x8000, interrupts on", RomEdge, 0x8000, 0x3F, 0x00, true, false},
      {"DJNZ delay, interrupts on", DjnzEdge, 0x9400, 0x3F, 0x00, true, false},
  };
  // Before the screen, contention starting within a pass, on a line, at the
  // screen's last lines, and over the frame's end.
  const uint32_t starts[] = {0, 14200, 14335 + 224 * 60 + 5, 57000, 69700};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t start : starts) {
      SCOPED_TRACE("from frame T-state " + std::to_string(start));
      const uint64_t first_edge = start + 3000 + start % 97;
      const Outcome cpu = RunFor(c, start, first_edge, false);
      const Outcome fast = RunFor(c, start, first_edge, true);
      EXPECT_GT(fast.passes, 0u);
      EXPECT_EQ(Describe(fast.registers), Describe(cpu.registers));
      EXPECT_EQ(fast.time, cpu.time);
      EXPECT_EQ(fast.reads, cpu.reads);
    }
  }
}

// The 128 at its own frame: code in an odd bank at 0xC000 (contended), in
// an even one, in bank 5, I pointing into an odd bank, the interrupt of 36
// T-states, with the screen's contention where the 128 has it.
TEST(EdgeLoop, PassesRunAtOnceOnThe128LeaveTheMachineAsTheCpuDoes) {
  struct Row {
    Case c;
    uint8_t page;  // port 0x7FFD
  };
  const Row rows[] = {
      {{"ROM's loop in bank 1", RomEdge, 0xC000, 0x3F, 0xB0, false, false}, 0x01},
      {{"ROM's loop in bank 4", RomEdge, 0xC100, 0x3F, 0xB0, false, false}, 0x04},
      {{"ROM's loop in bank 5", RomEdge, 0x6000, 0x3F, 0xB0, false, false}, 0x00},
      {{"ROM's loop, I in bank 3", RomEdge, 0x9000, 0xC4, 0xB0, false, false}, 0x03},
      {{"ROM's loop in bank 7, interrupts on", RomEdge, 0xD000, 0x3F, 0x00, true, false}, 0x17},
      {{"B down, JP back, in bank 1", MixedEdge, 0xE000, 0x6A, 0x10, false, false}, 0x01},
      {{"bit 6, RET C, interrupts on, bank 6", Bit6Edge, 0xC800, 0x3F, 0x00, true, false}, 0x06},
      {{"DJNZ delay in bank 3", DjnzEdge, 0xC400, 0x3F, 0xB0, false, false}, 0x03},
  };
  const uint32_t starts[] = {0, 14250, 14361 + 228 * 60 + 5, 57900, 70700};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.c.name);
    const Board board{machine48::Model::k128, row.page};
    for (uint32_t start : starts) {
      SCOPED_TRACE("from frame T-state " + std::to_string(start));
      const uint64_t first_edge = start + 3000 + start % 97;
      const Outcome cpu = RunFor(row.c, start, first_edge, false, board);
      const Outcome fast = RunFor(row.c, start, first_edge, true, board);
      EXPECT_GT(fast.passes, 0u);
      EXPECT_EQ(Describe(fast.registers), Describe(cpu.registers));
      EXPECT_EQ(fast.time, cpu.time);
      EXPECT_EQ(fast.reads, cpu.reads);
    }
  }
}

TEST(EdgeLoop, NoPassIsMadeThatReachesTheEdgeOrLeavesTheLoop) {
  std::vector<uint8_t> rom(machine48::kRomSize, 0);
  Machine machine(rom.data());
  const Code edge = RomEdge(0x8000);
  for (std::size_t k = 0; k < edge.size(); ++k)
    machine.Poke(static_cast<uint16_t>(0x8000 + k), edge[k]);
  Registers r = machine.registers();
  r.pc = 0x8006;  // INC B
  r.bc = 0xF000;
  r.iff1 = r.iff2 = 0;
  machine.SetRegisters(r);
  PulseEar ear(1000000, {1000}, 2000000);
  machine.SetEar(&ear);
  // B from 0xF0: 15 passes, the 16th wraps B and returns. None ends at or
  // past the time given: passes of 59 T-states.
  EXPECT_EQ(machine48::SkipEdgeLoop(&machine, &ear, false, 1000000, 59 * 3), 2u);
  EXPECT_EQ(machine.time(), 59u * 2);
  EXPECT_EQ(machine.registers().bc, 0xF200);
  EXPECT_EQ(machine48::SkipEdgeLoop(&machine, &ear, false, 1000000, 1000000), 13u);
  EXPECT_EQ(machine.registers().bc, 0xFF00);
  EXPECT_EQ(machine.registers().pc, 0x8006);
  EXPECT_EQ(ear.reads.size(), 15u);
  EXPECT_EQ(machine48::SkipEdgeLoop(&machine, &ear, false, 1000000, 1000000), 0u);
  // Code that is no loop is left alone.
  r = machine.registers();
  r.pc = 0x8005;  // AND A
  machine.SetRegisters(r);
  EXPECT_EQ(machine48::SkipEdgeLoop(&machine, &ear, false, 1000000, 1000000), 0u);
}

// The pass that reads past the edge is made where it goes back to the head
// or falls out at either level, and only then: not where an exit after the
// read is taken at one of them.
TEST(EdgeLoop, ThePassThatReadsPastTheEdgeIsMadeWhereBothLevelsStayInTheLoop) {
  std::vector<uint8_t> rom(machine48::kRomSize, 0);
  const Code falls_out = RomEdge(0x8000);
  // IN, then RET NZ at the edge: the exit the pass would take.
  const Code exits = {0x04, 0xC8, 0x3E, 0x7F, 0xDB, 0xFE, 0xA9, 0xE6, 0x40, 0xC0, 0x18, 0xF4};
  struct Row {
    const char* name;
    const Code* code;
    uint16_t head;
    uint32_t passes;  // with the edge 4 passes on
    uint32_t made;    // passes and instructions
    uint16_t pc;
  };
  const Row rows[] = {
      // Then LD A,C; CPL; LD C,A; SCF, up to the RET.
      {"falls out", &falls_out, 0x8006, 5, 9, 0x8017},
      {"RET NZ after the read", &exits, 0x8000, 4, 4, 0x8000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine machine(rom.data());
    for (std::size_t k = 0; k < row.code->size(); ++k)
      machine.Poke(static_cast<uint16_t>(0x8000 + k), (*row.code)[k]);
    Registers r = machine.registers();
    r.pc = row.head;
    r.bc = 0x1000;  // C 0: the level low
    r.iff1 = r.iff2 = 0;
    machine.SetRegisters(r);
    PulseEar ear(59 * 4, {1000}, 2000000);
    machine.SetEar(&ear);
    EXPECT_EQ(machine48::SkipEdgeLoop(&machine, &ear, false, 59 * 4, 1000000), row.made);
    EXPECT_EQ(machine.registers().pc, row.pc);
    EXPECT_EQ(ear.reads.size(), row.passes);
  }
}

}  // namespace

namespace {

// A loop read once and then replaced at the same address by other code is
// read again: a HALT where a loop counted B down leaves B alone.
TEST(EdgeLoop, NewCodeAtALoopsAddressIsReadAgain) {
  std::vector<uint8_t> rom(machine48::kRomSize, 0);
  Machine machine(rom.data());
  machine.Poke(0x8000, 0x05);  // DEC B
  machine.Poke(0x8001, 0x20);  // JR NZ back to the DEC B
  machine.Poke(0x8002, 0xFD);
  Registers r = machine.registers();
  r.pc = 0x8000;
  r.bc = 0x4000;
  r.iff1 = r.iff2 = 0;
  machine.SetRegisters(r);
  EXPECT_GT(machine48::SkipEdgeLoop(&machine, nullptr, false, UINT64_MAX, 100000), 0u);
  machine.Poke(0x8000, 0x76);  // HALT
  r = machine.registers();
  r.pc = 0x8000;
  r.bc = 0x4000;
  machine.SetRegisters(r);
  machine.Step();  // into the HALT
  ASSERT_TRUE(machine.registers().halted);
  const uint64_t start = machine.time();
  const uint32_t passes =
      machine48::SkipEdgeLoop(&machine, nullptr, false, UINT64_MAX, start + 4000);
  EXPECT_EQ(passes, 999u);  // 4 T-states each, short of the time given
  EXPECT_EQ(machine.time(), start + 4 * passes);
  EXPECT_EQ(machine.registers().bc, 0x4000);
  EXPECT_TRUE(machine.registers().halted);
}

}  // namespace
