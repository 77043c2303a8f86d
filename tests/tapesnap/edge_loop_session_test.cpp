// The ROM's edge-sampling loop and its copies in RAM run at once against
// the same tapes played with every pass run by the CPU: the run must end at
// the same stop with the same machine, to the T-state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "builders/loader_tape_builder.h"
#include "builders/tzx_builder.h"
#include "tapesnap/rom.h"
#include "tapesnap/session.h"

namespace {

using tapesnap::Result;

Result Load(const zxtest::TapBytes& tape, const char* name, bool trap, bool accelerate) {
  tapesnap::Options options;
  options.trap = trap;
  options.accelerate = accelerate;
  return tapesnap::LoadTape(snaptest::Rom().data(), tape.data(), tape.size(), name, options);
}

std::string Describe(const machine48::Registers& r) {
  char text[220];
  std::snprintf(text, sizeof text,
                "AF=%04X BC=%04X DE=%04X HL=%04X AF'=%04X BC'=%04X DE'=%04X HL'=%04X IX=%04X "
                "IY=%04X SP=%04X PC=%04X I=%02X R=%02X IM=%d IFF=%d%d halted=%d",
                r.af, r.bc, r.de, r.hl, r.af_, r.bc_, r.de_, r.hl_, r.ix, r.iy, r.sp, r.pc, r.i,
                r.r, r.im, r.iff1, r.iff2, r.halted ? 1 : 0);
  return text;
}

void ExpectAlike(const Result& fast, const Result& cpu) {
  EXPECT_EQ(fast.stop, cpu.stop);
  EXPECT_EQ(Describe(fast.registers), Describe(cpu.registers));
  EXPECT_EQ(fast.tstates, cpu.tstates);
  EXPECT_EQ(fast.frame_tstates, cpu.frame_tstates);
  EXPECT_EQ(fast.border, cpu.border);
  EXPECT_TRUE(fast.ram == cpu.ram);
  EXPECT_EQ(fast.blocks_read, cpu.blocks_read);
  EXPECT_EQ(fast.unread, cpu.unread);
}

TEST(TapesnapEdgeLoops, TapesPlayedAsEdgesEndAsWithoutTheLoopsRunAtOnce) {
  struct Row {
    const char* name;
    bool moved;  // the ROM's loader copied to start + 0x100, else the ROM's own
    uint16_t start;
    uint16_t target;
    uint16_t length;
    bool trap;
    std::size_t stop_after;  // as a TZX with a stop after this many blocks; 0: a TAP
  };
  const Row rows[] = {
      {"every block through the ROM's loop", false, 0x8000, 0x9000, 400, false, 0},
      {"the copy above 0x8000", true, 0x8000, 0xA123, 500, true, 0},
      {"the copy in contended memory", true, 0x6000, 0xC000, 300, true, 0},
      {"the copy in contended memory, a screen's worth", true, 0x6000, 0x4000, 2048, false, 0},
      {"the ROM's loop, the tape stopped after the code", false, 0x8000, 0x9000, 300, false, 4},
  };
  const uint8_t* rom = snaptest::Rom().data();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const zxtest::LoaderTape t =
        zxtest::MachineCodeTape(row.moved ? rom : nullptr, row.start, row.target, row.length, 11);
    const zxtest::TapBytes tape = row.stop_after == 0 ? t.tape
                                                      : zxtest::TzxOfTap(t.tape, row.stop_after);
    const char* name = row.stop_after == 0 ? "t.tap" : "t.tzx";
    const Result fast = Load(tape, name, row.trap, true);
    EXPECT_EQ(fast.stop, tapesnap::Stop::kInterrupt);
    ExpectAlike(fast, Load(tape, name, row.trap, false));
  }
}

// Once the tape has played out the ROM's loader may still spin: for the
// LOAD "" typed to the time given, or for the program until it gives up.
TEST(TapesnapEdgeLoops, LoadersLeftSpinningAfterTheTapeEndAsWithoutTheLoopsRunAtOnce) {
  auto code_tape = [](uint8_t pause) {
    return zxtest::Tape()
        .Add(zxtest::BasicLoaderTape(0x8000))
        .Code("code", zxtest::LoadTwoAndWait(0x9000, 300, pause, 0xA000, 100), 0x8000)
        .Add(zxtest::TapData(zxtest::Payload(300, 6)));
  };
  struct Row {
    const char* name;
    const char* file;
    zxtest::TapBytes tape;
    tapesnap::Stop stop;
  };
  const Row rows[] = {
      {"a block asked for before a tone that leads to nothing", "t.tzx",
       zxtest::TzxTape().StandardBlocks(code_tape(1).bytes()).PureTone(2168, 3223).bytes(),
       tapesnap::Stop::kTapeWait},
      {"the LOAD \"\" typed, on a tape with no program", "t.tap",
       zxtest::Tape().Code("code", zxtest::Payload(20, 3), 0x8000).bytes(),
       tapesnap::Stop::kTimeUp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tapesnap::Options options;
    options.trap = false;
    options.extra_tstates = uint64_t{4} * machine48::kTStatesPerSecond;
    const Result fast = tapesnap::LoadTape(snaptest::Rom().data(), row.tape.data(), row.tape.size(),
                                           row.file, options);
    options.accelerate = false;
    const Result cpu = tapesnap::LoadTape(snaptest::Rom().data(), row.tape.data(), row.tape.size(),
                                          row.file, options);
    EXPECT_EQ(fast.stop, row.stop);
    ExpectAlike(fast, cpu);
  }
}

}  // namespace

// On the 128 the loops run at once at its own timing: the ROM's loader
// loading into a contended bank paged in at 0xC000, and a copy of it in
// bank 5 loading a screen's worth.
TEST(TapesnapEdgeLoops, The128sTapesPlayedAsEdgesEndAsWithoutTheLoopsRunAtOnce) {
  const uint8_t* basic = snaptest::Rom128().data() + machine48::kRomSize;
  const zxtest::LoaderTape moved = zxtest::MachineCodeTape(basic, 0x6000, 0x4000, 2048, 5);
  struct Row {
    const char* name;
    zxtest::TapBytes tape;
  };
  const Row rows[] = {
      {"the ROM's loop into bank 3",
       zxtest::Tape()
           .Add(zxtest::BasicLoaderTape(0x8000))
           .Code("code", zxtest::PageLoadAndWait(0x13, 0xC000, 600), 0x8000)
           .Add(zxtest::TapData(zxtest::Payload(600, 11)))
           .bytes()},
      {"the copy in bank 5", moved.tape},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tapesnap::Options options;
    options.model = machine48::Model::k128;
    options.trap = false;
    options.extra_tstates = uint64_t{4} * machine48::kTStatesPerSecond128;
    const Result fast = tapesnap::LoadTape(snaptest::Rom128().data(), row.tape.data(),
                                           row.tape.size(), "t.tap", options);
    options.accelerate = false;
    const Result cpu = tapesnap::LoadTape(snaptest::Rom128().data(), row.tape.data(),
                                          row.tape.size(), "t.tap", options);
    EXPECT_EQ(fast.stop, tapesnap::Stop::kInterrupt);
    EXPECT_EQ(fast.port_7ffd, cpu.port_7ffd);
    ExpectAlike(fast, cpu);
  }
}

// A program that has LD-BYTES load its block, returns to RAM, and then
// calls the ROM's LD-EDGE-2 for ever with interrupts off is no longer in
// the loader: the run gives it the time given (no tape wait) whether the
// machine is stepped one look at a time or on between looks.
TEST(TapesnapEdgeLoops, LeavingTheLoaderIsSeenWhenTheMachineRunsOnBetweenLooks) {
  const zxtest::Bytes code = {
      0xDD, 0x21, 0x00, 0x90,  // LD IX,0x9000
      0x11, 0x64, 0x00,        // LD DE,100
      0x3E, 0xFF,              // LD A,0xFF
      0x37,                    // SCF
      0xCD, 0x56, 0x05,        // CALL LD-BYTES
      0xF3,                    // DI
      0x06, 0x00,              // LD B,0
      0xCD, 0xE3, 0x05,        // CALL LD-EDGE-2
      0x18, 0xF9,              // JR back to the LD B
  };
  const zxtest::TapBytes tape = zxtest::Tape()
                                    .Add(zxtest::BasicLoaderTape(0x8000))
                                    .Code("code", code, 0x8000)
                                    .Add(zxtest::TapData(zxtest::Payload(100, 7)))
                                    .bytes();
  tapesnap::Options options;
  options.trap = false;
  options.extra_tstates = uint64_t{4} * machine48::kTStatesPerSecond;
  const Result fast =
      tapesnap::LoadTape(snaptest::Rom().data(), tape.data(), tape.size(), "t.tap", options);
  options.accelerate = false;
  const Result cpu =
      tapesnap::LoadTape(snaptest::Rom().data(), tape.data(), tape.size(), "t.tap", options);
  EXPECT_EQ(fast.stop, tapesnap::Stop::kTimeUp);
  EXPECT_EQ(fast.blocks_read, 5);
  ExpectAlike(fast, cpu);
}
