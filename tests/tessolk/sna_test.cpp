/*
 * Checks the steps that turn a 48K SNA snapshot into an SCL archive, called directly on byte
 * buffers made by SnaBuilder. A snapshot is a 27-byte header and then memory from 0x4000, so
 * address a stands at index a - 0x4000 + 27. The steps share one buffer: PushSnaFrame writes into
 * the image and returns the address where the frame starts, BuildArchiveHead takes such an address
 * and writes over the first 23 bytes, and ArchiveChecksum adds up what is left. Whatever needs the
 * registers in the header must therefore run before the head is built.
 */
#include "tessolk/sna.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builders/sna_builder.h"
#include "builders/tessolk_model.h"

namespace {

using zxtest::SnaBuilder;

TEST(SnaReport, ShowsEveryRegisterInItsColumn) {
  SnaBuilder sna;
  sna.Word(21, 0xA1F1).Word(7, 0xA2F2).Word(13, 0xB1C1).Word(5, 0xB2C2);
  sna.Word(11, 0xD1E1).Word(3, 0xD2E2).Word(9, 0x4111).Word(1, 0x4222);
  sna.Word(17, 0x1234).Sp(0xFEDC).Word(15, 0x5678);
  sna.Byte(0, 0x3F).Byte(20, 0xFF).Byte(19, 0xFB).Byte(25, 6).Byte(26, 0xFD);
  EXPECT_EQ(tessolk::FormatRegisterReport(sna.bytes().data()),
            "AF     = A1F1    AF' = A2F2\n"
            "BC     = B1C1    BC' = B2C2\n"
            "DE     = D1E1    DE' = D2E2\n"
            "HL     = 4111    HL' = 4222\n"
            "IX     = 1234    SP  = FEDC\n"
            "IY     = 5678\n"
            "I      = 3F      R   = 7F\n"
            "IFF2   = 0       IM  = 2\n"
            "BORDER = 5\n");
}

// The values 0x04 and 0xFB decide: one has bit 2 alone, the other everything but bit 2. A test of
// another bit would pass 0xFF and 0x00 and fail on these.
TEST(SnaReport, IffTwoIsBitTwoOfTheInterruptByte) {
  const struct {
    uint8_t byte;
    const char* line;
  } cases[] = {{0xFF, "IFF2   = 1"},
               {0x04, "IFF2   = 1"},
               {0x00, "IFF2   = 0"},
               {0xFB, "IFF2   = 0"}};
  for (const auto& c : cases) {
    SnaBuilder sna;
    sna.Byte(19, c.byte);
    EXPECT_NE(tessolk::FormatRegisterReport(sna.bytes().data()).find(c.line), std::string::npos)
        << int(c.byte);
  }
}

// The frame takes 24 bytes below SP, so from 0x4019 it starts at 0x4001. Zero is accepted because
// the subtraction wraps round to 0xFFE8, the top of memory.
TEST(SnaStackPointer, AcceptsZeroAndFrom4019Up) {
  const struct {
    uint16_t sp;
    bool accepted;
  } cases[] = {{0, true},       {1, false},     {0x4000, false}, {0x4001, false},
               {0x4018, false}, {0x4019, true}, {0x8000, true},  {0xFFFF, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(tessolk::StackPointerAccepted(c.sp), c.accepted) << std::hex << c.sp;
  }
}

TEST(SnaFrame, PushesTwelveWordsBelowTheStack) {
  const struct {
    uint16_t sp;
    uint16_t start;
  } cases[] = {{0x8000, 0x7FE8}, {0, 0xFFE8}, {0x4019, 0x4001}, {0xC00B, 0xBFF3}};
  // The frame of the last row, from 0xBFF3 to 0xC00A, starts at an odd address and crosses 0xC000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sp);
    SnaBuilder sna;
    sna.Sp(c.sp).Byte(20, 0xFF).Byte(19, 0xFF);
    std::vector<uint8_t> buffer = sna.bytes();
    EXPECT_EQ(tessolk::PushSnaFrame(buffer.data()), c.start);
    const std::vector<uint8_t> frame = zxtest::SnaFrame(sna.bytes());
    for (int k = 0; k < 24; ++k) {
      ASSERT_EQ(buffer[c.start + k - 0x4000 + 27], frame[k]) << k;
    }
    // Nothing else of the image changes; the PC at SP stays.
    for (uint32_t a = 0x4000; a <= 0xFFFF; ++a) {
      if (a >= c.start && a < c.start + 24u) continue;
      ASSERT_EQ(buffer[a - 0x4000 + 27], sna.Peek(static_cast<uint16_t>(a))) << a;
    }
  }
}

TEST(SnaArchiveHead, SingleMagicEntryNamedAt) {
  // Only the exact value 2 gives "$@". Both 6 and 0x82 have 2 in their low bits and still give
  // "@", although the register report prints 6 as IM 2.
  const struct {
    uint8_t im;
    const char* name;
  } cases[] = {{2, "$@      "}, {6, "@       "}, {1, "@       "}, {0x82, "@       "}};
  for (const auto& c : cases) {
    SnaBuilder sna;
    sna.InterruptMode(c.im);
    std::vector<uint8_t> buffer = sna.bytes();
    tessolk::BuildArchiveHead(buffer.data(), 0xFFE8);
    std::vector<uint8_t> expected = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 1};
    expected.insert(expected.end(), c.name, c.name + 8);
    // The rest of the entry: type 'C', the start 0xFFE8 low byte first, a length of 0 and 0xC0
    // sectors. 192 sectors of 256 bytes are the 49152 bytes of the image.
    for (uint8_t b : {0x43, 0xE8, 0xFF, 0x00, 0x00, 0xC0}) expected.push_back(b);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 23), expected) << int(c.im);
    EXPECT_EQ(buffer[25], c.im);  // the interrupt-mode byte is not overwritten
  }
}

// The marked bytes sit at the edges of the two summed ranges, 0 to 22 and 27 to 49178. Taking in
// the two hundreds between them would give 461 instead of 261.
TEST(SnaChecksum, CoversHeaderAndImageButNotTheLeftoverBytes) {
  std::vector<uint8_t> buffer(tessolk::kSnaFileSize, 0);
  buffer[0] = 1;
  buffer[22] = 2;
  buffer[23] = 100;  // index 23..26 are never written out
  buffer[26] = 100;
  buffer[27] = 3;
  buffer[49178] = 0xFF;
  EXPECT_EQ(tessolk::ArchiveChecksum(buffer.data()), 1u + 2u + 3u + 255u);
}

TEST(SnaOutputName, ReplacesTheLastExtensionInTheBaseName) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {{"GAME.SNA", "GAME.scl"}, {"/home/u/game.sna", "game.scl"}, {"game", "game.scl"},
               {"a.b.sna", "a.b.scl"},   {"GAME.scl", "GAME.scl"},         {".sna", ".scl"}};
  for (const auto& c : cases) {
    char out[256];
    ASSERT_TRUE(tessolk::MakeOutputName(c.input, out, sizeof out)) << c.input;
    EXPECT_STREQ(out, c.output);
  }
}

TEST(SnaOutputName, RefusesANameThatDoesNotFit) {
  char out[256];
  // 251 characters, ".scl" and the closing zero fill the 256 bytes exactly; one character more is
  // refused.
  const std::string fits(251, 'a');
  ASSERT_TRUE(tessolk::MakeOutputName(fits.c_str(), out, sizeof out));
  EXPECT_EQ(std::strlen(out), 255u);
  const std::string too_long(252, 'a');
  EXPECT_FALSE(tessolk::MakeOutputName(too_long.c_str(), out, sizeof out));
  // The old extension is cut before the length is judged, so these 260 characters still fit.
  const std::string long_with_ext = std::string(251, 'b') + ".snapshot";
  ASSERT_TRUE(tessolk::MakeOutputName(long_with_ext.c_str(), out, sizeof out));
}

}  // namespace
