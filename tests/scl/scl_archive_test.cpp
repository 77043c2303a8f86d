#include "scl/scl_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/listing.h"
#include "basic/number.h"
#include "basic/program.h"

namespace {

using scl::Form;

// The name comes back as a std::string so that a table row can be compared with a literal, and a
// mismatch prints both texts.
std::string Name(const char* base, Form form, bool im2, char suffix = scl::kNoSuffix) {
  return scl::MakeMagicName(base, form, im2, suffix).text;
}

struct NameCase {
  const char* what;
  const char* base;
  Form form;
  bool im2;
  char suffix;
  const char* expected;  // 8 name characters and the type letter
};

// A name ends at the first dot or at its limit, eight characters for 48K and six for 128K, and the
// IM2 dollar sign uses one of them: JETPACMAN becomes $JETPACM or $JETPA. In 128K form a final
// digit turns into X, so GAME1 with suffix 0 gives GAMEX0. A suffix follows the name directly but
// replaces the eighth character when the name is full, as in LONGFIL3. Blanks then pad the name to
// eight before the type letter.
TEST(MagicName, FollowsTheNamingRule) {
  const NameCase cases[] = {
      {"48K base with digit", "GAME1", Form::k48, false, ' ', "GAME1   C"},
      {"128K main, digit to X", "GAME1", Form::k128, false, ' ', "GAMEX   C"},
      {"128K bank 0", "GAME1", Form::k128, false, '0', "GAMEX0  C"},
      {"128K bank 7", "GAME1", Form::k128, false, '7', "GAMEX7  C"},
      {"128K paging", "GAME1", Form::k128, false, '8', "GAMEX8  C"},
      {"IM2 48K", "JETPACMAN", Form::k48, true, ' ', "$JETPACMC"},
      {"IM2 128K", "JETPACMAN", Form::k128, true, ' ', "$JETPA  C"},
      {"IM2 128K bank 0", "JETPACMAN", Form::k128, true, '0', "$JETPA0 C"},
      {"stops at first dot", "MY.GAME", Form::k48, false, ' ', "MY      C"},
      {"case kept", "game", Form::k48, false, ' ', "game    C"},
      {"cut at limit 48K", "LONGFILENAME", Form::k48, false, ' ', "LONGFILEC"},
      {"cut at limit 128K", "LONGFILENAME", Form::k128, false, ' ', "LONGFI  C"},
      {"suffix over eighth", "LONGFILENAME", Form::k48, false, '3', "LONGFIL3C"},
      {"suffix after seven", "SEVENCH", Form::k48, false, '3', "SEVENCH3C"},
      {"empty base", "", Form::k48, false, ' ', "        C"},
      {"dot first", ".Z80", Form::k48, false, ' ', "        C"},
      {"dot first IM2", ".Z80", Form::k48, true, ' ', "$       C"},
      {"null base", nullptr, Form::k128, false, ' ', "        C"},
      {"128K empty name keeps no X", "", Form::k128, false, '1', "1       C"},
      {"128K only digit", "7", Form::k128, false, ' ', "X       C"},
      {"48K keeps final digit", "ABCDEFG9", Form::k48, false, ' ', "ABCDEFG9C"},
      {"9 is no suffix", "A", Form::k128, false, '9', "A       C"},
      {"tessolk name", "@", Form::k48, false, ' ', "@       C"},
      {"tessolk name IM2", "@", Form::k48, true, ' ', "$@      C"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Name(c.base, c.form, c.im2, c.suffix), c.expected);
  }
}

// The loader keeps a final digit and has type B, so GAME1 stays GAME1 here while the 128K magic
// name would be GAMEX.
TEST(LoaderName, TakesTheBaseUpToItsDotWithoutMagicRules) {
  EXPECT_STREQ(scl::MakeLoaderName("GAME1").text, "GAME1   B");
  EXPECT_STREQ(scl::MakeLoaderName("LONGFILENAME").text, "LONGFILEB");
  EXPECT_STREQ(scl::MakeLoaderName("MY.GAME").text, "MY      B");
  EXPECT_STREQ(scl::MakeLoaderName("").text, "        B");
}

TEST(QuotedNameLength, CountsCharactersBeforeTheFirstBlank) {
  EXPECT_EQ(scl::QuotedNameLength("GAME    "), 4);
  EXPECT_EQ(scl::QuotedNameLength("LONGFILE"), 8);
  EXPECT_EQ(scl::QuotedNameLength("        "), 0);
  EXPECT_EQ(scl::QuotedNameLength("$       "), 1);
  // Counting ends at the first blank even when more characters follow it.
  EXPECT_EQ(scl::QuotedNameLength("A B     "), 1);
}

// The bytes are line number 1 with its high byte first, the length 0x15 with its low byte first,
// then the line's text. That length counts what follows it, 17 + n, so four letters give 21 and
// the whole line takes 4 + 21 = 25 bytes.
TEST(LoaderSector, HoldsOneBasicLineQuotingTheMainName) {
  uint8_t sector[256];
  // The filler is neither zero nor part of the line, so a byte that the builder leaves untouched
  // fails the zero check at the end.
  std::fill(sector, sector + 256, 0xAA);
  ASSERT_EQ(scl::BuildLoaderSector("GAME    ", sector), 4);
  const std::vector<uint8_t> expected = {0x00, 0x01, 0x15, 0x00, 0xF9, 0xC0, 0x30, 0x0E, 0x00,
                                         0x00, 0x03, 0x3D, 0x00, 0x3A, 0xEA, 0x3A, 0xEC, 0x22,
                                         'G',  'A',  'M',  'E',  0x22, 0xAF, 0x0D};
  ASSERT_EQ(expected.size(), 25u);  // 21 + n
  EXPECT_EQ(std::vector<uint8_t>(sector, sector + 25), expected);
  for (int i = 25; i < 256; ++i) ASSERT_EQ(sector[i], 0) << i;
}

// What a user reads of it, and what USR receives.
TEST(LoaderSector, ListsAsUsr0AndEntersTrDos) {
  uint8_t sector[256];
  const int n = scl::BuildLoaderSector("GAME    ", sector);
  const basic::ReadOutcome read = basic::ReadProgram(sector, 21u + n, 21u + n);
  ASSERT_EQ(read.fault, basic::ReadFault::kNone);
  EXPECT_EQ(basic::ListProgram(read.program), "    1 RANDOMIZE USR 0: REM : GO TO \"GAME\"CODE \n");
  // The text starts with the RANDOMIZE and USR tokens and the digit 0, so the number mark is at
  // index 3 and its five-byte value starts at index 4. The listing shows the digit, while USR gets
  // the hidden value 0x3D03, which is 15619.
  ASSERT_EQ(read.program.lines[0].text[3], basic::kNumberMark);
  EXPECT_EQ(basic::DecodeNumber(&read.program.lines[0].text[4]), 15619);
}

TEST(LoaderSector, EmptyAndFullNames) {
  uint8_t sector[256];
  ASSERT_EQ(scl::BuildLoaderSector("        ", sector), 0);
  // With no name the length falls to 17 and the two quotes stand side by side; with eight letters
  // it is 25 and everything after the name moves up by eight.
  EXPECT_EQ(sector[2], 0x11);
  EXPECT_EQ(sector[17], 0x22);
  EXPECT_EQ(sector[18], 0x22);
  EXPECT_EQ(sector[19], 0xAF);
  EXPECT_EQ(sector[20], 0x0D);
  EXPECT_EQ(sector[21], 0x00);
  ASSERT_EQ(scl::BuildLoaderSector("LONGFILE", sector), 8);
  EXPECT_EQ(sector[2], 0x19);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sector + 18), 8), "LONGFILE");
  EXPECT_EQ(sector[26], 0x22);
  EXPECT_EQ(sector[28], 0x0D);
}

TEST(PagingSector, HoldsThePortValueAtOffsetOne) {
  uint8_t sector[256];
  std::fill(sector, sector + 256, 0xAA);
  scl::BuildPagingSector(0x17, sector);
  EXPECT_EQ(sector[1], 0x17);
  for (int i = 0; i < 256; ++i) {
    if (i != 1) {
      ASSERT_EQ(sector[i], 0) << i;
    }
  }
}

TEST(Entry, FieldsInFileOrderLittleEndian) {
  uint8_t out[14];
  // The sector count goes with the length: 0x4000 bytes fill 64 sectors of 256.
  scl::EncodeEntry("GAMEX0  C", 0xC000, 0x4000, 64, out);
  const std::vector<uint8_t> expected = {'G', 'A', 'M',  'E',  'X',  '0',  ' ',
                                         ' ', 'C', 0x00, 0xC0, 0x00, 0x40, 64};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 14), expected);
  uint8_t start[9];
  scl::EncodeArchiveStart(7, start);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(start), 8), "SINCLAIR");
  EXPECT_EQ(start[8], 7);
}

// Bytes read as signed would lower the sum; unsigned they give 255 + 255 + 1 + 128 = 639, or
// 0x27F. A length of 0 returns the running sum unchanged.
TEST(Checksum, SumsUnsignedBytesIntoThirtyTwoBits) {
  const uint8_t bytes[] = {0xFF, 0xFF, 0x01, 0x80};
  EXPECT_EQ(scl::AddToChecksum(0, bytes, 4), 0x27Fu);
  EXPECT_EQ(scl::AddToChecksum(10, bytes, 0), 10u);
  // This sum is 33584775, far more than 16 bits can hold, so a narrower total would fail.
  std::vector<uint8_t> big(131705, 0xFF);
  EXPECT_EQ(scl::AddToChecksum(0, big.data(), big.size()), 131705u * 255u);
}

TEST(MagicFrame, WordsGoPcFirstAndRWordLast) {
  // The last three values are single bytes. The first two share a word, 0x04 low and 0x3F high,
  // and 0x7E becomes the high half of the last word over a zero low half.
  scl::MagicFrame f{0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0xBBCC, 0xDDEE,
                    0x0102, 0x0304, 0x0506, 0x0708, 0x04,   0x3F,   0x7E};
  const auto words = scl::FrameWordsInPushOrder(f);
  const std::array<uint16_t, 13> expected = {0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0xBBCC, 0xDDEE,
                                             0x0102, 0x0304, 0x0506, 0x0708, 0x3F04, 0x7E00};
  EXPECT_EQ(words, expected);
}

TEST(PushWord, StoresHighByteFirstAndWrapsAtZero) {
  std::vector<std::pair<uint16_t, uint8_t>> stores;
  auto store = [&](uint16_t address, uint8_t value, bool) { stores.push_back({address, value}); };
  // From stack pointer 0 the high byte goes to 0xFFFF and the low byte to 0xFFFE, which is also
  // the new stack pointer.
  EXPECT_EQ(scl::PushWord(0, 0xABCD, store), 0xFFFE);
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ(stores[0], std::make_pair(uint16_t{0xFFFF}, uint8_t{0xAB}));
  EXPECT_EQ(stores[1], std::make_pair(uint16_t{0xFFFE}, uint8_t{0xCD}));
}

}  // namespace

namespace {

// An archive of two files read back: entries and sectors where they stand;
// any cut, a wrong signature or checksum, or bytes after the checksum make
// no archive.
TEST(ReadArchive, FilesOfAWholeArchiveAndNothingElse) {
  std::vector<uint8_t> archive(scl::kArchiveStartSize + 2 * scl::kSclEntrySize);
  scl::EncodeArchiveStart(2, archive.data());
  scl::EncodeEntry("loader  B", 0x0102, 0x0304, 1, archive.data() + scl::kArchiveStartSize);
  scl::EncodeEntry("game    C", 0x8000, 0x0200, 2,
                   archive.data() + scl::kArchiveStartSize + scl::kSclEntrySize);
  for (int k = 0; k < 3 * 256; ++k) archive.push_back(static_cast<uint8_t>(k * 7));
  const std::size_t data = scl::kArchiveStartSize + 2 * scl::kSclEntrySize;
  const uint32_t sum = scl::AddToChecksum(0, archive.data(), archive.size());
  for (int i = 0; i < 4; ++i) archive.push_back(static_cast<uint8_t>(sum >> (8 * i)));

  std::vector<scl::ArchiveFile> files;
  ASSERT_TRUE(scl::ReadArchive(archive.data(), archive.size(), &files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(std::string(files[0].file.name, files[0].file.name + 8), "loader  ");
  EXPECT_EQ(files[0].file.type, 'B');
  EXPECT_EQ(files[0].file.start, 0x0102);
  EXPECT_EQ(files[0].file.length, 0x0304);
  EXPECT_EQ(files[0].file.sectors, 1);
  EXPECT_EQ(files[0].data, archive.data() + data);
  EXPECT_EQ(files[1].file.type, 'C');
  EXPECT_EQ(files[1].file.sectors, 2);
  EXPECT_EQ(files[1].data, archive.data() + data + 256);

  std::vector<uint8_t> wrong_sum = archive;
  wrong_sum.back() ^= 1;
  std::vector<uint8_t> unsigned_ = archive;
  unsigned_[0] = 'X';
  std::vector<uint8_t> longer = archive;
  longer.push_back(0);
  const std::vector<std::vector<uint8_t>> bad = {
      wrong_sum, unsigned_, longer,
      std::vector<uint8_t>(archive.begin(), archive.end() - 1),
      std::vector<uint8_t>(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(data)),
      std::vector<uint8_t>(archive.begin(), archive.begin() + 12)};
  for (const std::vector<uint8_t>& bytes : bad) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(scl::ReadArchive(bytes.data(), bytes.size(), &files));
  }
}

}  // namespace
