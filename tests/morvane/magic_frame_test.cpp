#include "morvane/magic_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "builders/z80_builder.h"
#include "memory_image_fixture.h"

namespace {

using morvane::MemoryImage;
using morvane::StackStatus;

using zxtest::Image;

// The byte at address `a` as the processor sees it.
uint8_t Peek(const MemoryImage& image, uint16_t a) {
  const int window = (a - 0x4000) >> 14;
  return morvane::BankData(image, image.page_order[static_cast<std::size_t>(window)])[a & 0x3FFF];
}

// A version 2.01 header with distinct register bytes.
morvane::Z80Header Registers() {
  morvane::Z80Header h;
  zxtest::FillDistinctRegisters(h.bytes.data());
  h.bytes[6] = h.bytes[7] = 0;
  h.bytes[30] = 23;
  h.bytes[32] = 0xC3;
  h.bytes[33] = 0xB4;
  h.bytes[11] = 0xD8;  // R: bit 7 is not restored
  h.bytes[28] = 0x02;  // IFF2 set
  h.file_length = 1000;
  return h;
}

// The frame from its lowest byte up: R word, interrupt word, AF', HL', DE',
// BC', IY, IX, HL, DE, BC, AF, PC.
const std::vector<uint8_t> kFrame = {0x00, 0x58, 0x04, 0x53, 0x8F, 0x8A, 0x80, 0x85, 0x76,
                                     0x7B, 0x6C, 0x71, 0x94, 0x99, 0x9E, 0xA3, 0x35, 0x3A,
                                     0x62, 0x67, 0x2B, 0x30, 0x26, 0x21, 0xC3, 0xB4};

TEST(MagicFrame, StackTestsAtTheirBoundaries) {
  const struct {
    uint16_t sp;
    StackStatus status;
  } cases[] = {{0, StackStatus::kOk},          {1, StackStatus::kInRom},
               {0x4000, StackStatus::kInRom},  {0x4001, StackStatus::kNoRoom},
               {0x401A, StackStatus::kNoRoom}, {0x401B, StackStatus::kOk},
               {0xFFFF, StackStatus::kOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sp);
    EXPECT_EQ(morvane::CheckStack(c.sp), c.status);
  }
}

TEST(MagicFrame, WordsLandBelowTheStackPointer) {
  const struct {
    uint16_t sp;
    uint16_t start;
  } cases[] = {{0x0000, 0xFFE6}, {0x401B, 0x4001}, {0x8001, 0x7FE7}, {0xC00D, 0xBFF3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sp);
    MemoryImage image = Image(false, 0);
    const morvane::PushResult r = morvane::PushFrame(image, c.sp, morvane::MakeFrame(Registers()));
    EXPECT_EQ(r.status, morvane::PushStatus::kOk);
    EXPECT_EQ(r.sp, c.start);
    for (int k = 0; k < 26; ++k) {
      EXPECT_EQ(Peek(image, static_cast<uint16_t>(c.start + k)),
                kFrame[static_cast<std::size_t>(k)])
          << k;
    }
    // The bytes just outside the frame are untouched.
    if (c.start != 0x4001) {
      EXPECT_EQ(Peek(image, static_cast<uint16_t>(c.start - 1)), 0);
    }
    if (c.sp != 0) {
      EXPECT_EQ(Peek(image, c.sp), 0);
    }
  }
  // SP = 0x8001: the PC's high byte at 0x8000 (bank 1), its low byte at 0x7FFF (bank 5).
  MemoryImage image = Image(false, 0);
  morvane::PushFrame(image, 0x8001, morvane::MakeFrame(Registers()));
  EXPECT_EQ(morvane::BankData(image, 1)[0], 0xB4);
  EXPECT_EQ(morvane::BankData(image, 5)[0x3FFF], 0xC3);
}

TEST(MagicFrame, VersionAndInterruptStateChooseTheirBytes) {
  morvane::Z80Header h = Registers();
  h.bytes[30] = 0;  // now version 1.45: PC from bytes 6-7
  h.bytes[6] = 0x11;
  h.bytes[7] = 0x22;
  h.bytes[28] = 0;
  const scl::MagicFrame f = morvane::MakeFrame(h);
  EXPECT_EQ(f.pc, 0x2211);
  EXPECT_EQ(f.interrupt_state, 0x00);
  EXPECT_EQ(f.r, 0x58);
}

TEST(MagicFrame, PagedBankFiveShowsTheFrameThroughBothWindows) {
  MemoryImage image = Image(true, 0x15);
  const morvane::PushResult r = morvane::PushFrame(image, 0x0000, morvane::MakeFrame(Registers()));
  ASSERT_EQ(r.status, morvane::PushStatus::kOk);
  EXPECT_EQ(Peek(image, 0xFFFF), 0xB4);
  EXPECT_EQ(Peek(image, 0x7FFF), 0xB4);  // bank 5 is also at 0x4000
  EXPECT_EQ(Peek(image, 0x7FE6), 0x00);
  EXPECT_EQ(Peek(image, 0x7FE7), 0x58);
}

TEST(MagicFrame, AnUnmappedWindowIsReported) {
  MemoryImage image = Image(false, 0);
  image.page_order[1] = morvane::kNoBank;  // 0x8000-0xBFFF maps nowhere
  EXPECT_EQ(morvane::PushFrame(image, 0xC000, morvane::MakeFrame(Registers())).status,
            morvane::PushStatus::kHighUnmapped);
  image = Image(false, 0);
  image.page_order[0] = morvane::kNoBank;
  // SP = 0x8001: the high byte lands at 0x8000, the low byte at 0x7FFF.
  EXPECT_EQ(morvane::PushFrame(image, 0x8001, morvane::MakeFrame(Registers())).status,
            morvane::PushStatus::kLowUnmapped);
  EXPECT_EQ(morvane::BankData(image, 1)[0], 0xB4);
}

}  // namespace
