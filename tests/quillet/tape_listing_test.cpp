/*
 * Pins the text FormatListing makes of a record: the kind with an array's letter, the name, the
 * length and, for programs and code, the start. Fixed lines cover the types and their edge cases,
 * and two further tests vary a single byte, the first of the name or the array's name byte, to
 * show that the rest of the line stays as it is.
 */
#include "quillet/tape_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "builders/record_builder.h"

namespace {

using quillet::StagingRecord;
using zxtest::Record;

TEST(Listing, LinesForEveryTypeByteExact) {
  using namespace std::string_literals;
  // After the kind come a blank, the name right-aligned in ten columns and the length in five. An
  // eleven-character name is not cut but moves the rest of its line one column to the right. An
  // unknown type gives its number alone, without name or length.
  const struct {
    const char* name;
    StagingRecord record;
    std::string line;
  } cases[] = {
      {"program with autostart", Record(0, "loader    ", 300, 10),
       "Basic      loader    ,   300 byte(s), start line 10\n"},
      {"program at line 32767", Record(0, "p", 1, 32767),
       "Basic               p,     1 byte(s), start line 32767\n"},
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

// A first name byte that TR-DOS would read as the catalogue's end or a
// deleted file is listed as the '_' the disk gets for it.
TEST(Listing, FirstNameByteAsTheDiskHasIt) {
  const struct {
    uint8_t first;
    std::string line;
  } cases[] = {
      {0x00, "Code       _ame      ,    10 byte(s), start address 0x8000\n"},
      {0x01, "Code       _ame      ,    10 byte(s), start address 0x8000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    StagingRecord record = Record(3, "name      ", 10, 0x8000);
    // Written straight into the record, because a C string that begins with NUL counts as empty
    // and could not carry the rest of the name.
    record.name[0] = c.first;
    EXPECT_EQ(quillet::FormatListing(record), c.line);
  }
}

// Whatever the name byte, an array's line keeps its columns: the kind in
// ten characters with the letter at the seventh, then the name and length.
TEST(Listing, EveryArrayNameByteKeepsTheColumns) {
  // Of the ten blanks one parts the kind from the name, and nine right-align the x in its ten
  // columns.
  const std::string rest = "          x,     1 byte(s)\n";
  for (uint8_t type : {1, 2}) {
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(testing::Message() << "type " << int{type} << ", name byte " << byte);
      const std::string line =
          quillet::FormatListing(Record(type, "x", 1, 0, 0, static_cast<uint8_t>(byte)));
      ASSERT_EQ(line.size(), 10 + rest.size());
      EXPECT_EQ(line.substr(0, 6), "Array ");
      // Computed modulo 256, as the letter is a single byte: for type 1, name byte 0x3F gives 0xFF
      // and 0x40 gives 0.
      EXPECT_EQ(static_cast<uint8_t>(line[6]), (byte - (type == 1 ? 64 : 128)) & 0xFF);
      EXPECT_EQ(line.substr(7, 3), type == 1 ? "[] " : "$[]");
      EXPECT_EQ(line.substr(10), rest);
    }
  }
}

}  // namespace
