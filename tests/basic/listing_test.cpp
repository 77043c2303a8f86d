/*
 * Checks the text that ListLine gives for one line and ListProgram for a whole program, on lines
 * built by hand from token bytes. MakeLine gives each line its end byte, and the expected text is
 * compared in full, blanks included. In the expected strings a doubled backslash is one backslash
 * of the listing, so a user-defined graphic shows there as a backslash and a letter.
 */
#include "basic/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "builders/basic_builder.h"

namespace {

using zxtest::BasicBytes;
using zxtest::Text;

// The text comes by value, so the end byte goes onto a copy and a row of the table stays as
// written.
basic::Line MakeLine(uint16_t number, BasicBytes text) {
  text.push_back(0x0D);
  return {number, text};
}

struct ListCase {
  const char* what;
  BasicBytes text;      // without the final 0x0D
  const char* listing;  // after the five columns of the number
};

// What listbasic prints for each of these (the cross-check runs it on
// programs of the same kinds).
TEST(ListLine, ListsAsListbasicDoes) {
  // A keyword's leading blank is left out when a blank was listed just before it, but a blank byte
  // in the text is listed as it stands: THEN, PRINT, " A" gives " THEN PRINT  A". A 0x0E is
  // skipped with the five bytes after it, even in a string, so F alone is left of ABCDEF. At a
  // statement's start 0x7B is ON ERR and elsewhere {; ON ERR keeps that start open, so the 0x7D
  // behind it lists as SOUND.
  const ListCase cases[] = {
      {"a loader, hidden numbers left out",
       Text({0xFD, "24999", 0x0E, 0x00, 0x00, 0xA7, 0x61,    0x00, ":",  0xEF, "\"\"", 0xAA, ":",
             0xEF, "\"\"",  0xAF, ":",  0xF9, 0xC0, "25000", 0x0E, 0x00, 0x00, 0xA8,   0x61, 0x00}),
       " CLEAR 24999: LOAD \"\"SCREEN$ : LOAD \"\"CODE : RANDOMIZE USR 25000"},
      {"no blank before a function or a sign",
       Text({"A", 0xAA, "B", 0xA6, "C", 0xD3, "D", 0xC7, 0xF5}),
       "ASCREEN$ BINKEY$C OPEN #D<= PRINT "},
      {"no blank after RND, INKEY$ and PI", Text({0xA7, 0xA7, 0xA5, 0xA6, "A"}), "PIPIRNDINKEY$A"},
      {"functions in a row", Text({0xC3, 0xC3, 0xC0}), "NOT NOT USR "},
      {"a blank listed keeps the next one out", Text({"A ", 0xF5, "A", 0xCB, 0xF5, 0xF5, " A"}),
       "A PRINT A THEN PRINT PRINT  A"},
      {"codes between keep the blank that went before", Text({0xCB, 0x10, 0x02, 0x00, 0xF5}),
       " THEN PRINT "},
      {"a graphic that ends in a blank is no blank", Text({0x8A, 0xF5}), "\\:  PRINT "},
      {"colour codes and their operands", Text({"X", 0x10, "A", 0x11, "B", 0x15, "C", "D"}), "XD"},
      {"AT and TAB take two", Text({"X", 0x16, "AB", 0x17, "CD", "E"}), "XE"},
      {"an operand may be the end of the line", Text({"A", 0x16, "B"}), "A"},
      {"hidden numbers inside strings too", Text({"\"", 0x0E, "ABCDEF\""}), "\"F\""},
      {"other control codes list as nothing",
       Text({"X", 0x00, 0x01, 0x06, 0x08, 0x0B, 0x0C, 0x0D, 0x0F, 0x18, 0x1F, "Y"}), "XY"},
      {"pound, copyright, backslash", Text({"\"", 0x60, 0x7F, 0x5C, "\""}), "\"`\\*\\\\\""},
      {"block graphics",
       Text({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D,
             0x8E, 0x8F}),
       "\\  \\ '\\' \\''\\ .\\ :\\'.\\':\\. \\.'\\: \\:'\\..\\.:\\:.\\::"},
      {"user-defined graphics", Text({0x90, 0x91, 0xA2}), "\\a\\b\\s"},
      {"the 128's keywords, graphics inside strings", Text({0xA3, 0xA4, "\"", 0xA3, 0xA4, "\""}),
       " SPECTRUM PLAY \"\\t\\u\""},
      {"the other machine's keywords where a statement begins",
       Text({0x0C, "Z:", 0x7F, 0x7B, ":", 0x7B, 0x7D, 0x7C}), " DELETE Z: RESET {: ON ERR SOUND |"},
      {"after THEN", Text({0xCB, 0x7E, 0x7E}), " THEN FREE ~"},
      {"REM keeps the statement's start", Text({0xEA, 0x0C, 0x7F}), " REM DELETE \\*"},
      {"not in REM's text", Text({":", 0xEA, "A:", 0x7F}), ": REM A:\\*"},
      {"not in a string, but after THEN inside one", Text({"\":", 0x7F, 0xCB, 0x7F, "\":", 0x7F}),
       "\":\\* THEN RESET \": RESET "},
      {"a REM in a string keeps the string open", Text({"\"", 0xEA, "\"", 0xA3, ":", 0x7F}),
       "\" REM \"\\t:\\*"},
      {"quotes in REM's text open no string", Text({0xEA, "\"", 0xA3}), " REM \" SPECTRUM "},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(basic::ListLine(MakeLine(10, c.text)), std::string("   10") + c.listing);
  }
}

TEST(ListLine, RightAlignsTheNumberInFiveColumns) {
  // A uint16_t has at most five digits, so the columns suffice. ListLine takes 65535 too: the stop
  // at 16384 belongs to ListProgram.
  const struct {
    uint16_t number;
    const char* listing;
  } cases[] = {
      {0, "    0 STOP "},     {9, "    9 STOP "},     {9999, " 9999 STOP "},
      {16383, "16383 STOP "}, {65535, "65535 STOP "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(basic::ListLine(MakeLine(c.number, {0xE2})), c.listing);
  }
}

TEST(ListProgram, EndsEachLineAndStopsWhereTheRomStops) {
  basic::Program program;
  program.lines = {MakeLine(1, {0xF5, '1', 0x0E, 0, 0, 1, 0, 0}), MakeLine(16383, {0xE2}),
                   MakeLine(16384, {0xE2}), MakeLine(20, {0xE2})};
  program.variables = {0x61, 0, 0, 1, 0, 0, 0x80};
  EXPECT_EQ(basic::ListProgram(program), "    1 PRINT 1\n16383 STOP \n");
  EXPECT_EQ(basic::ListProgram(basic::Program{}), "");
}

}  // namespace
