/*
 * Checks how a Z80 snapshot header is recognised and which form, 48 K or 128 K, it permits,
 * without reading a snapshot file. Headers are put together in memory from a few byte values and a
 * file length, then passed to morvane's yes-or-no predicates, whose answers two helpers fold into
 * one enum value that a table row can state. A second test reads the program counter, stack
 * pointer, start of the memory data and interrupt mode from such headers. The tests share no state
 * and can run in any order.
 */
#include "morvane/z80_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using morvane::Z80Header;

enum class Version { kNone, k145, k201, k300 };
// kNone also covers a header whose version is recognised but whose machine, flags or paged ROM
// rule out both forms, so a known version does not imply a form.
enum class Form { kNone, k48, k128 };

// Sets only the listed offsets and relies on a default-constructed Z80Header being zero elsewhere:
// {30, 23} alone counts as 2.01 only while bytes 6, 7 and 31 are 0. The length is passed
// separately because it is no header byte, yet the version depends on it.
Z80Header Make(std::initializer_list<std::pair<std::size_t, uint8_t>> bytes, int32_t length) {
  Z80Header h;
  for (const auto& b : bytes) h.bytes[b.first] = b.second;
  h.file_length = length;
  return h;
}

// The first match wins, so the order matters: a non-zero byte 6 or 7 makes the header 1.45 even
// when byte 30 holds 23 or 54, as the first two table rows require.
Version VersionOf(const Z80Header& h) {
  if (morvane::IsVersion145(h)) return Version::k145;
  if (morvane::IsVersion201(h)) return Version::k201;
  if (morvane::IsVersion300(h)) return Version::k300;
  return Version::kNone;
}

// Also checks that the two forms exclude each other, for whatever header is passed in. The
// expectation is not fatal: if both were true the test would fail, but the function would go on
// and return k48.
Form FormOf(const Z80Header& h) {
  const bool f48 = morvane::CanMagic48(h), f128 = morvane::CanMagic128(h);
  EXPECT_FALSE(f48 && f128);
  return f48 ? Form::k48 : f128 ? Form::k128 : Form::kNone;
}

struct Case {
  const char* name;
  Z80Header header;
  Version version;
  Form form;
};

TEST(Z80Header, ClassifiesVersionAndForm) {
  const Case cases[] = {
      {"pc set is 1.45 whatever byte 30", Make({{6, 1}, {30, 23}}, 1000), Version::k145, Form::k48},
      {"pc high byte alone is 1.45", Make({{7, 0x80}, {30, 54}}, 40), Version::k145, Form::k48},
      {"1.45 with SamROM bit", Make({{6, 1}, {12, 0x10}}, 1000), Version::k145, Form::kNone},
      {"1.45 flag 0xFF refused", Make({{6, 1}, {12, 0xFF}}, 1000), Version::k145, Form::kNone},
      {"1.45 compression bit alone", Make({{6, 1}, {12, 0x20}}, 1000), Version::k145, Form::k48},
      {"2.01 of 55 bytes", Make({{30, 23}}, 55), Version::kNone, Form::kNone},
      {"2.01 of 56 bytes", Make({{30, 23}}, 56), Version::k201, Form::k48},
      {"3.0 of 86 bytes", Make({{30, 54}}, 86), Version::kNone, Form::kNone},
      {"3.0 of 87 bytes", Make({{30, 54}}, 87), Version::k300, Form::k48},
      {"3.0 long header of 87 bytes", Make({{30, 55}}, 87), Version::kNone, Form::kNone},
      {"3.0 long header of 88 bytes", Make({{30, 55}}, 88), Version::k300, Form::k48},
      {"3.0 long header mode 9", Make({{30, 55}, {34, 9}}, 500), Version::k300, Form::k128},
      {"3.0 long header mode 7 +3", Make({{30, 55}, {34, 7}, {86, 0x04}}, 500), Version::k300,
       Form::kNone},
      {"3.0 long header MGT paged", Make({{30, 55}, {34, 3}, {59, 0xFF}}, 500), Version::k300,
       Form::kNone},
      {"additional length 53", Make({{30, 53}}, 5000), Version::kNone, Form::kNone},
      {"additional length 56", Make({{30, 56}}, 5000), Version::kNone, Form::kNone},
      {"byte 31 not zero", Make({{30, 23}, {31, 1}}, 5000), Version::kNone, Form::kNone},
      {"2.01 mode 1", Make({{30, 23}, {34, 1}}, 500), Version::k201, Form::k48},
      {"2.01 mode 2 SamRAM", Make({{30, 23}, {34, 2}}, 500), Version::k201, Form::kNone},
      {"2.01 mode 3", Make({{30, 23}, {34, 3}}, 500), Version::k201, Form::k128},
      {"2.01 mode 4", Make({{30, 23}, {34, 4}}, 500), Version::k201, Form::k128},
      {"2.01 mode 5", Make({{30, 23}, {34, 5}}, 500), Version::k201, Form::kNone},
      // Byte 36 counts only on the machines with an Interface I, byte 59 only
      // on those with an M.G.T.; elsewhere 0xFF there is what a writer left.
      {"2.01 mode 0 byte 36 set, no IF1", Make({{30, 23}, {36, 0xFF}}, 500), Version::k201,
       Form::k48},
      {"2.01 mode 1 IF1 paged", Make({{30, 23}, {34, 1}, {36, 0xFF}}, 500), Version::k201,
       Form::kNone},
      {"2.01 mode 3 byte 36 set, no IF1", Make({{30, 23}, {34, 3}, {36, 0xFF}}, 500), Version::k201,
       Form::k128},
      {"2.01 mode 4 IF1 paged", Make({{30, 23}, {34, 4}, {36, 0xFF}}, 500), Version::k201,
       Form::kNone},
      {"2.01 mode 4 byte 36 not 0xFF", Make({{30, 23}, {34, 4}, {36, 0xFE}}, 500), Version::k201,
       Form::k128},
      {"2.01 ignores byte 59", Make({{30, 23}, {34, 3}, {59, 0xFF}}, 500), Version::k201,
       Form::k128},
      {"3.0 mode 0 byte 36 set, no IF1", Make({{30, 54}, {36, 0xFF}}, 500), Version::k300,
       Form::k48},
      {"3.0 mode 1 IF1 paged", Make({{30, 54}, {34, 1}, {36, 0xFF}}, 500), Version::k300,
       Form::kNone},
      {"3.0 mode 4 byte 36 set, no IF1", Make({{30, 54}, {34, 4}, {36, 0xFF}}, 500), Version::k300,
       Form::k128},
      {"3.0 mode 5 IF1 paged", Make({{30, 54}, {34, 5}, {36, 0xFF}}, 500), Version::k300,
       Form::kNone},
      {"3.0 mode 9 byte 36 set, no IF1", Make({{30, 54}, {34, 9}, {36, 0xFF}}, 500), Version::k300,
       Form::k128},
      {"3.0 mode 12 byte 36 set, no IF1", Make({{30, 54}, {34, 12}, {36, 0xFF}}, 500),
       Version::k300, Form::k128},
      {"3.0 long header mode 9 byte 36 set", Make({{30, 55}, {34, 9}, {36, 0xFF}}, 500),
       Version::k300, Form::k128},
      {"3.0 mode 3 MGT", Make({{30, 54}, {34, 3}}, 500), Version::k300, Form::k48},
      {"3.0 mode 3 MGT paged", Make({{30, 54}, {34, 3}, {59, 0xFF}}, 500), Version::k300,
       Form::kNone},
      {"3.0 mode 6 MGT paged", Make({{30, 54}, {34, 6}, {59, 0xFF}}, 500), Version::k300,
       Form::kNone},
      {"3.0 mode 0 byte 59 set, no MGT", Make({{30, 54}, {59, 0xFF}}, 500), Version::k300,
       Form::k48},
      {"3.0 mode 4 byte 59 set, no MGT", Make({{30, 54}, {34, 4}, {59, 0xFF}}, 500), Version::k300,
       Form::k128},
      {"3.0 mode 5 byte 59 set, IF1 not paged", Make({{30, 54}, {34, 5}, {59, 0xFF}}, 500),
       Version::k300, Form::k128},
      {"3.0 mode 6 byte 36 set, MGT not paged", Make({{30, 54}, {34, 6}, {36, 0xFF}}, 500),
       Version::k300, Form::k128},
      {"3.0 mode 11 Didaktik", Make({{30, 54}, {34, 11}}, 500), Version::k300, Form::k48},
      {"3.0 mode 2", Make({{30, 54}, {34, 2}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 4", Make({{30, 54}, {34, 4}}, 500), Version::k300, Form::k128},
      {"3.0 mode 5", Make({{30, 54}, {34, 5}}, 500), Version::k300, Form::k128},
      {"3.0 mode 6", Make({{30, 54}, {34, 6}}, 500), Version::k300, Form::k128},
      {"3.0 mode 7 +3", Make({{30, 54}, {34, 7}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 8 +3", Make({{30, 54}, {34, 8}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 9 Pentagon", Make({{30, 54}, {34, 9}}, 500), Version::k300, Form::k128},
      {"3.0 mode 10 Scorpion", Make({{30, 54}, {34, 10}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 12 +2", Make({{30, 54}, {34, 12}}, 500), Version::k300, Form::k128},
      {"3.0 mode 13 +2A", Make({{30, 54}, {34, 13}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 14", Make({{30, 54}, {34, 14}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 15", Make({{30, 54}, {34, 15}}, 500), Version::k300, Form::kNone},
      {"3.0 mode 128", Make({{30, 54}, {34, 128}}, 500), Version::k300, Form::kNone},
  };
  for (const Case& c : cases) {
    // Puts the row's name into the message of a failure below, including one raised inside FormOf.
    // None of these checks is fatal, so later rows still run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VersionOf(c.header), c.version);
    EXPECT_EQ(FormOf(c.header), c.form);
  }
}

TEST(Z80Header, FieldsFollowTheVersion) {
  // Bytes 32 and 33 hold 0x5678 as a decoy: with bytes 6 and 7 set the header is 1.45, and its PC
  // must come from those two, low byte first, as 0x1234.
  Z80Header v1 = Make({{6, 0x34}, {7, 0x12}, {32, 0x78}, {33, 0x56}, {8, 0xCD}, {9, 0xAB}}, 1000);
  EXPECT_EQ(morvane::ProgramCounter(v1), 0x1234);
  EXPECT_EQ(morvane::StackPointer(v1), 0xABCD);
  EXPECT_EQ(morvane::MemoryDataStart(v1), 30);
  // Bytes 6 and 7 stay 0 here, which moves the PC to bytes 32 and 33. The data starts after 30 + 2
  // + 23 = 55 bytes.
  Z80Header v2 = Make({{30, 23}, {32, 0x78}, {33, 0x56}}, 1000);
  EXPECT_EQ(morvane::ProgramCounter(v2), 0x5678);
  EXPECT_EQ(morvane::MemoryDataStart(v2), 55);
  Z80Header v3 = Make({{30, 54}, {29, 0xFE}}, 1000);
  EXPECT_EQ(morvane::MemoryDataStart(v3), 86);
  // The one additional header byte shifts the data start from 86 to 87 but leaves the PC where it
  // was.
  Z80Header v3_long = Make({{30, 55}, {32, 0x78}, {33, 0x56}}, 1000);
  EXPECT_EQ(morvane::ProgramCounter(v3_long), 0x5678);
  EXPECT_EQ(morvane::MemoryDataStart(v3_long), 87);
  // The mode is the low two bits taken together: 0xFE ends in binary 10, which is 2, while 0x03
  // below ends in 11. Testing bit 1 alone would wrongly accept the second.
  EXPECT_TRUE(morvane::IsInterruptMode2(v3));
  EXPECT_FALSE(morvane::IsInterruptMode2(Make({{29, 0x03}}, 100)));
}

}  // namespace
