/*
 * Checks the text that morvane builds to describe a snapshot header, and the two string helpers
 * AppendFormat and TrimTrailing. The report tests start from a header with known register bytes,
 * change the few bytes that a case is about, and compare the result with a fixed register block
 * plus the expected tail. Whole strings are compared, so a missing, additional or misplaced line
 * fails. The last two tests call the helpers directly on small buffers.
 */
#include "morvane/z80_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "builders/z80_builder.h"
#include "morvane/text_buffer.h"

namespace {

using morvane::Z80Header;

// Registers with distinct bytes: byte i holds 0x21 + 5 i.
Z80Header Registers(uint8_t extra_length) {
  Z80Header h;
  zxtest::FillDistinctRegisters(h.bytes.data());
  h.bytes[11] = 0xD8;  // R with bit 7 set: shown as 58
  h.bytes[12] = 0x20;  // flags: compressed, no SamROM
  h.bytes[29] = 0xFE;  // interrupt mode 2 in the low bits
  h.file_length = 5000;
  // With 0 the filled bytes 6 and 7 (0x3F, 0x44) stay, so the header counts as 1.45 with PC 443F.
  // Otherwise both must be cleared, or the header would still be taken for 1.45 whatever byte 30
  // says; the PC is then B4C3, from bytes 33 and 32.
  if (extra_length != 0) {
    h.bytes[6] = h.bytes[7] = 0;
    h.bytes[30] = extra_length;
    h.bytes[31] = 0;
    h.bytes[32] = 0xC3;  // PC low
    h.bytes[33] = 0xB4;  // PC high
    h.bytes[35] = 0x17;  // port 0x7FFD
    h.bytes[61] = h.bytes[62] = 0xFF;
  }
  return h;
}

// Distinct values expose a swapped or misplaced byte. Bytes 2 and 3 (0x2B, 0x30) print as BC =
// 302B, low byte first in the header, but bytes 0 and 1 (0x21, 0x26) print as AF = 2126, in header
// order. IY lies before IX in the header, at 23 and 25. The block ends without a newline because a
// plain 1.45 report ends there; callers add one before a tail.
std::string Block(const char* pc) {
  return std::string(
             "AF  = 2126    AF' = 8A8F\n"
             "BC  = 302B    BC' = 716C\n"
             "DE  = 6762    DE' = 7B76\n"
             "HL  = 3A35    HL' = 8580\n"
             "IX  = A39E    SP  = 4E49\n"
             "IY  = 9994    PC  = ") +
         pc +
         "\n"
         "I   = 53      R   = 58\n"
         "IFF1= A8      IFF2= AD\n"
         "IM  = 02";
}

// Returns a std::string so that the text outlives the local buffer. The fill leaves no terminator
// in it, so a report appended to the old contents would have no valid end to start from.
std::string Report(const Z80Header& h) {
  char buffer[morvane::kReportBufferSize];
  std::memset(buffer, 'x', sizeof buffer);  // overwritten from the start
  return morvane::BuildReport(h, buffer);
}

TEST(Z80Report, Version145ShowsTheRegisterBlockAlone) {
  EXPECT_EQ(Report(Registers(0)), Block("443F"));
}

TEST(Z80Report, Version145WithSamRomSaysSoAndNothingMore) {
  Z80Header h = Registers(0);
  // Replaces the 0x20 from Registers, so only the SamROM bit is set.
  h.bytes[12] = 0x10;
  h.bytes[36] = 0xFF;  // not examined for version 1.45
  EXPECT_EQ(Report(h), Block("443F") + "\nBasic SamROM switched in");
}

// type goes into byte 34, rom0 and rom1 into bytes 61 and 62, and if1 into byte 36. The two ROM
// values take effect in the version 3.0 rows only.
struct MachineCase {
  const char* name;
  uint8_t extra_length;
  uint8_t type;
  uint8_t rom0, rom1, if1;
  const char* tail;  // after the register block and its newline
};

TEST(Z80Report, MachineLinesByVersionAndType) {
  // Tails follow one order: machine, RAM notes, port, Interface I ROM. A RAM note appears when its
  // ROM byte is 0; 0x01 suppresses it as well as 0xFF does. An unknown type can still have a port
  // line: in 2.01, type 7 has one and type 20 has none.
  const MachineCase cases[] = {
      {"2.01 48", 23, 0, 0, 0, 0, "Speccy 48"},
      {"2.01 48 IF1 paged", 23, 1, 0, 0, 0xFF, "Speccy 48 + IF 1\nInterface I ROM paged"},
      {"2.01 SamRAM", 23, 2, 0, 0, 0, "SamRAM"},
      {"2.01 128 counts as 4", 23, 3, 0, 0, 0, "Speccy 128\nPort 7FFD = 17"},
      {"2.01 128 IF1", 23, 4, 0, 0, 0, "Speccy 128 + IF 1\nPort 7FFD = 17"},
      {"2.01 128 IF1 paged", 23, 4, 0, 0, 0xFF,
       "Speccy 128 + IF 1\nPort 7FFD = 17\nInterface I ROM paged"},
      // Byte 36 is read only on a machine with an Interface I; type 3 counts
      // as 4 for the port line only.
      {"2.01 48 byte 36 set, no IF1", 23, 0, 0, 0, 0xFF, "Speccy 48"},
      {"2.01 128 byte 36 set, no IF1", 23, 3, 0, 0, 0xFF, "Speccy 128\nPort 7FFD = 17"},
      {"2.01 type 7 byte 36 set", 23, 7, 0, 0, 0xFF, "unknown type 7\nPort 7FFD = 17"},
      {"2.01 type 7 unknown with port", 23, 7, 0, 0, 0, "unknown type 7\nPort 7FFD = 17"},
      {"2.01 type 20 unknown", 23, 20, 0, 0, 0, "unknown type 20"},
      {"3.0 48 both RAM notes", 54, 0, 0, 0, 0, "Speccy 48\n0-1FFF is RAM\n2000-3FFF is RAM"},
      {"3.0 second RAM note", 54, 1, 0xFF, 0, 0, "Speccy 48 + IF 1\n2000-3FFF is RAM"},
      {"3.0 first RAM note only", 54, 2, 0, 0x01, 0, "SamRAM\n0-1FFF is RAM"},
      {"3.0 MGT no port", 54, 3, 0xFF, 0xFF, 0, "Speccy 48 + M.G.T."},
      {"3.0 128", 54, 4, 0xFF, 0xFF, 0, "Speccy 128\nPort 7FFD = 17"},
      {"3.0 128 IF1", 54, 5, 0xFF, 0xFF, 0, "Speccy 128 + IF 1\nPort 7FFD = 17"},
      {"3.0 128 MGT", 54, 6, 0xFF, 0xFF, 0, "Speccy 128 + M.G.T.\nPort 7FFD = 17"},
      {"3.0 +3 (7)", 54, 7, 0xFF, 0xFF, 0, "Speccy +3\nPort 7FFD = 17"},
      {"3.0 +3 (8)", 54, 8, 0xFF, 0xFF, 0, "Speccy +3\nPort 7FFD = 17"},
      {"3.0 Pentagon", 54, 9, 0xFF, 0xFF, 0, "Pentagon (128K)\nPort 7FFD = 17"},
      {"3.0 Scorpion", 54, 10, 0xFF, 0xFF, 0, "Scorpion (256K)\nPort 7FFD = 17"},
      {"3.0 Didaktik no port", 54, 11, 0xFF, 0xFF, 0, "Didaktik-Kompakt"},
      {"3.0 +2", 54, 12, 0xFF, 0xFF, 0, "Spectrum +2\nPort 7FFD = 17"},
      {"3.0 +2A", 54, 13, 0xFF, 0xFF, 0, "Spectrum +2A\nPort 7FFD = 17"},
      {"3.0 TC2048", 54, 14, 0xFF, 0xFF, 0, "TC2048"},
      {"3.0 TC2068", 54, 15, 0xFF, 0xFF, 0, "TC2068"},
      {"3.0 type 16 with notes", 54, 16, 0, 0xFF, 0, "unknown type 16\n0-1FFF is RAM"},
      {"3.0 TS2068", 54, 128, 0xFF, 0xFF, 0, "TS2068"},
      {"3.0 type 255 byte 36 set", 54, 255, 0xFF, 0xFF, 0xFF, "unknown type 255"},
      {"3.0 48 IF1 paged", 54, 1, 0xFF, 0xFF, 0xFF, "Speccy 48 + IF 1\nInterface I ROM paged"},
      {"3.0 48 byte 36 set, no IF1", 54, 0, 0xFF, 0xFF, 0xFF, "Speccy 48"},
      {"3.0 MGT byte 36 set", 54, 6, 0xFF, 0xFF, 0xFF, "Speccy 128 + M.G.T.\nPort 7FFD = 17"},
      {"3.0 +2 byte 36 set", 54, 12, 0xFF, 0xFF, 0xFF, "Spectrum +2\nPort 7FFD = 17"},
      {"3.0 long header Pentagon", 55, 9, 0xFF, 0xFF, 0, "Pentagon (128K)\nPort 7FFD = 17"},
      {"3.0 long header Pentagon byte 36 set", 55, 9, 0xFF, 0xFF, 0xFF,
       "Pentagon (128K)\nPort 7FFD = 17"},
      {"3.0 long header +3 with notes", 55, 7, 0, 0, 0,
       "Speccy +3\n0-1FFF is RAM\n2000-3FFF is RAM\nPort 7FFD = 17"},
      {"3.0 longest report", 54, 5, 0, 0, 0xFF,
       "Speccy 128 + IF 1\n0-1FFF is RAM\n2000-3FFF is RAM\nPort 7FFD = 17\nInterface I ROM "
       "paged"},
  };
  for (const MachineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Z80Header h = Registers(c.extra_length);
    h.bytes[34] = c.type;
    if (c.extra_length == 23) {
      // In a 3.0 report 0 would bring up both RAM notes, so the 2.01 rows also show that these
      // bytes are ignored there.
      h.bytes[61] = 0;  // bytes 61 and 62 are version 3.0 fields
      h.bytes[62] = 0;
    } else {
      h.bytes[61] = c.rom0;
      h.bytes[62] = c.rom1;
    }
    h.bytes[36] = c.if1;
    EXPECT_EQ(Report(h), Block("B4C3") + "\n" + c.tail);
  }
}

TEST(TextBuffer, AppendFormatAddsAtTheEnd) {
  char buffer[32] = "AB";
  EXPECT_EQ(morvane::AppendFormat(buffer, sizeof buffer, "%02X-%d", 10, 7), buffer);
  EXPECT_STREQ(buffer, "AB0A-7");
  // A null format must leave the text alone, which the second comparison with AB0A-7 confirms.
  morvane::AppendFormat(buffer, sizeof buffer, nullptr);
  EXPECT_EQ(morvane::AppendFormat(nullptr, 4, "x"), nullptr);
  EXPECT_STREQ(buffer, "AB0A-7");
  // The capacity counts the terminator: of 6 bytes, abc takes 3 and the terminator 1, which leaves
  // room for d and e.
  char small[6] = "abc";
  morvane::AppendFormat(small, sizeof small, "%s", "defgh");  // cut at the capacity
  EXPECT_STREQ(small, "abcde");
}

TEST(TextBuffer, TrimTrailingCutsBlanksAndControls) {
  // Only the end is cut, so the blank inside "a b" stays. 0xA0 must stay too: where char is signed
  // it is negative, and a plain signed comparison with the space would cut it.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"line\n", "line"}, {"A \t\r\n", "A"},  {"   ", ""},
               {"", ""},           {"x\xA0", "x\xA0"}, {"a b\x01\x1F", "a b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The inputs are string literals, which must not be written to, so trimming works on a copy;
    // the longest input fits in 16 bytes with its terminator.
    char text[16];
    std::strcpy(text, c.in);
    EXPECT_STREQ(morvane::TrimTrailing(text), c.out);
  }
  EXPECT_EQ(morvane::TrimTrailing(nullptr), nullptr);
}

}  // namespace
