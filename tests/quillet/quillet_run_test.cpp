// Runs both builds of quillet in a scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "builders/tap_builder.h"
#include "builders/trd_reader.h"
#include "support/program_run.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::kTrdImageSize;
using zxtest::Payload;
using zxtest::RawBlock;
using zxtest::ReadTrdDiskInfo;
using zxtest::ReadTrdEntry;
using zxtest::RunSummary;
using zxtest::TapBytes;
using zxtest::TapData;
using zxtest::Tape;
using zxtest::TapHeader;
using zxtest::TrdDiskInfo;
using zxtest::TrdEntry;

// The name must have at most 10 characters: a longer one would wrap the unsigned subtraction and
// make the string constructor throw. "p300" gets six blanks.
std::string Padded(const std::string& name) { return name + std::string(10 - name.size(), ' '); }

// The 16 catalogue bytes of a file: name (first 8), type letter, two words,
// sectors, first sector and track.
Bytes EntryBytes(const std::string& name, char type, uint16_t w9, uint16_t w11, uint8_t count,
                 uint8_t sector, uint8_t track) {
  const std::string padded = Padded(name);
  Bytes e(padded.begin(), padded.begin() + 8);
  e.push_back(static_cast<uint8_t>(type));
  // Words go low byte first: 0x0120 becomes 0x20, 0x01. With the three bytes that follow, the
  // entry comes to 8 + 1 + 4 + 3 = 16 bytes.
  for (uint16_t w : {w9, w11}) {
    e.push_back(static_cast<uint8_t>(w & 0xFF));
    e.push_back(static_cast<uint8_t>(w >> 8));
  }
  e.push_back(count);
  e.push_back(sector);
  e.push_back(track);
  return e;
}

// Catalogue entry k is `entry`, and the sectors it names hold `data`, then
// `trailer`, then zeros.
void ExpectFile(const Bytes& image, int k, const Bytes& entry, const Bytes& data,
                const Bytes& trailer) {
  // A fatal check here ends this helper but not the test that called it; the size comes first
  // because everything below indexes the image.
  ASSERT_EQ(image.size(), kTrdImageSize);
  const TrdEntry got = ReadTrdEntry(image, static_cast<std::size_t>(k));
  EXPECT_EQ(got.bytes, entry) << "entry " << k;
  // The place is read from the image's own entry, so the bounds are checked before data is
  // compared. A file of no sectors has start equal to end, and passes with empty data and trailer.
  const std::size_t start = got.offset();
  const std::size_t end = start + 256u * got.sectors;
  ASSERT_LE(end, image.size());
  ASSERT_LE(data.size() + trailer.size(), end - start);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + start)) << "data " << k;
  EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), image.begin() + start + data.size()))
      << "trailer " << k;
  for (std::size_t i = start + data.size() + trailer.size(); i < end; ++i) {
    ASSERT_EQ(image[i], 0) << "fill of file " << k << " at " << i;
  }
}

// Everything from `from` to the end of the image is zero.
bool ZeroFrom(const Bytes& image, std::size_t from) {
  for (std::size_t i = from; i < image.size(); ++i) {
    if (image[i] != 0) return false;
  }
  return true;
}

std::string ListingLine(const char* kind, const std::string& name, unsigned length,
                        const std::string& tail) {
  char text[128];
  // %10s would pad on the left, while the listing pads on the right, so names must come in already
  // padded. The kind likewise must be ten characters wide.
  std::snprintf(text, sizeof text, "%s %10s, %5u byte(s)%s\n", kind, name.c_str(), length,
                tail.c_str());
  return text;
}

std::string CodeLine(const std::string& name, unsigned length, uint16_t address) {
  char tail[32];
  std::snprintf(tail, sizeof tail, ", start address 0x%04x", address);
  return ListingLine("Code      ", Padded(name), length, tail);
}

class QuilletRun : public zxtest::ProgramRun {};

TEST_P(QuilletRun, NoArgumentPrintsUsage) {
  EXPECT_EQ(Summary(RunIn({}, {})),
            (RunSummary{
                1,
                "",
                "Usage : quillet file1.tap [file2.tap ...]\n\tcreates TRD file[s] file1.trd ...\n",
                {}}));
}

TEST_P(QuilletRun, OneScreenOfCodeMakesTheWholeImage) {
  const Bytes screen = Payload(6912, 3);
  Put("scr.tap", Tape().Code("picture", screen, 0x4000).bytes());
  auto r = Run({"scr.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Code       picture   ,  6912 byte(s), start address 0x4000\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"scr.tap", "scr.trd"}));

  Bytes expected(kTrdImageSize, 0);
  // 6912 bytes are exactly 27 sectors. The file starts at sector 0 of track 1, so the next free
  // place is sector 11 of track 2 (27 = 16 + 11), and 2544 - 27 = 2517 sectors stay free.
  const Bytes entry = EntryBytes("picture", 'C', 0x4000, 6912, 27, 0, 1);
  std::copy(entry.begin(), entry.end(), expected.begin());
  const Bytes info = zxtest::QuilletDiskInfoSector(11, 2, 1, 2517);
  std::copy(info.begin(), info.end(), expected.begin() + zxtest::kTrdInfoOffset);
  std::copy(screen.begin(), screen.end(), expected.begin() + 4096);
  EXPECT_EQ(Read("scr.trd"), expected);
}

// A first name byte 0x00 would end the catalogue and 0x01 make a deleted
// file: each is written '_', and every file stays on the disk.
TEST_P(QuilletRun, FirstNameByteThatTrdosReadsAsAMark) {
  Tape tape;
  // The length 6 is needed because a literal that begins with NUL would otherwise make an empty
  // string.
  tape.Code(std::string("\0first", 6), Payload(10, 1), 0x8000)
      .Code("\x01second", Payload(10, 2), 0x8000)
      .Code("third", Payload(10, 3), 0x8000);
  Put("names.tap", tape.bytes());
  auto r = Run({"names.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Code       _first    ,    10 byte(s), start address 0x8000\n"
            "Code       _second   ,    10 byte(s), start address 0x8000\n"
            "Code       third     ,    10 byte(s), start address 0x8000\n");
  const Bytes image = Read("names.trd");
  const char* const names[] = {"_first  ", "_second ", "third   "};
  for (std::size_t k = 0; k < 3; ++k) {
    const TrdEntry entry = ReadTrdEntry(image, k);
    EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.begin() + 8), names[k]);
  }
  EXPECT_EQ(ReadTrdDiskInfo(image).files, 3);
}

TEST_P(QuilletRun, ProgramsArraysAndCodeWithTheirTrailers) {
  Tape tape;
  tape.File(0, "p300", Payload(300, 1), 10, 0x0120)
      .File(0, "p252", Payload(252, 2), 0xC350, 252)
      .File(0, "p253", Payload(253, 3), 0, 200)
      .Add(zxtest::TapArrayHeader(1, "nums", 50, 0x81))
      .Add(TapData(Payload(50, 4)))
      .Add(zxtest::TapArrayHeader(2, "chars", 20, 0xC1))
      .Add(TapData(Payload(20, 5)))
      .Code("empty", {}, 0x1234)
      .Code("c256", Payload(256, 6), 0xFEDC)
      .Add(TapData(Payload(100, 7)));
  Put("mix.tap", tape.bytes());
  auto r = Run({"mix.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Of the three start values, 10 and 0 are listed as lines, while 0xC350 (50000) is not and yet
  // goes into the trailer unchanged.
  EXPECT_EQ(r.out, ListingLine("Basic     ", Padded("p300"), 300, ", start line 10") +
                       ListingLine("Basic     ", Padded("p252"), 252, "") +
                       ListingLine("Basic     ", Padded("p253"), 253, ", start line 0") +
                       ListingLine("Array A[] ", Padded("nums"), 50, "") +
                       ListingLine("Array A$[]", Padded("chars"), 20, "") +
                       ListingLine("Code      ", Padded("empty"), 0, ", start address 0x1234") +
                       ListingLine("Code      ", Padded("c256"), 256, ", start address 0xfedc") +
                       ListingLine("Code      ", "code01    ", 100, ", start address 0x0000"));
  const Bytes image = Read("mix.trd");
  // The four trailer bytes count towards the sectors: 300 + 4 needs 2, 252 + 4 fills 1 exactly,
  // and 253 + 4 spills into a second.
  ExpectFile(image, 0, EntryBytes("p300", 'B', 300, 0x0120, 2, 0, 1), Payload(300, 1),
             {0x80, 0xAA, 0x0A, 0x00});
  ExpectFile(image, 1, EntryBytes("p252", 'B', 252, 252, 1, 2, 1), Payload(252, 2),
             {0x80, 0xAA, 0x50, 0xC3});
  ExpectFile(image, 2, EntryBytes("p253", 'B', 253, 200, 2, 3, 1), Payload(253, 3),
             {0x80, 0xAA, 0x00, 0x00});
  ExpectFile(image, 3, EntryBytes("nums", 'D', 0, 50, 1, 5, 1), Payload(50, 4),
             {0x80, 0xAA, 0x00, 0x81});
  ExpectFile(image, 4, EntryBytes("chars", 'D', 0, 20, 1, 6, 1), Payload(20, 5),
             {0x80, 0xAA, 0x00, 0xC1});
  // An empty file takes an entry but no sector, so it and the file after it both name sector 7.
  ExpectFile(image, 5, EntryBytes("empty", 'C', 0x1234, 0, 0, 7, 1), {}, {});
  ExpectFile(image, 6, EntryBytes("c256", 'C', 0xFEDC, 256, 1, 7, 1), Payload(256, 6), {});
  ExpectFile(image, 7, EntryBytes("code01", 'C', 0, 100, 1, 8, 1), Payload(100, 7), {});
  EXPECT_TRUE(std::all_of(image.begin() + 8 * 16, image.begin() + zxtest::kTrdInfoOffset,
                          [](uint8_t b) { return b == 0; }));
  const TrdDiskInfo info = ReadTrdDiskInfo(image);
  EXPECT_EQ(info.first_sector, 9);
  EXPECT_EQ(info.first_track, 1);
  EXPECT_EQ(info.files, 8);
  EXPECT_EQ(info.free, 2544 - 9);
  EXPECT_TRUE(ZeroFrom(image, (16 + 9) * 256));
}

// The letter of an array is the name byte less 64 (number) or 128
// (character), modulo 256, and lists as that very byte, NUL included.
TEST_P(QuilletRun, ArrayLettersListAsTheirBytesWhateverTheNameByte) {
  using namespace std::string_literals;
  // The line is a std::string, and those with a NUL carry the s suffix, since a plain literal
  // would be cut at the NUL. Worked cases: 0x81 - 64 = 0x41, which is A; 0x3F - 64 wraps to 0xFF;
  // 0xC1 - 128 = 0x41 again.
  const struct {
    uint8_t type, name_byte;
    std::string line;
  } cases[] = {
      {1, 0x81, "Array A[]  nums      ,     2 byte(s)\n"},
      {1, 0x40, "Array \0[]  nums      ,     2 byte(s)\n"s},
      {1, 0x80, "Array @[]  nums      ,     2 byte(s)\n"},
      {1, 0x00, "Array \xC0[]  nums      ,     2 byte(s)\n"},
      {1, 0x3F, "Array \xFF[]  nums      ,     2 byte(s)\n"},
      {1, 0xC1, "Array \x81[]  nums      ,     2 byte(s)\n"},
      {1, 0xFF, "Array \xBF[]  nums      ,     2 byte(s)\n"},
      {2, 0xC1, "Array A$[] text      ,     2 byte(s)\n"},
      {2, 0x80, "Array \0$[] text      ,     2 byte(s)\n"s},
      {2, 0x00, "Array \x80$[] text      ,     2 byte(s)\n"},
      {2, 0x40, "Array \xC0$[] text      ,     2 byte(s)\n"},
      {2, 0x7F, "Array \xFF$[] text      ,     2 byte(s)\n"},
      {2, 0xFF, "Array \x7F$[] text      ,     2 byte(s)\n"},
  };
  Tape tape;
  std::string listing;
  for (const auto& c : cases) {
    tape.Add(zxtest::TapArrayHeader(c.type, c.type == 1 ? "nums" : "text", 2, c.name_byte))
        .Add(TapData({c.name_byte, 0}));
    listing += c.line;
  }
  // A file after the arrays shows that the listing runs on past the NUL bytes. Thirteen arrays and
  // this one make 14 files.
  tape.Code("after", {1}, 0x8000);
  listing += "Code       after     ,     1 byte(s), start address 0x8000\n";
  Put("arrays.tap", tape.bytes());
  auto r = Run({"arrays.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, listing);
  EXPECT_EQ(ReadTrdDiskInfo(Read("arrays.trd")).files, 14);
}

// Ten code files of 9 x 255 + 249 sectors fill the disk exactly.
Tape FullDisk() {
  // 9 x 255 + 249 = 2544 sectors, which is 159 tracks of 16, all but track 0. Code has no trailer,
  // so the lengths can be whole sectors with nothing spilling over.
  Tape tape;
  for (int i = 0; i < 9; ++i) {
    tape.Code("full" + std::to_string(i), Payload(255 * 256, static_cast<uint8_t>(i)), 0x8000);
  }
  tape.Code("last", Payload(249 * 256, 77), 0x6000);
  return tape;
}

// The listing of FullDisk's tape.
std::string FullDiskListing() {
  std::string listing;
  for (int i = 0; i < 9; ++i) listing += CodeLine("full" + std::to_string(i), 255 * 256, 0x8000);
  return listing + CodeLine("last", 249 * 256, 0x6000);
}

TEST_P(QuilletRun, ExactlyFullDisk) {
  Put("full.tap", FullDisk().bytes());
  auto r = Run({"full.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, FullDiskListing());
  const Bytes image = Read("full.trd");
  ASSERT_EQ(image.size(), kTrdImageSize);
  const TrdDiskInfo info = ReadTrdDiskInfo(image);
  // A full disk points one past its last track: tracks run from 0 to 159, so the next free place
  // would be sector 0 of track 160.
  EXPECT_EQ(info.first_sector, 0);
  EXPECT_EQ(info.first_track, 160);
  EXPECT_EQ(info.files, 10);
  EXPECT_EQ(info.free, 0);
  // Nine files take 2295 sectors = 143 x 16 + 7, so the last one starts at sector 7 of track 144,
  // counting from track 1.
  ExpectFile(image, 9, EntryBytes("last", 'C', 0x6000, 249 * 256, 249, 7, 144),
             Payload(249 * 256, 77), {});
}

TEST_P(QuilletRun, OneSectorTooManyStopsTheRun) {
  Tape tape = FullDisk();
  tape.Code("extra", {0x42}, 0x9000);
  Put("over.tap", tape.bytes());
  Put("next.tap", Tape().Code("n", {1}, 1).bytes());
  auto r = Run({"over.tap", "next.tap"});
  EXPECT_EQ(r.status, 1);
  // The file that does not fit is still listed; next.tap is not, as the run has ended by then.
  EXPECT_EQ(r.out, FullDiskListing() + CodeLine("extra", 1, 0x9000));
  EXPECT_EQ(r.err, "Pro ulozeni bloku 'extra     ' z TAP souboru over.tap je nedostatek mista !\n");
  // A disk that cannot hold the tape is no image: none is left.
  EXPECT_EQ(Files(), (std::vector<std::string>{"next.tap", "over.tap"}));
}

TEST_P(QuilletRun, PastTheCatalogueTapeFilesAreListedAndNamed) {
  Tape tape;
  for (int i = 0; i < 130; ++i)
    tape.Code("f" + std::to_string(i), {static_cast<uint8_t>(i)}, static_cast<uint16_t>(i));
  Put("many.tap", tape.bytes());
  auto r = Run({"many.tap"});
  EXPECT_EQ(r.status, 0);
  std::string listing;
  for (int i = 0; i < 130; ++i)
    listing += CodeLine("f" + std::to_string(i), 1, static_cast<uint16_t>(i));
  EXPECT_EQ(r.out, listing);
  EXPECT_EQ(r.err,
            "Blok 'f128      ' z TAP souboru many.tap se uz nevejde do katalogu (nejvic 128 "
            "souboru), bude ignorovan !\n"
            "Blok 'f129      ' z TAP souboru many.tap se uz nevejde do katalogu (nejvic 128 "
            "souboru), bude ignorovan !\n");
  const Bytes image = Read("many.trd");
  ASSERT_EQ(image.size(), kTrdImageSize);
  // Entry 127 follows 127 single sectors, and 127 = 7 x 16 + 15 gives sector 15 of track 8. The
  // two files left off take no sectors, so 128 are used.
  EXPECT_EQ(ReadTrdEntry(image, 127).bytes, EntryBytes("f127", 'C', 127, 1, 1, 15, 8));
  EXPECT_EQ(ReadTrdDiskInfo(image).files, 128);
  EXPECT_EQ(ReadTrdDiskInfo(image).free, 2544 - 128);
  EXPECT_EQ(Files(), (std::vector<std::string>{"many.tap", "many.trd"}));
}

TEST_P(QuilletRun, TapeFileOverTwoHundredFiftyFiveSectorsIsLeftOff) {
  Tape tape;
  // 65280 bytes are 255 sectors, the most that the one-byte count can hold. Code may reach that
  // length, a program just 65276, because its trailer adds 4: 65277 + 4 = 65281 needs a 256th
  // sector.
  tape.Code("before", {1, 2, 3}, 0x5000)
      .Code("huge", Payload(65281, 8), 0x0100)
      .Code("fits", Payload(65280, 9), 0x0200)
      .File(0, "bigprog", Payload(65277, 10), 1, 65277)
      .File(0, "okprog", Payload(65276, 11), 2, 65276);
  Put("big.tap", tape.bytes());
  auto r = Run({"big.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CodeLine("before", 3, 0x5000) + CodeLine("huge", 65281, 0x0100) +
                       CodeLine("fits", 65280, 0x0200) +
                       ListingLine("Basic     ", Padded("bigprog"), 65277, ", start line 1") +
                       ListingLine("Basic     ", Padded("okprog"), 65276, ", start line 2"));
  EXPECT_EQ(
      r.err,
      "Blok 'huge      ' z TAP souboru big.tap je na TR-DOS soubor prilis dlouhy (vic nez 255 "
      "sektoru), bude ignorovan !\n"
      "Blok 'bigprog   ' z TAP souboru big.tap je na TR-DOS soubor prilis dlouhy (vic nez 255 "
      "sektoru), bude ignorovan !\n");
  const Bytes image = Read("big.trd");
  ExpectFile(image, 0, EntryBytes("before", 'C', 0x5000, 3, 1, 0, 1), {1, 2, 3}, {});
  ExpectFile(image, 1, EntryBytes("fits", 'C', 0x0200, 65280, 255, 1, 1), Payload(65280, 9), {});
  // The files left off leave no gap: 1 + 255 = 256 sectors come before this one, which is 16 full
  // tracks, so it starts at sector 0 of track 17.
  ExpectFile(image, 2, EntryBytes("okprog", 'B', 65276, 65276, 255, 0, 17), Payload(65276, 11),
             {0x80, 0xAA, 0x02, 0x00});
  EXPECT_EQ(ReadTrdDiskInfo(image).files, 3);
}

TEST_P(QuilletRun, PairingWarningsAndMadeUpNames) {
  Tape tape;
  // A data block with no pending header gets an invented name: 6912 bytes make a screen at 0x4000,
  // while the 100 bytes further down make code at 0. Both kinds share one counter, hence screen01
  // and then code02.
  tape.Add(TapData(Payload(6912, 1)))         // screen01
      .Add(TapHeader(3, "dropped", 9, 0, 0))  // replaced silently
      .Add(TapHeader(0, "prog", 5, 0x8000, 5))
      .Add(TapData(Payload(5, 2)))
      .Add(TapHeader(3, "wrong", 100, 0x4000, 0))
      .Add(TapData(Payload(99, 3)))           // length warning
      .Add(TapData(Payload(100, 4)))          // code02
      .Add(TapHeader(3, "orphan", 1, 0, 0));  // pending at the end
  Put("pair.tap", tape.bytes());
  auto r = Run({"pair.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Code       screen01  ,  6912 byte(s), start address 0x4000\n"
            "Basic      prog      ,     5 byte(s)\n"
            "Code       code02    ,   100 byte(s), start address 0x0000\n");
  // The mismatch uses up the header along with the block, so the next block of 100 bytes, though
  // it has the declared length, counts as headerless.
  EXPECT_EQ(r.err,
            "V TAP souboru pair.tap za hlavickou wrong      nasleduje blok s jinou delkou,\n"
            "nez deklaruje hlavicka ! Hlavicka i blok budou ignorovany !\n");
  const Bytes image = Read("pair.trd");
  ExpectFile(image, 0, EntryBytes("screen01", 'C', 0x4000, 6912, 27, 0, 1), Payload(6912, 1), {});
  // 0x8000 as start value is not listed as a line, yet the trailer stores it, low byte first.
  ExpectFile(image, 1, EntryBytes("prog", 'B', 5, 5, 1, 11, 2), Payload(5, 2),
             {0x80, 0xAA, 0x00, 0x80});
  ExpectFile(image, 2, EntryBytes("code02", 'C', 0, 100, 1, 12, 2), Payload(100, 4), {});
  EXPECT_EQ(ReadTrdDiskInfo(image).files, 3);
}

TEST_P(QuilletRun, TapeEndsAtAFaultOrACutAndTheRunGoesOn) {
  // Each tail follows one good file. A fault in the format is reported, while a tape that just
  // stops short ends without a word; either way the file before it is kept.
  const struct {
    const char* name;
    TapBytes tail;
    const char* err;
  } cases[] = {
      {"format fault", RawBlock({0x42, 0x00}), ": flag byte 00h or FFh is expected !\n"},
      {"lone final byte", {0x07}, ""},
      {"block cut short",
       [] {
         TapBytes t = TapData(Payload(30));
         t.resize(t.size() - 5);
         return t;
       }(),
       ""},
      {"cut after a header",
       [] {
         TapBytes t = TapHeader(3, "late", 4, 0, 0);
         TapBytes d = TapData({0xFF, 0xFF, 0xFF, 0xFF});
         // Four bytes hold the length word, the flag and a single payload byte, so the header
         // before them never gets its data and is not listed.
         t.insert(t.end(), d.begin(), d.begin() + 4);
         return t;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tape tape;
    tape.Code("good", {9, 8, 7}, 0x7000).Add(c.tail);
    const auto r =
        RunIn({{"bad.tap", tape.bytes()}, {"next.tap", Tape().Code("next", {1}, 1).bytes()}},
              {"bad.tap", "next.tap"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Code       good      ,     3 byte(s), start address 0x7000\n"
              "Code       next      ,     1 byte(s), start address 0x0001\n");
    EXPECT_EQ(r.err, c.err);
    const Bytes image = r.Read("bad.trd");
    ExpectFile(image, 0, EntryBytes("good", 'C', 0x7000, 3, 1, 0, 1), {9, 8, 7}, {});
    EXPECT_EQ(ReadTrdDiskInfo(image).files, 1);
    EXPECT_EQ(r.Read("next.trd").size(), kTrdImageSize);
  }
}

TEST_P(QuilletRun, FaultInTheFirstBlockWritesNoImage) {
  // Type 9 is none of the known types 0 to 3. With nothing staged before the fault there is
  // nothing to write, unlike a fault after a good file.
  Put("bad.tap", TapHeader(9, "x", 1, 0, 0));
  auto r = Run({"bad.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, ": unknown block type in TAP header !\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"bad.tap"});
}

TEST_P(QuilletRun, UnopenableArgumentStopsTheRun) {
  Put("good.tap", Tape().Code("g", {1}, 1).bytes());
  auto r = Run({"missing.tap", "good.tap"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "missing.tap: No such file or directory\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"good.tap"});
}

TEST_P(QuilletRun, ReadErrorIsReportedAndTheRunGoesOn) {
  // A directory can be opened for reading on Linux, and the failure comes with the first read.
  // That is why this run goes on with status 0, where an argument that cannot be opened ends it.
  ASSERT_EQ(mkdir(dir_.File("dir.tap").c_str(), 0700), 0);
  Put("good.tap", Tape().Code("g", {1}, 1).bytes());
  auto r = Run({"dir.tap", "good.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "dir.tap: Is a directory\n");
  EXPECT_TRUE(zxtest::FileExists(dir_.File("good.trd")));
}

TEST_P(QuilletRun, ImagesLandInTheCurrentDirectory) {
  ASSERT_EQ(mkdir(dir_.File("a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir_.File("b").c_str(), 0700), 0);
  Put("a/GAME.TAP", Tape().Code("first", {1}, 1).bytes());
  Put("b/GAME.TAP", Tape().Code("second", {2}, 2).bytes());
  auto r = Run({"a/GAME.TAP", "b/GAME.TAP"});
  EXPECT_EQ(r.status, 0);
  // Both tapes map to GAME.trd, so the second image replaces the first. Directory parts are
  // dropped, and the extension is replaced in upper and mixed case too.
  EXPECT_EQ(Files(), (std::vector<std::string>{"GAME.trd", "a", "b"}));
  EXPECT_EQ(ReadTrdEntry(Read("GAME.trd"), 0).bytes, EntryBytes("second", 'C', 2, 1, 1, 0, 1));
  // A backslash separates on both builds, and is looked for before a slash.
  Put("C:\\SPECTRUM\\x.Tap", Tape().Code("third", {3}, 3).bytes());
  r = Run({"C:\\SPECTRUM\\x.Tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadTrdEntry(Read("x.trd"), 0).bytes, EntryBytes("third", 'C', 3, 1, 1, 0, 1));
}

TEST_P(QuilletRun, NameTooLongForTheSystemGetsItsReport) {
  // 255 characters is the longest file name Linux commonly allows, so the tape itself can be
  // created; having no extension, it gets the four characters of .trd added.
  const std::string name(255, 'n');  // the image name would have 259 characters
  Put(name, Tape().Code("x", {1}, 1).bytes());
  auto r = Run({name});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Code       x         ,     1 byte(s), start address 0x0001\n");
  EXPECT_EQ(r.err, name + ".trd: File name too long\n");
  EXPECT_EQ(Files(), std::vector<std::string>{name});
}

TEST_P(QuilletRun, FailedImageWriteIsReportedAndStopsTheRun) {
  Put("full.tap", Tape().Code("x", Payload(5000), 1).bytes());
  Put("next.tap", Tape().Code("y", {1}, 1).bytes());
  // Writes to /dev/full fail with ENOSPC, and the image is written through the link, so the disk
  // seems full.
  ASSERT_EQ(symlink("/dev/full", dir_.File("full.trd").c_str()), 0);
  auto r = Run({"full.tap", "next.tap"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "full.trd: No space left on device\n");
  // The link stays, the staging files are gone and next.tap has no image.
  EXPECT_EQ(Files(), (std::vector<std::string>{"full.tap", "full.trd", "next.tap"}));
}

TEST_P(QuilletRun, StagingFileThatCannotBeCreatedStopsTheRun) {
  // A directory under the second staging name lets the first file be staged and stops the second.
  ASSERT_EQ(mkdir(dir_.File("_ZX0001_.@@@").c_str(), 0700), 0);
  Put("s.tap", Tape().Code("one", {1}, 1).Code("two", {2}, 2).Code("three", {3}, 3).bytes());
  auto r = Run({"s.tap"});
  EXPECT_EQ(r.status, 1);
  // A file is listed before it is staged, so "two" appears and "three" does not.
  EXPECT_EQ(r.out,
            "Code       one       ,     1 byte(s), start address 0x0001\n"
            "Code       two       ,     1 byte(s), start address 0x0002\n");
  EXPECT_EQ(r.err, "_ZX0001_.@@@: Is a directory\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"_ZX0001_.@@@", "s.tap"}));
}

TEST_P(QuilletRun, StagingReplacesWhatStandsUnderItsNameWithoutFollowingLinks) {
  zxtest::WriteFile(dir_.File("victim"), std::string("keep me"));
  // Writing through this link would overwrite victim, so the link itself has to give way to the
  // new staging file.
  ASSERT_EQ(symlink("victim", dir_.File("_ZX0000_.@@@").c_str()), 0);
  zxtest::WriteFile(dir_.File("_ZX0001_.@@@"), std::string("old staging file"));
  Put("s.tap", Tape().Code("one", {1}, 1).Code("two", {2}, 2).bytes());
  auto r = Run({"s.tap"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Read("victim"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"s.tap", "s.trd", "victim"}));
  ExpectFile(Read("s.trd"), 0, EntryBytes("one", 'C', 1, 1, 1, 0, 1), {1}, {});
}

// The image is a pipe read by a second thread: while quillet writes it, the
// staging files stand in the directory.
TEST_P(QuilletRun, StagingFilesStandDuringTheRunAndGoAfter) {
  Put("t.tap", Tape().File(0, "prog", {5, 6, 7}, 0x0102, 0x0304).Add(TapData({0xAB})).bytes());
  ASSERT_EQ(mkfifo(dir_.File("t.trd").c_str(), 0600), 0);
  std::vector<std::string> during;
  Bytes staged0, staged1, image;
  std::thread reader([&] {
    // Without O_NONBLOCK this open would wait for a writer, for good if the program never opened
    // the image; poll bounds the wait at 30 seconds.
    int fd = open(dir_.File("t.trd").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    pollfd wait_for_data{fd, POLLIN, 0};
    poll(&wait_for_data, 1, 30000);
    // Nothing has been read yet, and the image is far larger than a Linux pipe holds by default,
    // so the program is stuck in its write while the directory is looked at.
    during = Files();
    staged0 = Read("_ZX0000_.@@@");
    staged1 = Read("_ZX0001_.@@@");
    // Back to blocking reads, so that an empty pipe means waiting and the loop ends when the
    // writer closes.
    fcntl(fd, F_SETFL, 0);
    uint8_t chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
      image.insert(image.end(), chunk, chunk + got);
    close(fd);
  });
  auto r = Run({"t.tap"});
  // The vectors are filled by the thread, so they may be read after the join and not before.
  reader.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(during, (std::vector<std::string>{"_ZX0000_.@@@", "_ZX0001_.@@@", "t.tap", "t.trd"}));
  // Record layout: a valid byte, the type, ten name bytes, two zero bytes, then length, start
  // value and second parameter as words with the low byte first, so 0x0102 is stored as 2, 1. The
  // data follows from byte 20.
  EXPECT_EQ(staged0, (Bytes{1, 0, 'p', 'r', 'o', 'g', ' ', ' ', ' ', ' ', ' ', ' ',
                            0, 0, 3,   0,   2,   1,   4,   3,   5,   6,   7}));
  EXPECT_EQ(staged1, (Bytes{1,   3, 'c', 'o', 'd', 'e', '0', '1', ' ',  ' ', ' ',
                            ' ', 0, 0,   1,   0,   0,   0,   0,   0x80, 0xAB}));
  ExpectFile(image, 1, EntryBytes("code01", 'C', 0, 1, 1, 1, 1), {0xAB}, {});
  EXPECT_EQ(Files(), (std::vector<std::string>{"t.tap", "t.trd"}));
}

// Runs each test of the suite twice, under the Linux rules and the DOS rules, and puts the build
// into the test's name.
INSTANTIATE_TEST_SUITE_P(Builds, QuilletRun,
                         ::testing::Values(Build{"quillet", false}, Build{"quillet", true}),
                         [](const auto& info) { return zxtest::BuildName(info.param); });

// The system error report leaves out an empty subject only under the Linux rules.
TEST(QuilletRules, EmptyNameIsReportedByEachPlatformsRule) {
  // The expected text differs by build, which keeps this test apart from the shared suite.
  for (bool dos : {false, true}) {
    const auto r = zxtest::RunIn(Build{"quillet", dos}, {}, {""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dos ? ": No such file or directory\n" : "No such file or directory\n");
  }
}

}  // namespace
