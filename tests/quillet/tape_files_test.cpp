/*
 * Checks the steps between reading blocks and writing files: matching headers with data, making up
 * headers for data without one, listing lines, staging records and names, the image's name and the
 * message texts. PairBlock is driven by block results, 0 for a header, 255 for data, 1 for the end
 * and -1 for a fault. It shares a TapContext with its caller, who puts in the record or the
 * payload length before the call and finds a made-up record there afterwards.
 */
#include "quillet/tape_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillet/messages.h"

namespace {

using quillet::PairingStep;
using quillet::StagingRecord;
using quillet::TapContext;

StagingRecord Record(uint8_t type, const char* name, uint16_t length, uint16_t param1,
                     uint16_t param2 = 0, uint8_t array_name = 0) {
  StagingRecord r;
  r.valid = 1;
  r.type = type;
  // Copies at most 11 bytes, and no terminating NUL for a shorter name; the bytes after it keep
  // StagingRecord's initial values.
  std::memcpy(r.name, name, std::strlen(name) < 11 ? std::strlen(name) : 11);
  r.length = length;
  r.param1 = param1;
  r.param2 = param2;
  r.array_name = array_name;
  return r;
}

// One block as the pairing sees it: a header declaring `length`, or a data
// block of `length` payload bytes, or the end.
struct Event {
  int result;
  uint16_t length;
};

// One context and one Pairing last through all the events, because the step for a block depends on
// the blocks before it.
std::string Steps(const std::vector<Event>& events) {
  TapContext context;
  quillet::Pairing pairing;
  std::string steps;
  for (const Event& e : events) {
    if (e.result == 0) {
      context.record = Record(0, "hdr", e.length, 1);
    } else {
      context.payload_length = e.length;
    }
    switch (quillet::PairBlock(pairing, e.result, context)) {
      case PairingStep::kWait: steps += "wait "; break;
      case PairingStep::kComplete:
        // Headers given here are named "hdr" and made-up ones begin with 's' or 'c', so the first
        // letter tells whose record the file got.
        steps += std::string(context.record.name[0] == 'h' ? "file " : "made-up ");
        context.record.valid = 0;
        break;
      case PairingStep::kLengthMismatch: steps += "mismatch "; break;
      case PairingStep::kStop: steps += "stop "; break;
    }
  }
  return steps;
}

TEST(Pairing, FollowsItsStateTable) {
  // In the mismatch case the waiting 100-byte header is dropped along with the 99-byte block, so
  // the 100-byte block after them gets a made-up header although its length would have fitted.
  const struct {
    const char* name;
    std::vector<Event> events;
    const char* steps;
  } cases[] = {
      {"header and data", {{0, 5}, {255, 5}, {1, 0}}, "wait file stop "},
      {"headerless data", {{255, 5}, {255, 6}}, "made-up made-up "},
      {"second header replaces the first", {{0, 9}, {0, 5}, {255, 5}}, "wait wait file "},
      {"length mismatch drops both", {{0, 100}, {255, 99}, {255, 100}}, "wait mismatch made-up "},
      {"pending header at the end", {{0, 5}, {1, 0}}, "wait stop "},
      {"pending header at a fault", {{0, 5}, {-1, 0}}, "wait stop "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Steps(c.events), c.steps);
  }
}

// Of these payloads only the one of exactly 6912 bytes becomes a screen at 0x4000; 6911 or 0 bytes
// are code at 0. Both kinds draw on the same count, so screen 01 is followed by code 02, and the
// context has to live across the loop.
TEST(MadeUpHeader, ScreenOrCodeWithOneCounter) {
  TapContext context;
  context.record.array_name = 0x77;
  const struct {
    uint16_t payload;
    const char* name;
    uint16_t start;
  } blocks[] = {{6912, "screen01  ", 0x4000}, {100, "code02    ", 0}, {6911, "code03    ", 0},
                {0, "code04    ", 0}, {6912, "screen05  ", 0x4000}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.name);
    context.payload_length = b.payload;
    quillet::MakeUpHeader(context);
    const StagingRecord& r = context.record;
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.type, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name), 11), std::string(b.name, 11));
    EXPECT_EQ(r.length, b.payload);
    EXPECT_EQ(r.param1, b.start);
    EXPECT_EQ(r.param2, 0x8000);
    EXPECT_EQ(r.array_name, 0);
  }
}

TEST(MadeUpHeader, PastFFTheNameTakesElevenCharacters) {
  TapContext context;
  context.payload_length = 1;
  const struct {
    uint16_t count_before;
    const char* shown;
  } cases[] = {{0xFE, "codeFF    "}, {0xFF, "code100    "}, {0x0FFF, "code1000   "},
               {0xFFFF, "code00    "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The count is raised before it is printed in at least two hex digits: 0xFF gives 100, and
    // 0xFFFF wraps to 00.
    context.headerless_count = c.count_before;
    quillet::MakeUpHeader(context);
    EXPECT_EQ(quillet::DisplayName(context.record), c.shown);
  }
}

TEST(Listing, LinesForEveryTypeByteExact) {
  using namespace std::string_literals;
  // A program's param1 of 32767 is still a start line, while 32768 leaves that part out. The array
  // letter is the name byte less 64 for numbers and less 128 for characters, so 0x81 and 0xC1 both
  // give 0x41, 'A'.
  const struct {
    const char* name;
    StagingRecord record;
    // A std::string, since two of the lines hold a NUL that would end a C string; their literals
    // have the s suffix for the same reason.
    std::string line;
  } cases[] = {
      {"program with autostart", Record(0, "loader    ", 300, 10),
       "Basic      loader    ,   300 byte(s), start line 10\n"},
      {"program at line 32767", Record(0, "p", 1, 32767), "Basic               p,     1 byte(s), start line 32767\n"},
      {"program without autostart", Record(0, "nostart   ", 65535, 32768),
       "Basic      nostart   , 65535 byte(s)\n"},
      {"number array", Record(1, "numbers   ", 50, 0, 0, 0x81),
       "Array A[]  numbers   ,    50 byte(s)\n"},
      {"character array", Record(2, "letters   ", 7, 0, 0, 0xC1),
       "Array A$[] letters   ,     7 byte(s)\n"},
      {"number array, letter NUL", Record(1, "n", 1, 0, 0, 0x40),
       "Array \0[]           n,     1 byte(s)\n"s},
      {"character array, letter NUL", Record(2, "c", 1, 0, 0, 0x80),
       "Array \0$[]          c,     1 byte(s)\n"s},
      {"number array, letter wraps", Record(1, "n", 1, 0, 0, 0x00),
       "Array \xC0[]           n,     1 byte(s)\n"},
      {"made-up screen", Record(3, "screen01  ", 6912, 0x4000),
       "Code       screen01  ,  6912 byte(s), start address 0x4000\n"},
      {"code, lower-case hex", Record(3, "c", 0, 0xABCD),
       "Code                c,     0 byte(s), start address 0xabcd\n"},
      {"eleven-character name", Record(3, "code100    ", 2, 0),
       "Code       code100    ,     2 byte(s), start address 0x0000\n"},
      {"unknown type", Record(7, "x", 1, 1), "Unknown header type 7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quillet::FormatListing(c.record), c.line);
  }
}

// Whatever the name byte, an array's line keeps its columns: the kind in
// ten characters with the letter at the seventh, then the name and length.
TEST(Listing, EveryArrayNameByteKeepsTheColumns) {
  const std::string rest = "          x,     1 byte(s)\n";
  for (uint8_t type : {1, 2}) {
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(testing::Message() << "type " << int{type} << ", name byte " << byte);
      const std::string line =
          quillet::FormatListing(Record(type, "x", 1, 0, 0, static_cast<uint8_t>(byte)));
      // Ends the test on a line of the wrong size, since line[6] and the substr calls below need
      // those characters to exist.
      ASSERT_EQ(line.size(), 10 + rest.size());
      EXPECT_EQ(line.substr(0, 6), "Array ");
      // The mask follows the wrap within one byte: name byte 0 gives 192 for type 1 and 128 for
      // type 2.
      EXPECT_EQ(static_cast<uint8_t>(line[6]), (byte - (type == 1 ? 64 : 128)) & 0xFF);
      EXPECT_EQ(line.substr(7, 3), type == 1 ? "[] " : "$[]");
      EXPECT_EQ(line.substr(10), rest);
    }
  }
}

TEST(StagingRecord, TwentyBytesInFieldOrderAndBack) {
  const StagingRecord r = Record(2, "ABCDEFGHIJ", 0x1234, 0x5678, 0x9ABC, 0xC5);
  uint8_t bytes[quillet::kStagingRecordSize];
  quillet::EncodeStagingRecord(r, bytes);
  // Offsets: valid 0, type 1, name 2 to 12 with its NUL, array_name 13, length 14, param1 16,
  // param2 18.
  const uint8_t expected[20] = {1,   2,   'A', 'B', 'C', 'D', 'E',  'F',  'G',  'H',
                                'I', 'J', 0,   0xC5, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
  EXPECT_EQ(std::memcmp(bytes, expected, 20), 0);
  const StagingRecord back = quillet::DecodeStagingRecord(bytes);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(StagingName, FourUpperCaseHexDigits) {
  EXPECT_EQ(quillet::StagingName(0), "_ZX0000_.@@@");
  EXPECT_EQ(quillet::StagingName(0x2B), "_ZX002B_.@@@");
  EXPECT_EQ(quillet::StagingName(127), "_ZX007F_.@@@");
}

TEST(TrdName, BaseNameWithItsExtension) {
  // The directory ends at the last backslash if there is one, otherwise at the last slash, so
  // a\b/c.tap keeps its b/. A drive prefix without a backslash stays. The extension .tap goes in
  // upper or lower case, but not when it is the whole name. 0xC1 is 'A' with the top bit set and
  // must not match as that letter.
  const struct {
    const char* tap;
    const char* trd;
  } cases[] = {
      {"GAME.TAP", "GAME.trd"},
      {"game.Tap", "game.trd"},
      {"a.tap", "a.trd"},
      {".tap", ".tap.trd"},
      {"game", "game.trd"},
      {"game.tzx", "game.tzx.trd"},
      {"game.tap.bak", "game.tap.bak.trd"},
      {"game.t\xC1p", "game.t\xC1p.trd"},
      {"C:\\SPECTRUM\\GAME.TAP", "GAME.trd"},
      {"../tapes/x.tap", "x.trd"},
      {"a\\b/c.tap", "b/c.trd"},
      {"A:GAME.TAP", "A:GAME.trd"},
      {"dir/", ".trd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tap);
    EXPECT_EQ(quillet::MakeTrdName(c.tap), c.trd);
  }
  const std::string long_name(300, 'n');
  EXPECT_EQ(quillet::MakeTrdName(("d/" + long_name + ".TAP").c_str()), long_name + ".trd");
}

TEST(Messages, WarningsAndErrorLinesExactly) {
  const StagingRecord header = Record(0, "loader    ", 5, 1);
  EXPECT_EQ(quillet::FormatLengthWarning("t.tap", header),
            "V TAP souboru t.tap za hlavickou loader     nasleduje blok s jinou delkou,\n"
            "nez deklaruje hlavicka ! Hlavicka i blok budou ignorovany !\n");
  EXPECT_EQ(quillet::FormatNoRoom("dir/t.tap", header),
            "Pro ulozeni bloku 'loader    ' z TAP souboru dir/t.tap je nedostatek mista !\n");
  EXPECT_EQ(quillet::FormatTapError("TAP header is too short"), ": TAP header is too short !\n");
  // Without a text, empty or null alike, the colon is left out too.
  EXPECT_EQ(quillet::FormatTapError(""), " !\n");
  EXPECT_EQ(quillet::FormatTapError(nullptr), " !\n");
  // The message grows by exactly the path's 5000 characters, so nothing of a long path is cut off.
  const std::string long_tap(5000, 't');
  EXPECT_EQ(quillet::FormatCatalogueFull(long_tap.c_str(), header).size(),
            quillet::FormatCatalogueFull("", header).size() + 5000);
}

}  // namespace
