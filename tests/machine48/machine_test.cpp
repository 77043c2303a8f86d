// The 48K machine on a ROM of a few instructions: the keyboard rows and the
// EAR bit of port 0xFE, the read-only ROM, the frame interrupt, and the
// ULA's contention table.
#include "machine48/machine.h"

#include <gtest/gtest.h>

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

}  // namespace
