// The core over tapes built here: machine code loaded each way, the stops,
// and the ROM's loader taken at once against its edges played.
#include "tapesnap/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/reports.h"
#include "builders/loader_tape_builder.h"
#include "builders/tzx_builder.h"
#include "tapesnap/rom.h"

namespace {

using tapesnap::Result;
using tapesnap::Stop;
using zxtest::Bytes;
using zxtest::LoaderTape;

// Every option but trap keeps its default. With trap on, what the ROM's loader reads is taken at
// once; with it off, the tape is played edge by edge. Tests that run both ways therefore differ in
// this one setting.
Result Load(const zxtest::TapBytes& tape, bool trap = true) {
  tapesnap::Options options;
  options.trap = trap;
  return tapesnap::LoadTape(snaptest::Rom().data(), tape.data(), tape.size(), "t.tap", options);
}

// The RAM in a Result starts at address 0x4000, past the ROM, so address 0x8000 is index 0x4000.
// There is no range check: the address must be 0x4000 or more and the whole span must lie inside
// ram.
Bytes At(const Result& r, uint16_t address, std::size_t length) {
  const auto from = r.ram.begin() + (address - 0x4000);
  return Bytes(from, from + static_cast<std::ptrdiff_t>(length));
}

struct Way {
  const char* name;
  bool moved;       // the ROM's loader copied into the code, else the ROM's own
  uint16_t start;   // the code's address
  uint16_t target;  // the headerless block's
  uint16_t length;
};

TEST(TapesnapSession, MachineCodeLoadedEachWayStandsWhereItsLoaderPutIt) {
  const Way ways[] = {
      {"ROM LD-BYTES called from code", false, 0x8000, 0x9000, 700},
      {"the ROM's loader copied to RAM", true, 0x8000, 0xA123, 900},
      {"the copy in contended memory", true, 0x6000, 0xC000, 500},
  };
  // The ROM's bytes serve twice: LoadTape runs on them, and in the rows marked moved the tape
  // builder copies the loader out of them. A null pointer makes the builder call the ROM's own
  // loader instead.
  const uint8_t* rom = snaptest::Rom().data();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // One tape is built for both trap settings, so the two loads are held to the same halt
    // address, code and payload.
    const LoaderTape t =
        zxtest::MachineCodeTape(way.moved ? rom : nullptr, way.start, way.target, way.length, 7);
    for (bool trap : {true, false}) {
      SCOPED_TRACE(trap ? "trap" : "edges");
      const Result r = Load(t.tape, trap);
      // The stop must be the accepted interrupt with PC at the program's HALT. A load that failed
      // half way could still leave part of the bytes in place, so the block counts are checked as
      // well as the memory.
      EXPECT_EQ(r.stop, Stop::kInterrupt);
      EXPECT_EQ(r.registers.pc, t.halt);
      EXPECT_EQ(r.blocks, 5);
      EXPECT_EQ(r.blocks_read, 5);
      EXPECT_EQ(r.unread, std::vector<int>{});
      EXPECT_EQ(At(r, t.code_start, t.code.size()), t.code);
      EXPECT_EQ(At(r, t.target, t.payload.size()), t.payload);
    }
  }
}

TEST(TapesnapSession, RomBlocksTakenAtOnceLeaveTheMachineAsTheirEdgesDo) {
  // The null ROM pointer keeps the loading in the ROM's own routine, which is the one that trap
  // replaces.
  const LoaderTape t = zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 700, 3);
  const Result trapped = Load(t.tape, true);
  const Result played = Load(t.tape, false);
  // The clock too, to within the few T-states of the ROM's sampling loop.
  EXPECT_NEAR(static_cast<double>(trapped.tstates), static_cast<double>(played.tstates), 200.0);
  // The registers are compared one by one, not as a whole, so that a failure names the one that
  // differs.
  const machine48::Registers& a = trapped.registers;
  const machine48::Registers& b = played.registers;
  EXPECT_EQ(a.af, b.af);
  EXPECT_EQ(a.bc, b.bc);
  EXPECT_EQ(a.de, b.de);
  EXPECT_EQ(a.hl, b.hl);
  EXPECT_EQ(a.af_, b.af_);
  EXPECT_EQ(a.bc_, b.bc_);
  EXPECT_EQ(a.de_, b.de_);
  EXPECT_EQ(a.hl_, b.hl_);
  EXPECT_EQ(a.ix, b.ix);
  EXPECT_EQ(a.iy, b.iy);
  EXPECT_EQ(a.sp, b.sp);
  EXPECT_EQ(a.pc, b.pc);
  EXPECT_EQ(a.i, b.i);
  EXPECT_EQ(a.im, b.im);
  EXPECT_EQ(a.iff1, b.iff1);
  EXPECT_EQ(a.iff2, b.iff2);
  EXPECT_EQ(a.halted, b.halted);
  EXPECT_EQ(trapped.border, played.border);
  // Below the stack pointer lies what the interrupts pushed on their way
  // and popped again: where in BASIC's code they came differs by the few
  // T-states of the ROM's sampling loop. Nothing else may differ.
  std::vector<int> differ;
  for (std::size_t i = 0; i < trapped.ram.size(); ++i) {
    const int address = static_cast<int>(i + 0x4000);
    // The excused window is the 32 bytes just below SP: for an SP of 0x7F00 it runs from 0x7EE0 to
    // 0x7EFF, while 0x7EDF and 0x7F00 are still compared. One SP serves for both machines because
    // they were compared above.
    if (trapped.ram[i] != played.ram[i] && (address >= a.sp || address < a.sp - 32)) {
      differ.push_back(address);
    }
  }
  // Addresses are gathered first and compared with an empty list once, so a failure shows all that
  // differ and not just the first.
  EXPECT_EQ(differ, std::vector<int>{}) << "SP " << a.sp;
}

}  // namespace

namespace {

// 10 PRINT 1, saved to run from line 10: BASIC ends with its report.
zxtest::TapBytes PrintTape() {
  zxtest::BasicBytes text = zxtest::Text({0xF5});  // PRINT
  const zxtest::BasicBytes one = zxtest::BasicNumber(1);
  text.insert(text.end(), one.begin(), one.end());
  // The last 10 is the line to start from. The run ends in BASIC waiting for a key, with nothing
  // of machine code on the tape, which is what the kKeyWait row needs.
  return zxtest::Tape().Program("print", zxtest::BasicLine(10, text), 10).bytes();
}

// 10 STOP: the program's own end, "9 STOP statement".
zxtest::TapBytes StopTape() {
  return zxtest::Tape().Program("stop", zxtest::BasicLine(10, zxtest::Text({0xE2})), 10).bytes();
}

TEST(TapesnapSession, StopsWhereTheTapeHasBeenReadAndSaysWhatStaysOnIt) {
  const LoaderTape t = zxtest::MachineCodeTape(nullptr, 0x8000, 0x9000, 300, 5);
  zxtest::Tape multiload;
  multiload.Add(t.tape).Add(zxtest::TapData(zxtest::Payload(200, 9)));
  const zxtest::TapBytes spin = zxtest::Tape()
                                    .Add(zxtest::BasicLoaderTape(0x8000))
                                    .Code("spin", {0xF3, 0x18, 0xFE}, 0x8000)  // DI; JR to itself
                                    .bytes();
  struct Row {
    const char* name;
    const char* file;
    zxtest::TapBytes tape;
    Stop stop;
    uint16_t pc;
    int blocks;
    int read;
    std::vector<int> unread;
    double seconds;  // the emulated time, to a tenth of a second
  };
  const Row rows[] = {
      {"a block after the last one loaded",
       "t.tap",
       multiload.bytes(),
       Stop::kInterrupt,
       t.halt,
       6,
       5,
       {6},
       29.0},
      {"a TZX that stops the tape before it",
       "t.tzx",
       zxtest::TzxOfTap(multiload.bytes(), 5),
       Stop::kInterrupt,
       t.halt,
       6,
       5,
       {6},
       25.8},
      {"BASIC ends after the tape",
       "t.tap",
       PrintTape(),
       Stop::kKeyWait,
       tapesnap::kKeyInput,
       2,
       2,
       {},
       10.8},
      {"a STOP statement ends the program",
       "t.tap",
       StopTape(),
       Stop::kKeyWait,
       tapesnap::kKeyInput,
       2,
       2,
       {},
       10.8},
      {"code that never takes an interrupt", "t.tap", spin, Stop::kTimeUp, 0x8001, 4, 4, {}, 23.1},
      // LOAD "" passes over the code's header and block looking for a
      // program, and goes on looking once the tape has ended: nothing of
      // the tape runs that wants a block, and no stop comes.
      {"the LOAD \"\" typed, on a tape with no program",
       "t.tap",
       zxtest::Tape().Code("code", zxtest::Payload(20, 3), 0x8000).bytes(),
       Stop::kTimeUp,
       0x05F4,
       2,
       2,
       {},
       13.9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tapesnap::Options options;
    options.extra_tstates = 2 * machine48::kTStatesPerSecond;
    const Result r = tapesnap::LoadTape(snaptest::Rom().data(), row.tape.data(), row.tape.size(),
                                        row.file, options);
    EXPECT_EQ(r.stop, row.stop);
    EXPECT_EQ(r.registers.pc, row.pc);
    EXPECT_EQ(r.blocks, row.blocks);
    EXPECT_EQ(r.blocks_read, row.read);
    EXPECT_EQ(r.unread, row.unread);
    EXPECT_NEAR(static_cast<double>(r.tstates) / machine48::kTStatesPerSecond, row.seconds, 0.05);
  }
}

TEST(TapesnapSession, TapesLibspectrumCannotReadGiveItsReason) {
  struct Row {
    const char* name;
    const char* file;
    zxtest::TapBytes bytes;
    std::string reason;
  };
  const std::string tzx = "ZXTape!\x1A\x01\x14";
  const Row rows[] = {
      {"an unknown TZX block",
       "t.tzx",
       {tzx.begin(), tzx.end()},
       "unknown block type 0xfe"},
      {"a TAP block cut short",
       "t.tap",
       {0x13, 0x00, 0x00, 0x03},
       "not enough data in buffer"},
      {"no data", "t.tap", {}, "no block of the tape holds data"},
      // libspectrum takes the name for bzip2 data and would wait for ever.
      {"nothing, named as bzip2 data", "t.tzx.bz2", {},
       "bzip2 data cut short, damaged or of more than 64 MB"},
  };
  for (Row row : rows) {
    SCOPED_TRACE(row.name);
    if (std::string(row.name) == "an unknown TZX block") row.bytes.push_back(0xFE);
    const Result r = tapesnap::LoadTape(snaptest::Rom().data(), row.bytes.data(), row.bytes.size(),
                                        row.file, tapesnap::Options());
    EXPECT_EQ(r.stop, Stop::kBadTape);
    EXPECT_EQ(r.tape_error, row.reason);
  }
}

}  // namespace

namespace {

using zxtest::BasicBytes;

// A program of the one line `number`, saved to run from it.
zxtest::TapBytes OneLineTape(uint16_t number, const BasicBytes& text) {
  return zxtest::Tape().Program("line", zxtest::BasicLine(number, text), number).bytes();
}

// The tape's blocks with the checksum of its last block spoilt.
zxtest::TapBytes LastChecksumSpoilt(zxtest::TapBytes tape) {
  tape.back() ^= 0x01;
  return tape;
}

Result LoadBriefly(const zxtest::TapBytes& tape, const char* file = "t.tap", bool trap = true) {
  tapesnap::Options options;
  options.trap = trap;
  options.extra_tstates = 4 * machine48::kTStatesPerSecond;
  return tapesnap::LoadTape(snaptest::Rom().data(), tape.data(), tape.size(), file, options);
}

uint16_t Word(const Result& r, uint16_t address) {
  const Bytes two = At(r, address, 2);
  return static_cast<uint16_t>(two[0] | two[1] << 8);
}

// The report texts against the ROM's own table of messages (MAIN-G prints
// them from 0x1391: an opening 0x80, then each message with bit 7 set in its
// last letter), code by code.
TEST(TapesnapSession, ReportTextsAreTheRomsOwn) {
  const zxtest::Bytes& rom = snaptest::Rom();
  ASSERT_EQ(rom.size(), 16384u);
  std::size_t at = 0x1392;
  for (unsigned code = 0; code < 28; ++code) {
    const uint8_t err_nr = static_cast<uint8_t>(code - 1);
    std::string message;
    do {
      message += static_cast<char>(rom[at] & 0x7F);
    } while ((rom[at++] & 0x80) == 0);
    const char letter = static_cast<char>(code < 10 ? '0' + code : 'A' + code - 10);
    EXPECT_EQ(basic::ReportText(err_nr), std::string(1, letter) + " " + message) << code;
  }
}

// A report while the tape still has a block to play is a load that failed:
// no snapshot. The same report after the tape's last block is where the
// program ends: the key wait after it, with the report kept. A tape loading
// error is a failed load wherever it comes.
TEST(TapesnapSession, BasicStoppedByAReportGivesTheReportAndWhereWithNoSnapshotOfIt) {
  struct Row {
    const char* name;
    zxtest::TapBytes tape;
    uint8_t report;
    uint16_t line;
    uint8_t statement;
    bool always;  // a failed load with or without a block after it
  };
  const BasicBytes one = zxtest::BasicNumber(1);
  const BasicBytes zero = zxtest::BasicNumber(0);
  const Row rows[] = {
      // 10 PRINT 1/0
      {"6 Number too big",
       OneLineTape(10, zxtest::Join({zxtest::Text({0xF5}), one, zxtest::Text({"/"}), zero})), 0x05,
       10, 1, false},
      // 60 PRINT 1: PRINT VAL "+"
      {"C Nonsense in BASIC in the second statement",
       OneLineTape(60, zxtest::Join(
                           {zxtest::Text({0xF5}), one, zxtest::Text({":", 0xF5, 0xB0, "\"+\""})})),
       0x0B, 60, 2, false},
      // The LOAD "" typed: a command, not a line of the program.
      {"R Tape loading error of the program's block",
       LastChecksumSpoilt(OneLineTape(10, zxtest::Text({0xF5}))), 0x1A, 0xFFFE, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool more : {true, false}) {
      SCOPED_TRACE(more ? "a block after it" : "the tape's last");
      zxtest::TapBytes tape = row.tape;
      if (more) {
        const zxtest::TapBytes block = zxtest::TapData(zxtest::Payload(3000, 5));
        tape.insert(tape.end(), block.begin(), block.end());
      }
      const Result r = LoadBriefly(tape);
      EXPECT_EQ(r.report, row.report);
      EXPECT_EQ(r.report_line, row.line);
      EXPECT_EQ(r.report_statement, row.statement);
      EXPECT_EQ(r.blocks_read, 2);
      if (more || row.always) {
        EXPECT_EQ(r.stop, Stop::kReport);
        EXPECT_EQ(r.registers.pc, tapesnap::kMain4);
      } else {
        EXPECT_EQ(r.stop, Stop::kKeyWait);
        EXPECT_EQ(r.registers.pc, tapesnap::kKeyInput);
      }
    }
  }
}

// MAIN-4's HALT made a NOP: the ROM prints its report all the same, but no
// longer as the 48K ROM does, and the run ends at the key wait after it.
TEST(TapesnapSession, ARomOfAnotherMain4GivesNoReportStop) {
  zxtest::Bytes rom = snaptest::Rom();
  ASSERT_EQ(rom.size(), 16384u);
  rom[tapesnap::kMain4] = 0x00;
  const BasicBytes one = zxtest::BasicNumber(1);
  const BasicBytes zero = zxtest::BasicNumber(0);
  const zxtest::TapBytes tape =
      OneLineTape(10, zxtest::Join({zxtest::Text({0xF5}), one, zxtest::Text({"/"}), zero}));
  tapesnap::Options options;
  options.extra_tstates = 4 * machine48::kTStatesPerSecond;
  const Result r = tapesnap::LoadTape(rom.data(), tape.data(), tape.size(), "t.tap", options);
  EXPECT_EQ(r.stop, Stop::kKeyWait);
  EXPECT_EQ(r.registers.pc, tapesnap::kKeyInput);
}

TEST(TapesnapSession, AJumpToZeroIsAResetAndSaysFromWhere) {
  const BasicBytes usr0 = zxtest::Join({zxtest::Text({0xF9, 0xC0}), zxtest::BasicNumber(0)});
  const zxtest::TapBytes jump = zxtest::Tape()
                                    .Add(zxtest::BasicLoaderTape(0x8000))
                                    .Code("jump", {0xF3, 0xC3, 0x00, 0x00}, 0x8000)  // DI; JP 0000
                                    .bytes();
  struct Row {
    const char* name;
    zxtest::TapBytes tape;
    uint16_t from;
    int read;
  };
  const Row rows[] = {
      {"JP 0000 in the code", jump, 0x8001, 4},
      // USR goes to its address through a RET, with 0000 pushed.
      {"RANDOMIZE USR 0", OneLineTape(10, usr0), 0x34BB, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result r = LoadBriefly(row.tape);
    EXPECT_EQ(r.stop, Stop::kReset);
    EXPECT_EQ(r.registers.pc, 0x0000);
    EXPECT_EQ(r.reset_from, row.from);
    EXPECT_EQ(r.blocks_read, row.read);
  }
}

// The code at 0x8000 loads 300 bytes at 0x9000 and then asks for 100 at
// 0xA000: what the tape holds after the 300 decides the stop.
TEST(TapesnapSession, ABlockAskedForOnceTheTapeHasEndedIsATapeWaitAtTheCall) {
  const zxtest::TapBytes payload = zxtest::Payload(300, 6);
  const zxtest::TapBytes second = zxtest::Payload(100, 8);
  auto code_tape = [&](uint8_t pause) {
    return zxtest::Tape()
        .Add(zxtest::BasicLoaderTape(0x8000))
        .Code("code", zxtest::LoadTwoAndWait(0x9000, 300, pause, 0xA000, 100), 0x8000)
        .Add(zxtest::TapData(payload));
  };
  struct Row {
    const char* name;
    const char* file;
    zxtest::TapBytes tape;
    Stop stop;
    uint16_t pc;
    int blocks;
  };
  const Row rows[] = {
      // The call comes half a second into the pause after the block, before
      // 2 s of a leader tone with nothing after it: the loader locks on to
      // the tone and still waits once it is over.
      {"the second block asked for before a tone that leads to nothing", "t.tzx",
       zxtest::TzxTape().StandardBlocks(code_tape(1).bytes()).PureTone(2168, 3223).bytes(),
       Stop::kTapeWait, tapesnap::kLdBytes, 5},
      {"the second block asked for 3 s after the tape's end", "t.tap", code_tape(6).bytes(),
       Stop::kTapeWait, tapesnap::kLdBytes, 5},
      {"the second block there after a TZX block that stops the tape", "t.tzx",
       zxtest::TzxOfTap(code_tape(6).Add(zxtest::TapData(second)).bytes(), 5), Stop::kInterrupt,
       0x8000 + zxtest::kSecondHalt, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool trap : {true, false}) {
      SCOPED_TRACE(trap ? "trap" : "edges");
      const Result r = LoadBriefly(row.tape, row.file, trap);
      EXPECT_EQ(r.stop, row.stop);
      EXPECT_EQ(r.registers.pc, row.pc);
      EXPECT_EQ(r.blocks, row.blocks);
      EXPECT_EQ(r.blocks_read, row.blocks);
      EXPECT_EQ(At(r, 0x9000, payload.size()), payload);
      if (row.stop == Stop::kTapeWait) {
        // As the call left it: LD-BYTES's arguments, the return address on
        // the stack, the frame's time that of the call.
        EXPECT_EQ(r.registers.ix, 0xA000);
        EXPECT_EQ(r.registers.de, 100);
        EXPECT_EQ(r.registers.af >> 8, 0xFF);
        EXPECT_EQ(r.registers.af & 0x01, 0x01);
        EXPECT_EQ(Word(r, r.registers.sp), 0x8000 + zxtest::kSecondCallReturn);
        EXPECT_EQ(r.frame_tstates, r.tstates % machine48::kFrameTStates);
      } else {
        EXPECT_EQ(At(r, 0xA000, second.size()), second);
      }
    }
  }
}

}  // namespace
