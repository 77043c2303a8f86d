// The core on the 128: the menu's Tape Loader, a program that pages a bank
// in and loads a block into it, the stops of 128 BASIC.
#include <gtest/gtest.h>

#include <vector>

#include "basic/reports.h"
#include "builders/loader_tape_builder.h"
#include "tapesnap/rom.h"
#include "tapesnap/session.h"

namespace {

using tapesnap::Result;
using tapesnap::Stop;
using zxtest::Bytes;

Result Load128(const zxtest::TapBytes& tape, bool trap = true) {
  tapesnap::Options options;
  options.model = machine48::Model::k128;
  options.trap = trap;
  options.extra_tstates = 4 * machine48::kTStatesPerSecond128;
  return tapesnap::LoadTape(snaptest::Rom128().data(), tape.data(), tape.size(), "t.tap", options);
}

Bytes Bank(const Result& r, int n, uint16_t offset, std::size_t length) {
  const auto from = r.ram.begin() + static_cast<std::ptrdiff_t>(n * 16384 + offset);
  return Bytes(from, from + static_cast<std::ptrdiff_t>(length));
}

// 10 LOAD "" CODE: RANDOMIZE USR 32768; the code pages bank 3 in at 0xC000
// with 48 BASIC's ROM (0x13) and has LD-BYTES load its block at 0xC000.
TEST(TapesnapSession128, APagedBankHoldsTheBlockLoadedIntoIt) {
  const Bytes code = zxtest::PageLoadAndWait(0x13, 0xC000, 600);
  const Bytes payload = zxtest::Payload(600, 11);
  const zxtest::TapBytes tape = zxtest::Tape()
                                    .Add(zxtest::BasicLoaderTape(0x8000))
                                    .Code("code", code, 0x8000)
                                    .Add(zxtest::TapData(payload))
                                    .bytes();
  for (bool trap : {true, false}) {
    SCOPED_TRACE(trap ? "trap" : "edges");
    const Result r = Load128(tape, trap);
    EXPECT_EQ(r.stop, Stop::kInterrupt);
    EXPECT_EQ(r.model, machine48::Model::k128);
    EXPECT_EQ(r.registers.pc, 0x8000 + zxtest::kPagedHaltOffset);
    EXPECT_EQ(r.blocks_read, 5);
    EXPECT_EQ(r.port_7ffd, 0x13);
    ASSERT_EQ(r.ram.size(), 8u * 16384);
    EXPECT_EQ(Bank(r, 3, 0, payload.size()), payload);
    EXPECT_EQ(Bank(r, 2, 0, code.size()), code);  // 0x8000
    EXPECT_NE(Bank(r, 0, 0, payload.size()), payload);
    EXPECT_LT(r.frame_tstates, machine48::kFrameTStates128);
  }
}

zxtest::TapBytes OneLineTape(uint16_t number, const zxtest::BasicBytes& text) {
  return zxtest::Tape().Program("line", zxtest::BasicLine(number, text), number).bytes();
}

// A program that ends in 128 BASIC stops at the editor's key wait in ROM 0,
// after a report or not; a report while the tape plays stops the run. The
// LOAD "" of the Tape Loader, still looking for a program, is no tape wait;
// a ROM with no 128 menu at its place waits for no key.
TEST(TapesnapSession128, BasicsEndIsTheEditorsKeyWait) {
  const zxtest::TapBytes print =
      OneLineTape(10, zxtest::Join({zxtest::Text({0xF5}), zxtest::BasicNumber(1)}));  // PRINT 1
  const zxtest::TapBytes val =
      OneLineTape(60, zxtest::Text({0xF5, 0xB0, "\"+\""}));  // PRINT VAL "+"
  struct Row {
    const char* name;
    zxtest::TapBytes tape;
    Stop stop;
    uint8_t report;
    uint16_t line;
    int read;
  };
  const Row rows[] = {
      {"0 OK", print, Stop::kKeyWait, basic::kReportOk, 0, 2},
      {"C Nonsense in BASIC after the tape", val, Stop::kKeyWait, 0x0B, 60, 2},
      {"C Nonsense in BASIC while the tape plays",
       zxtest::Join({val, zxtest::TapData(zxtest::Payload(3000, 5))}), Stop::kReport, 0x0B, 60, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result r = Load128(row.tape);
    EXPECT_EQ(r.stop, row.stop);
    EXPECT_TRUE(r.registers.pc == tapesnap::kEditorKeyWait ||
                r.registers.pc == tapesnap::kEditorReportWait)
        << r.registers.pc;
    EXPECT_EQ(r.port_7ffd & 0x10, 0);  // ROM 0, the editor's
    EXPECT_EQ(r.report, row.report);
    if (row.report != basic::kReportOk) {
      EXPECT_EQ(r.report_line, row.line);
      EXPECT_EQ(r.report_statement, 1);
    }
    EXPECT_EQ(r.blocks_read, row.read);
  }

  // The Tape Loader's LOAD "" passes over a tape with no program and goes on
  // looking: no tape wait of a program.
  const zxtest::TapBytes no_program =
      zxtest::Tape().Code("code", zxtest::Payload(20, 3), 0x8000).bytes();
  const Result looking = Load128(no_program);
  EXPECT_EQ(looking.stop, Stop::kTimeUp);
  EXPECT_EQ(looking.port_7ffd & 0x10, 0x10);
  EXPECT_GE(looking.registers.pc, tapesnap::kLdBytes);
  EXPECT_LT(looking.registers.pc, tapesnap::kLdBytesEnd);

  Bytes no_menu = snaptest::Rom128();
  no_menu[tapesnap::kEditorKeyWait] = 0x00;
  tapesnap::Options options;
  options.model = machine48::Model::k128;
  EXPECT_EQ(tapesnap::LoadTape(no_menu.data(), print.data(), print.size(), "t.tap", options).stop,
            Stop::kNoKeyWait);
}

}  // namespace
