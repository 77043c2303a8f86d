// The rewrite of a disk's tape loads: the lines it writes, the account it
// gives, and the disk it lays out.
#include "trdboot/rewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace {

using trdboot::Outcome;
using trdtest::BasicBytes;
using trdtest::Code;
using trdtest::Data;
using trdtest::ExpectedFile;
using trdtest::FileOf;
using trdtest::Lines;
using trdtest::ListFile;
using trdtest::Loader;
using trdtest::MakeRun;
using trdtest::Result;
using trdtest::TrdDisk;
using zxtest::BasicLine;
using zxtest::Join;
using zxtest::Text;

// Tail of the account when a boot file that LOADs the first program is added. It fits a program
// whose saved autostart line is not 0, because LOAD then starts it. The text names "loader", so a
// row that uses it must call its first program that. Rows join it to the end of a raw string, so
// the last line of the account comes from here.
const std::string kBootAdded =
    "d.trd: \"boot\" added\n"
    "  +    10 RANDOMIZE USR 15619: REM : LOAD \"loader\"\n"
    "d.trd: runs from TR-DOS\n";
const std::string kBootRuns =
    "d.trd: \"boot\" added\n"
    "  +    10 RANDOMIZE USR 15619: REM : RUN \"loader\"\n"
    "d.trd: runs from TR-DOS\n";
const std::string kPrintsTheTapeMessage =
    "d.trd: \"loader\" starts from a line of its own that prints what the tape printed before it\n"
    "  +     9 POKE 23692,3: PRINT '\"Program: loader    \"\n";
// The code block that most loaders here read. It starts at 25000, one above the CLEAR 24999 in
// those loaders, and its 300 bytes fill two 256-byte sectors. A load to its own address is
// rewritten as a bare CODE, so 25000 does not appear behind LOAD "game"CODE in the expected lines.
const Code kGame = {"game", 25000, 300};

// One disk and what a run must make of it. The image goes in, the account is compared as text, and
// the first catalogue entry is compared twice: as a listing and as bytes built from the last three
// fields. An empty variables field states that the file must hold none afterwards, which is how
// the row with cleared variables checks the clearing.
struct RewriteCase {
  const char* name;
  // The disk before the run, as a complete image; the row keeps its own copy, so the builder that
  // made it can be a temporary.
  std::vector<uint8_t> image;
  std::string out;       // the whole account
  // Ends with an "(autostart n)" line, so a row also fixes the line at which the saved program
  // starts. That line differs from the saved one where a message line was put in front, as in 10
  // becoming 9.
  std::string listing;   // the first BASIC file afterwards
  BasicBytes variables;  // its variables, as they were
  // Left empty where the listing can be turned back into the same bytes. Two kinds of row fill it:
  // one whose digits differ from the hidden number behind them, and one with a backslash in a
  // name, which the listing shows as two.
  BasicBytes lines;      // its lines, where the listing does not give their hidden numbers
};

// Numbers whose text is not their five digits: the hidden form holds the
// channel address, the text "0", or leading zeros.
BasicBytes PeekWithoutItsDigits() {
  return Join({BasicLine(10, Text({0xF1, "a=", 0xBE, "0", 0x0E, 0, 0, 0xB6, 0x5C, 0})),
               Lines({"20 LET b=PEEK 0023735: CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"})});
}

// A loader that reads two arrays in one line, the first by an empty name and the second by "nums".
// The second file cannot keep that name on the disk, so its load must follow the file and not the
// text: LOAD "nums" DATA b$() turns into LOAD "nums1" DATA b$().
TrdDisk Arrays() {
  TrdDisk disk;
  // Both files have the same name and the same type letter, yet the account must call the first a
  // number array and the second a character array, so the difference has to come from their
  // contents. The lengths given are 8 and 4 while the data run to 12 and 8 bytes: four bytes
  // follow the counted part of each.
  disk.AddBasic("loader",
                Lines({"10 LOAD \"\" DATA a(): LOAD \"nums\" DATA b$(): PRINT a(1);b$(1)"}), 10)
      .AddData("nums", 'D', 0, 8, {1, 1, 0, 0, 0, 5, 0, 0, 0x80, 0xAA, 0, 0x81})
      .AddData("nums", 'D', 0, 4, {1, 1, 0, 'x', 0x80, 0xAA, 0, 0xC2});
  return disk;
}

// A loader whose one load brings in a second program, which in turn reads the code. The rewrite
// has to follow the tape through both: "main" is taken by the loader, so the next file, "game",
// falls to main's LOAD "" CODE. The listing of the row covers the loader alone; main's new lines
// are checked through the account.
TrdDisk Chain() {
  TrdDisk disk;
  disk.AddBasic("loader", Lines({"10 LOAD \"\""}), 10)
      .AddBasic("main", Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"}), 10)
      .AddData("game", 'C', 25000, 300, Data(300, 3));
  return disk;
}

// a=7 and b$="xy", as the variables area holds them.
const BasicBytes kVariables = {0x61, 0, 0, 7, 0, 0, 0x42, 2, 0, 'x', 'y'};

std::vector<RewriteCase> RewriteCases() {
  return {
      {"ScreenCodeAndUsr",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" SCREEN$: LOAD \"\" CODE: RANDOMIZE USR 25000"}), 10,
              {{"screen", 16384, 6912}, kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""SCREEN$ : LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: screen    ": RANDOMIZE USR 15619: REM : LOAD "screen"CODE 16384
  +    11 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    12 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: screen    ": RANDOMIZE USR 15619: REM : LOAD "screen"CODE 16384
   11 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   12 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      {"StatementsAfterTheLoadOnTheNextFreeLine",
       Loader(Lines(
                  {"10 CLEAR 24999: LOAD \"\" CODE: POKE 23692,255: BORDER 1: RANDOMIZE USR 25000",
                   "20 STOP"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : POKE 23692,255: BORDER 1: RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 POKE 23692,255: BORDER 1: RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 POKE 23692,255: BORDER 1: RANDOMIZE USR 25000
   20 STOP 
(autostart 10)
)",
       {},
       {}},
      {"ForLoopAfterTheLoad",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: FOR i=0 TO 7: POKE 40000+i,i: NEXT i: "
                     "RANDOMIZE USR 25000"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : FOR i=0 TO 7: POKE 40000+i,i: NEXT i: RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 FOR i=0 TO 7: POKE 40000+i,i: NEXT i: RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 FOR i=0 TO 7: POKE 40000+i,i: NEXT i: RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      {"GoToTargetsKept",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: GO TO 30", "20 STOP",
                     "30 RANDOMIZE USR 25000"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : GO TO 30
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 GO TO 30
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 GO TO 30
   20 STOP 
   30 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      // Saved with LINE 0: kept so, and the boot RUNs it, as RUN "name"
      // starts a program at line 0 and LOAD "name" does not. CLEAR clears
      // the screen first: the tape's message needs no line.
      {"AutostartLineZeroKeptAndRun",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"}), 0, {kGame}).bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootRuns,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 0)
)",
       {},
       {}},
      // Line 0 stays line 0; what it prints before the load needs the tape's
      // message in front of it, on the line itself.
      {"LineZeroKeptWithTheMessageInFront",
       Loader(Lines({"0 PRINT 1: LOAD \"\" CODE: RANDOMIZE USR 25000"}), 0, {kGame}).bytes(),
       R"(d.trd: "loader" rewritten
  -     0 PRINT 1: LOAD ""CODE : RANDOMIZE USR 25000
  +     0 POKE 23692,3: PRINT '"Program: loader    ": PRINT 1: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +     1 RANDOMIZE USR 25000
)" + kBootRuns,
       R"(    0 POKE 23692,3: PRINT '"Program: loader    ": PRINT 1: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
    1 RANDOMIZE USR 25000
(autostart 0)
)",
       {},
       {}},
      // As the tape's LOAD "" and RUN run it: from its first line, its
      // saved variables cleared.
      {"NoAutostartStartsFromItsFirstLine",
       TrdDisk()
           .AddBasic("loader", Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"}),
                     trdtest::kNoLine, kVariables)
           .AddData("game", 'C', 25000, 300, Data(300, 1))
           .bytes(),
       R"(d.trd: "loader" starts from line 10, as RUN starts it, and its saved variables cleared
d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootRuns,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      // Line 0 first and no autostart: RUN runs it from line 0.
      {"NoAutostartFirstLineZero",
       TrdDisk()
           .AddBasic("loader", Lines({"0 REM x", "1 CLS: PRINT 1: PAUSE 0"}), trdtest::kNoLine)
           .bytes(),
       R"(d.trd: "loader" starts from line 0, as RUN starts it
)" + kBootRuns,
       "    0 REM x\n    1 CLS : PRINT 1: PAUSE 0\n(autostart 0)\n",
       {},
       {}},
      // Printing before it clears the screen: RUN cleared it on the tape, and
      // the boot's RUN clears it. A second run sees the RUN boot and adds no
      // message.
      {"NoAutostartPrintsFirst",
       TrdDisk().AddBasic("loader", Lines({"1 PRINT \"x\": INPUT a$"}), trdtest::kNoLine).bytes(),
       R"(d.trd: "loader" starts from line 1, as RUN starts it
)" + kBootRuns,
       "    1 PRINT \"x\": INPUT a$\n(autostart 1)\n",
       {},
       {}},
      // LINE 0 and a first line 10: the message on line 9, the boot RUNs it.
      {"LineZeroMessageOnALineOfItsOwn",
       TrdDisk().AddBasic("loader", Lines({"10 PRINT \"x\": INPUT a$"}), 0).bytes(),
       R"(d.trd: "loader" starts from a line of its own that prints what the tape printed before it
  +     9 POKE 23692,3: PRINT '"Program: loader    "
)" + kBootRuns,
       R"(    9 POKE 23692,3: PRINT '"Program: loader    "
   10 PRINT "x": INPUT a$
(autostart 9)
)",
       {},
       {}},
      {"LoadByNamePassesOtherFilesBy",
       Loader(Lines({"10 CLEAR 24999: LOAD \"game\" CODE: RANDOMIZE USR 25000"}), 10,
              {{"intro", 30000, 100}, kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD "game"CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: intro     "'"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: intro     "'"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      // The load's address wins over the file's; its own is left out, as is a length.
      {"CodeAddressesKeptWhereTheyDiffer",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE 30000,300: LOAD \"\" CODE 26000: "
                     "RANDOMIZE USR 30000"}),
              10, {kGame, {"more", 26000, 200}})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE 30000,300: LOAD ""CODE 26000: RANDOMIZE USR 30000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 30000
  +    11 POKE 23692,3: PRINT '"Bytes: more      ": RANDOMIZE USR 15619: REM : LOAD "more"CODE 
  +    12 RANDOMIZE USR 30000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 30000
   11 POKE 23692,3: PRINT '"Bytes: more      ": RANDOMIZE USR 15619: REM : LOAD "more"CODE 
   12 RANDOMIZE USR 30000
(autostart 10)
)",
       {},
       {}},
      // Two arrays of one name and type: the second is renamed, and loaded by its new name.
      {"NumberAndCharacterArrays",
       Arrays().bytes(),
       "d.trd: \"nums\" renamed \"nums1\"\n" + kPrintsTheTapeMessage + R"(d.trd: "loader" rewritten
  -    10 LOAD "" DATA a(): LOAD "nums" DATA b$(): PRINT a(1);b$(1)
  +    10 POKE 23692,3: PRINT '"Number array: nums      ": RANDOMIZE USR 15619: REM : LOAD "nums" DATA a()
  +    11 POKE 23692,3: PRINT '"Character array: nums      ": RANDOMIZE USR 15619: REM : LOAD "nums1" DATA b$()
  +    12 PRINT a(1);b$(1)
)" + kBootAdded,
       R"(    9 POKE 23692,3: PRINT '"Program: loader    "
   10 POKE 23692,3: PRINT '"Number array: nums      ": RANDOMIZE USR 15619: REM : LOAD "nums" DATA a()
   11 POKE 23692,3: PRINT '"Character array: nums      ": RANDOMIZE USR 15619: REM : LOAD "nums1" DATA b$()
   12 PRINT a(1);b$(1)
(autostart 9)
)",
       {},
       {}},
      {"ChainedProgram",
       Chain().bytes(),
       kPrintsTheTapeMessage + R"(d.trd: "loader" rewritten
  -    10 LOAD ""
  +    10 POKE 23692,3: PRINT '"Program: main      ": RANDOMIZE USR 15619: REM : LOAD "main"
d.trd: "main" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(    9 POKE 23692,3: PRINT '"Program: loader    "
   10 POKE 23692,3: PRINT '"Program: main      ": RANDOMIZE USR 15619: REM : LOAD "main"
(autostart 9)
)",
       {},
       {}},
      {"LineBeforeTheAutostartLineSplitIntoItsGap",
       Loader(Lines(
                  {"5 LOAD \"\" CODE: PRINT PEEK 25000: STOP", "7 PRINT 1: CLEAR 24999: GO TO 5"}),
              7, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -     5 LOAD ""CODE : PRINT PEEK 25000: STOP 
  +     5 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +     6 PRINT PEEK 25000: STOP 
d.trd: "loader" rewritten
  -     7 PRINT 1: CLEAR 24999: GO TO 5
  +     7 POKE 23692,3: PRINT '"Program: loader    ": PRINT 1: CLEAR 24999: GO TO 5
)" + kBootAdded,
       R"(    5 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
    6 PRINT PEEK 25000: STOP 
    7 POKE 23692,3: PRINT '"Program: loader    ": PRINT 1: CLEAR 24999: GO TO 5
(autostart 7)
)",
       {},
       {}},
      // The GO TO lands on 0, 30, 40 or 70: on the load's line, but not on
      // the added line 41.
      {"JumpToOneOfAFewLiterals",
       Loader(Lines({"10 CLEAR 24999: LET k=3: GO TO (30 AND k=1)+(40 AND k=3)", "30 STOP",
                     "40 LOAD \"\" CODE: RANDOMIZE USR 25000"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    40 LOAD ""CODE : RANDOMIZE USR 25000
  +    40 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    41 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: LET k=3: GO TO (30 AND k=1)+(40 AND k=3)
   30 STOP 
   40 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   41 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      // Line 11 is taken: the load becomes a GO SUB to its command, after a
      // STOP behind the last line.
      {"SubroutineWhereNoLineIsFree",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000", "11 STOP"}), 10,
              {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: GO SUB 13: RANDOMIZE USR 25000
d.trd: "loader" rewritten
  +    12 STOP 
  +    13 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    14 RETURN 
)" + kBootAdded,
       R"(   10 CLEAR 24999: GO SUB 13: RANDOMIZE USR 25000
   11 STOP 
   12 STOP 
   13 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   14 RETURN 
(autostart 10)
)",
       {},
       {}},
      // GO TO 11 would land on the added line: the GO SUB's lines go after
      // the last instead.
      {"SubroutineWhereAJumpNamesTheNextLine",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000", "12 GO TO 11"}), 10,
              {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: GO SUB 14: RANDOMIZE USR 25000
d.trd: "loader" rewritten
  +    13 STOP 
  +    14 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    15 RETURN 
)" + kBootAdded,
       R"(   10 CLEAR 24999: GO SUB 14: RANDOMIZE USR 25000
   12 GO TO 11
   13 STOP 
   14 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   15 RETURN 
(autostart 10)
)",
       {},
       {}},
      // No number after 9999: the GO SUB's lines go after line 10, which
      // never runs on into the next line.
      {"SubroutineInAGap",
       Loader(Lines({"10 GO TO 9998", "9998 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000",
                     "9999 STOP"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -  9998 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +  9998 CLEAR 24999: GO SUB 11: RANDOMIZE USR 25000
d.trd: "loader" rewritten
  +    11 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    12 RETURN 
)" + kBootAdded,
       R"(   10 GO TO 9998
   11 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   12 RETURN 
 9998 CLEAR 24999: GO SUB 11: RANDOMIZE USR 25000
 9999 STOP 
(autostart 10)
)",
       {},
       {}},
      // The IF keeps governing the load, and what follows it, on its line.
      {"SubroutineUnderAnIf",
       Loader(Lines({"10 CLEAR 24999: IF 1 THEN LOAD \"\" CODE: RANDOMIZE USR 25000"}), 10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: IF 1 THEN LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: IF 1 THEN GO SUB 12: RANDOMIZE USR 25000
d.trd: "loader" rewritten
  +    11 STOP 
  +    12 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    13 RETURN 
)" + kBootAdded,
       R"(   10 CLEAR 24999: IF 1 THEN GO SUB 12: RANDOMIZE USR 25000
   11 STOP 
   12 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   13 RETURN 
(autostart 10)
)",
       {},
       {}},
      // LIST 20 shows line 20 on, which stays as it was.
      {"ListsOnlyLinesLeftAsTheyWere",
       Loader(Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000", "20 LIST 20"}), 10,
              {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
   20 LIST 20
(autostart 10)
)",
       {},
       {}},
      // Lines of one number, kept as they are: the ROM runs them in turn.
      {"RepeatedLineZeroKept",
       Loader(Lines({"0 REM credits", "0 DEF FN a(x)=x*2",
                     "10 CLEAR 24999: LOAD \"\" CODE: "
                     "RANDOMIZE USR 25000"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(    0 REM credits
    0 DEF FN a(x)=x*2
   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      // RESTORE t may name line 19: the tape's message goes in front of the
      // entry line's statements.
      {"ComputedRestoreKeepsTheMessageInItsLine",
       TrdDisk()
           .AddBasic("loader",
                     Lines({"10 STOP", "20 LET t=19: RESTORE t: READ a: PRINT a", "30 DATA 5"}), 20)
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    20 LET t=19: RESTORE t: READ a: PRINT a
  +    20 POKE 23692,3: PRINT '"Program: loader    ": LET t=19: RESTORE t: READ a: PRINT a
)" + kBootAdded,
       R"(   10 STOP 
   20 POKE 23692,3: PRINT '"Program: loader    ": LET t=19: RESTORE t: READ a: PRINT a
   30 DATA 5
(autostart 20)
)",
       {},
       {}},
      // Each RETURN goes back to its own GO SUB: the load runs once.
      {"SubroutineCalledBeforeAndAfterTheLoad",
       Loader(Lines({"10 CLEAR 24999: GO SUB 900: LOAD \"\" CODE: GO SUB 900: RANDOMIZE USR 25000",
                     "899 STOP", "900 BORDER 1: RETURN"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: GO SUB 900: LOAD ""CODE : GO SUB 900: RANDOMIZE USR 25000
  +    10 CLEAR 24999: GO SUB 900: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 GO SUB 900: RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: GO SUB 900: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 GO SUB 900: RANDOMIZE USR 25000
  899 STOP 
  900 BORDER 1: RETURN 
(autostart 10)
)",
       {},
       {}},
      // First line 1, no line free before it but 0: the message goes there,
      // and the boot RUNs the program, which starts it at line 0 with its
      // saved variables.
      {"MessageOnLineZero",
       TrdDisk()
           .AddBasic("loader", Lines({"1 INPUT a$: PRINT a: GO TO 1"}), 1, kVariables)
           .bytes(),
       R"(d.trd: "loader" starts from a line of its own that prints what the tape printed before it
  +     0 POKE 23692,3: PRINT '"Program: loader    "
)" + kBootRuns,
       R"(    0 POKE 23692,3: PRINT '"Program: loader    "
    1 INPUT a$: PRINT a: GO TO 1
(autostart 0)
)",
       kVariables,
       {}},
      // The channels stand 112 bytes higher: so do the addresses that name them.
      {"ChannelAddressesMoved",
       Loader(Lines({"10 LET a=PEEK 23734: POKE 23754,0: CLEAR 24999: LOAD \"\" CODE: "
                     "RANDOMIZE USR 25000"}),
              10, {kGame})
           .bytes(),
       kPrintsTheTapeMessage + R"(d.trd: "loader" rewritten
  -    10 LET a=PEEK 23734: POKE 23754,0: CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 LET a=PEEK 23846: POKE 23866,0: CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(    9 POKE 23692,3: PRINT '"Program: loader    "
   10 LET a=PEEK 23846: POKE 23866,0: CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 9)
)",
       {},
       {}},
      // The listing keeps the digits; the hidden forms, which the interpreter reads, move.
      {"ChannelAddressesMovedWhateverTheirDigits",
       Loader(PeekWithoutItsDigits(), 10, {kGame}).bytes(),
       kPrintsTheTapeMessage + R"(d.trd: "loader" rewritten
  -    10 LET a=PEEK 0
  +    10 LET a=PEEK 0
d.trd: "loader" rewritten
  -    20 LET b=PEEK 0023735: CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    20 LET b=PEEK 0023735: CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    21 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(    9 POKE 23692,3: PRINT '"Program: loader    "
   10 LET a=PEEK 0
   20 LET b=PEEK 0023735: CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   21 RANDOMIZE USR 25000
(autostart 9)
)",
       {},
       Join({Lines({"9 POKE 23692,3: PRINT '\"Program: loader    \""}),
             BasicLine(10, Text({0xF1, "a=", 0xBE, "0", 0x0E, 0, 0, 0x26, 0x5D, 0})),
             BasicLine(20, Join({Text({0xF1, "b=", 0xBE, "0023735", 0x0E, 0, 0, 0x27, 0x5D, 0}),
                                 zxtest::Tokenise(": CLEAR 24999: POKE 23692,3: PRINT "
                                                  "'\"Bytes: game      \": RANDOMIZE USR 15619: "
                                                  "REM : LOAD \"game\"CODE")})),
             Lines({"21 RANDOMIZE USR 25000"})})},
      // BORDER goes on to the load; the tape prints the quote in the name it
      // passes, which the PRINT doubles.
      {"BorderAndAQuoteInAPassedName",
       TrdDisk()
           .AddBasic("loader",
                     Lines({"10 BORDER 0: CLEAR 24999: LOAD \"game\" CODE: RANDOMIZE USR 25000"}),
                     10)
           .AddData("a\"b", 'C', 30000, 10, Data(10, 1))
           .AddData("game", 'C', 25000, 300, Data(300, 2))
           .bytes(),
       std::string("d.trd: \"a\"b\" renamed \"a_b\"\n") + R"(d.trd: "loader" rewritten
  -    10 BORDER 0: CLEAR 24999: LOAD "game"CODE : RANDOMIZE USR 25000
  +    10 BORDER 0: CLEAR 24999: POKE 23692,3: PRINT '"Bytes: a""b       "'"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 BORDER 0: CLEAR 24999: POKE 23692,3: PRINT '"Bytes: a""b       "'"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       {}},
      // TR-DOS reads "D:" in a command as drive D: the file is renamed, and
      // the load by the tape's name reads it by the new one.
      {"ColonSecondInAName",
       TrdDisk()
           .AddBasic("loader",
                     Lines({"10 CLEAR 24999: LOAD \"D:\\Users\" CODE: RANDOMIZE USR 25000"}), 10)
           .AddData("D:\\Users", 'C', 25000, 300, Data(300, 2))
           .bytes(),
       std::string("d.trd: \"D:\\Users\" renamed \"D_\\Users\"\n") +
           R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD "D:\\Users"CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: D:\\Users  ": RANDOMIZE USR 15619: REM : LOAD "D_\\Users"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: D:\\Users  ": RANDOMIZE USR 15619: REM : LOAD "D_\\Users"CODE 
   11 RANDOMIZE USR 25000
(autostart 10)
)",
       {},
       Lines({"10 CLEAR 24999: POKE 23692,3: PRINT '\"Bytes: D:\\Users  \": RANDOMIZE USR 15619: "
              "REM : LOAD \"D_\\Users\"CODE ",
              "11 RANDOMIZE USR 25000"})},
      // Variables that the program only ever gives constants: a name, an
      // address, a jump; and a saved one.
      {"VariablesOfConstants",
       TrdDisk()
           .AddBasic("loader",
                     Lines({"10 CLEAR 24999: LET n$=\"ga\": LET t=30",
                            "20 LOAD n$+\"me\" CODE b: GO TO t", "30 RANDOMIZE USR b"}),
                     10, {0x62, 0, 0, 0xA8, 0x61, 0})
           .AddData("game", 'C', 25000, 300, Data(300, 1))
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    20 LOAD n$+"me"CODE b: GO TO t
  +    20 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    21 GO TO t
)" + kBootAdded,
       R"(   10 CLEAR 24999: LET n$="ga": LET t=30
   20 POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   21 GO TO t
   30 RANDOMIZE USR b
(autostart 10)
)",
       {0x62, 0, 0, 0xA8, 0x61, 0},
       {}},
      // Code at an address the program reads: no number of it in the BASIC
      // area, no file left for the code.
      {"UsrOfAnAddressRead",
       Loader(Lines({"10 CLEAR 24999: READ a: LOAD \"\" CODE: RANDOMIZE USR a", "20 DATA 25000"}),
              10, {kGame})
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: READ a: LOAD ""CODE : RANDOMIZE USR a
  +    10 CLEAR 24999: READ a: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR a
)" + kBootAdded,
       R"(   10 CLEAR 24999: READ a: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 RANDOMIZE USR a
   20 DATA 25000
(autostart 10)
)",
       {},
       {}},
      // The variables saved with the program stay after its lines.
      {"SavedVariablesKept",
       TrdDisk()
           .AddBasic("loader",
                     Lines({"10 CLEAR 24999: LOAD \"\" CODE: PRINT a: RANDOMIZE USR 25000"}), 10,
                     kVariables)
           .AddData("game", 'C', 25000, 300, Data(300, 1))
           .bytes(),
       R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : PRINT a: RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 PRINT a: RANDOMIZE USR 25000
)" + kBootAdded,
       R"(   10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
   11 PRINT a: RANDOMIZE USR 25000
(autostart 10)
)",
       kVariables,
       {}},
  };
}

// Runs each row twice, the second time on the image the first run gave. The second pass shows that
// the rewritten form is recognised as finished: without that, a repeated run would split lines or
// add a message again.
TEST(MakeDiskRun, RewritesEveryTapeLoadAndRunsAgainUnchanged) {
  for (const RewriteCase& row : RewriteCases()) {
    // Puts the row's name into failure messages. The loop shares its checks between the rows, so a
    // bare line number would not tell which disk failed.
    SCOPED_TRACE(row.name);
    const Result result = MakeRun(row.image);
    // A fatal check, since the image is read below and an outcome other than kChanged need not
    // carry one. It leaves the whole test, so rows after a failing one are not run; the error text
    // is printed to show why the disk was refused.
    ASSERT_EQ(result.outcome.status, Outcome::kChanged) << result.err;
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, "");
    // Entry 0 is still the first program of the disk after the run, because the added boot file
    // goes behind the existing entries and renaming leaves the order alone.
    EXPECT_EQ(ListFile(result.outcome.image, 0), row.listing);
    // Compares bytes because the listing hides part of the file. PEEK 0 lists the same before and
    // after its hidden address moves from 23734 to 23846, and the saved variables do not appear in
    // the listing.
    EXPECT_EQ(FileOf(result.outcome.image, 0), ExpectedFile(row.listing, row.variables, row.lines));
    const Result again = MakeRun(result.outcome.image);
    // The status and the text both say that nothing was to be done, and the empty image below
    // means there is nothing to write back. A caller must therefore look at the status before it
    // uses the image.
    EXPECT_EQ(again.outcome.status, Outcome::kAlreadyRuns);
    EXPECT_EQ(again.out, "d.trd: runs from TR-DOS already; left as it was\n");
    EXPECT_TRUE(again.outcome.image.empty());
  }
}

// The hidden forms of the moved addresses, byte for byte: 23846 and 23847.
TEST(MakeDiskRun, MovedAddressesKeepTheLineLength) {
  // The same disk as in the row on addresses with unusual digits, looked at here without
  // ExpectedFile, so that the expected bytes do not depend on how that helper builds a file.
  const Result result = MakeRun(Loader(PeekWithoutItsDigits(), 10, {kGame}).bytes());
  ASSERT_EQ(result.outcome.status, Outcome::kChanged);
  const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(result.outcome.image, 0);
  // Points into the image that result owns, so result has to stay alive and unchanged while data
  // and the pointers derived from it are in use.
  const uint8_t* data = result.outcome.image.data() + entry.offset();
  // The added message line is the first thing in the file. Its length is needed as well as its
  // bytes, because the two lines after it are found by adding up the lengths of those before them.
  const std::vector<uint8_t> line9 = Lines({"9 POKE 23692,3: PRINT '\"Program: loader    \""});
  // Only the two value bytes differ from the input: 0x26, 0x5D is 0x5D26, or 23846, which is 23734
  // plus 112. The text stays "0". A hidden number takes the same room whatever its value, so the
  // length of the line does not change.
  const std::vector<uint8_t> line10 =
      BasicLine(10, Text({0xF1, "a=", 0xBE, "0", 0x0E, 0, 0, 0x26, 0x5D, 0}));
  EXPECT_EQ(std::vector<uint8_t>(data, data + line9.size()), line9);
  EXPECT_EQ(std::vector<uint8_t>(data + line9.size(), data + line9.size() + line10.size()), line10);
  // The second address moves in the same way, from 23735 to 23847, stored as 0x27, 0x5D, with its
  // leading zeros kept. The closing colon is part of the comparison, so the next statement must
  // begin right after the number, with no byte added or lost.
  const std::vector<uint8_t> peek = Text({0xBE, "0023735", 0x0E, 0, 0, 0x27, 0x5D, 0, ':'});
  const uint8_t* line20 = data + line9.size() + line10.size() + 4;
  // The 3 skips the LET token, the letter b and the equals sign, so that the comparison starts at
  // PEEK.
  EXPECT_EQ(std::vector<uint8_t>(line20 + 3, line20 + 3 + peek.size()), peek);
}

// Every file one after the other from track 1 in catalogue order, a deleted
// one keeping its sectors; the loader grown into a second sector; the disk
// information counting them.
TEST(MakeDiskRun, LaysTheFilesOutAgainAndCountsThem) {
  // The 200 characters after REM bring the loader close to the end of one 256-byte sector while
  // still fitting in it. The added PRINT and TR-DOS command then push it into a second, which
  // forces the files behind it to move. A shorter REM would leave them in place and the test would
  // show nothing.
  const BasicBytes loader = Lines(
      {"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000", "20 REM " + std::string(200, 'x')});
  const std::vector<uint8_t> game = Data(300, 2);
  // The deleted file stands between the two live ones on purpose: it has to move along with them,
  // and its entry must stay in the catalogue as entry 1.
  TrdDisk disk;
  disk.AddBasic("loader", loader, 10)
      .AddData("old", 'C', 1, 1, Data(1, 5))
      .Delete(1)
      .AddData("game", 'C', 25000, 300, game);
  // Kept for the comparison further down, where the sectors behind the loader are looked up at
  // their old place.
  const std::vector<uint8_t> before = disk.bytes();
  const Result result = MakeRun(before);
  ASSERT_EQ(result.outcome.status, Outcome::kChanged) << result.err;
  const std::vector<uint8_t>& image = result.outcome.image;
  // Fatal because the checks below index the image directly, up to its last sector.
  ASSERT_EQ(image.size(), zxtest::kTrdImageSize);

  struct Placed {
    const char* name;  // 8 bytes
    char type;
    unsigned sectors, track, sector;
  };
  // Each start is the sum of the sectors before it, counted from sector 0 of track 1: the loader
  // takes 0 and 1, the deleted file 2, the game 3 and 4, the boot 5. The 300 bytes of the game
  // round up to two sectors. Deleting replaced the first letter of "old" with byte 1; the l after
  // \x01 is no hexadecimal digit, so the escape ends there.
  const Placed expected[] = {{"loader  ", 'B', 2, 1, 0},
                             {"\x01ld     ", 'C', 1, 1, 2},
                             {"game    ", 'C', 2, 1, 3},
                             {"boot    ", 'B', 1, 1, 5}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(expected[k].name);
    const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(image, k);
    // Takes the eight name bytes with their padding, so the expected names must be padded to eight
    // as well.
    EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.begin() + 8), expected[k].name);
    EXPECT_EQ(entry.type(), expected[k].type);
    EXPECT_EQ(entry.sectors, expected[k].sectors);
    EXPECT_EQ(entry.first_track, expected[k].track);
    EXPECT_EQ(entry.first_sector, expected[k].sector);
  }
  // Entry 4 is the first one behind the four in use, and a zero in its first byte ends the
  // catalogue there.
  EXPECT_EQ(image[zxtest::TrdEntryField(4, 0)], 0) << "the end of the catalogue";
  // The deleted file's and the game's sectors as they were, one sector on.
  const std::size_t old_at = 4096 + 256;
  // The 768 bytes are three sectors, one for the deleted file and two for the game, compared in
  // one piece because they lie next to each other on both disks. On the new disk they begin 256
  // bytes later, behind the loader's second sector.
  EXPECT_TRUE(std::equal(before.begin() + old_at, before.begin() + old_at + 768,
                         image.begin() + old_at + 256));
  const zxtest::TrdDiskInfo info = zxtest::ReadTrdDiskInfo(image);
  // Counts the deleted file along with the loader, the game and the boot. The separate count of
  // deleted files must still say 1.
  EXPECT_EQ(info.files, 4);
  EXPECT_EQ(info.first_track, 1);
  // Sectors 0 to 5 of track 1 are in use, so the next file would start at sector 6.
  EXPECT_EQ(info.first_sector, 6);
  // The disk has 2560 sectors; 16 go to track 0 and 6 to the files, 2 + 1 + 2 + 1, which leaves
  // 2538. The deleted file's sector is not counted as free.
  EXPECT_EQ(info.free, 2560 - 16 - 6);
  EXPECT_EQ(info.disk_type, 0x16);
  EXPECT_EQ(image[zxtest::kTrdDeletedCount], 1);
  EXPECT_EQ(std::string(image.begin() + zxtest::kTrdLabel, image.begin() + zxtest::kTrdLabel + 8),
            "TESTDISK");
  // Starts at 4096 + 6 * 256 = 5632, the first byte behind the boot file, and checks that no part
  // of an old file is left there. The check is fatal so that the first wrong byte ends the test,
  // where a plain expectation could report hundreds of thousands.
  for (std::size_t at = 4096 + 6 * 256; at < image.size(); ++at) {
    ASSERT_EQ(image[at], 0) << "free sectors at " << at;
  }
  trdtest::ExpectRunsAgainUnchanged(image);
}

// Names TR-DOS cannot tell apart, and names that cannot stand between
// quotes: made distinct and quotable, and loaded by the new names.
TEST(MakeDiskRun, RenamesFilesThatTrdosCannotTellApart) {
  // A disk is a loader followed by the files in codes, and renamed gives the names in the same
  // order. The entries of renamed may be written without their padding, but must not be longer
  // than eight characters, since the check subtracts their length from 8.
  struct Row {
    const char* name;
    std::vector<std::string> codes;    // the CODE files after the loader, in order
    std::vector<std::string> renamed;  // their names afterwards
  };
  // "gamecode" fills its eight characters, so the digit replaces the last one and gives
  // "gamecod1", while "x" has room and gets "x1" behind it. In the fourth disk "x1" already
  // belongs to the third file, so the second "x" goes on to "x2" and "x1" stays as it was. The
  // names are thus compared with later files too, not just with those before.
  const Row rows[] = {
      {"two of one name", {"gamecode", "gamecode"}, {"gamecode", "gamecod1"}},
      {"three of one name", {"x", "x", "x"}, {"x       ", "x1      ", "x2      "}},
      {"a digit taken already", {"x", "x", "x1"}, {"x       ", "x2      ", "x1      "}},
      {"a quote", {"ga\"me"}, {"ga_me   "}},
      {"blanks", {"        "}, {"noname  "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string line = "10 CLEAR 24999";
    // Writes one LOAD "" CODE per file. An empty name takes the next block on the tape, so the
    // number of loads must equal the number of files for each to be read once and in order.
    for (std::size_t k = 0; k < row.codes.size(); ++k) line += ": LOAD \"\" CODE";
    TrdDisk disk;
    disk.AddBasic("loader", Lines({line + ": RANDOMIZE USR 25000"}), 10);
    for (std::size_t k = 0; k < row.codes.size(); ++k) {
      // The addresses lie 1000 apart and a file has 300 bytes, so the loaded blocks do not
      // overlap: with three files they are at 25000, 26000 and 27000. Each file is also filled
      // from its own index.
      disk.AddData(row.codes[k], 'C', static_cast<uint16_t>(25000 + 1000 * k), 300,
                   Data(300, static_cast<uint8_t>(k)));
    }
    const Result result = MakeRun(disk.bytes());
    ASSERT_EQ(result.outcome.status, Outcome::kChanged) << result.err;
    std::string loads;
    for (std::size_t k = 0; k < row.codes.size(); ++k) {
      // Entry 0 is the loader, so file k of the row is entry k + 1.
      const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(result.outcome.image, k + 1);
      std::string name(entry.bytes.begin(), entry.bytes.begin() + 8);
      // Fills the expected name with blanks up to eight characters, the length of a name in the
      // catalogue: "ga_me" gets three.
      EXPECT_EQ(name, row.renamed[k] + std::string(8 - row.renamed[k].size(), ' '));
      // Cuts the padding off, since the loader names the file without it. If a name were blank
      // throughout, find_last_not_of would return npos, adding 1 would give 0, and the whole name
      // would go.
      name.erase(name.find_last_not_of(' ') + 1);
      // The expected load is built from the name found in the catalogue, so the test ties the two
      // together: a file renamed on the disk but not in the loader fails here. No address follows
      // CODE because the file is loaded to its own.
      loads += "LOAD \"" + name + "\"CODE \n";
    }
    trdtest::ExpectRunsAgainUnchanged(result.outcome.image);
    // Each TR-DOS load ends its line: the names, in order, at the lines' ends.
    std::string listed;
    const std::string listing = ListFile(result.outcome.image, 0);
    // Searches from one past the last match, which moves the loop on and ends it at npos. The
    // opening quote is part of the pattern, so the word LOAD without a name behind it is not
    // taken.
    for (std::size_t at = listing.find("LOAD \""); at != std::string::npos;
         at = listing.find("LOAD \"", at + 1)) {
      // Copies from LOAD up to and including the line end. Anything left behind a load on its line
      // would be copied too and make the comparison fail.
      listed += listing.substr(at, listing.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(listed, loads);
  }
}

// The loader of a TR-DOS magic set: line 1, RANDOMIZE USR 0 whose hidden
// number is 15619, then GO TO "snap" CODE; its sector holds no trailer.
BasicBytes MagicLoader() {
  // The value bytes 0x03, 0x3D give 0x3D03, or 15619, while the text after USR reads "0". The
  // program can be recognised as one that calls TR-DOS only through the hidden number; going by
  // the digits it would seem to jump to address 0.
  return BasicLine(1, Text({0xF9, 0xC0, "0", 0x0E, 0, 0, 0x03, 0x3D, 0, ":", 0xEA, ":", 0xEC,
                            "\"snap\"", 0xAF}));
}

// Disks whose programs load with TR-DOS commands already: left as they are,
// a boot file added only where its LOAD starts what RUN "name" would.
TEST(MakeDiskRun, LeavesProgramsThatLoadFromTrdosAlready) {
  // A program that already reads its code from the disk. It is used as "boot" and as "loader"
  // below, so that the name and the autostart line decide what is expected, with the same lines in
  // each case.
  const BasicBytes boot = Lines(
      {"10 BORDER 0: RANDOMIZE USR 15619: REM : LOAD \"game\" CODE", "20 RANDOMIZE USR 30000"});
  const BasicBytes magic = MagicLoader();
  const uint16_t magic_length = static_cast<uint16_t>(magic.size());
  // The full account for a disk left alone. The loop below also compares a row's text with it to
  // choose which checks apply, so a row for an unchanged disk must use this exact string.
  const std::string kLeft = "d.trd: runs from TR-DOS already; left as it was\n";
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    std::string out;
  } rows[] = {
      {"boot before its game",
       TrdDisk().AddBasic("boot", boot, 10).AddData("game", 'C', 30000, 300, Data(300, 1)).bytes(),
       kLeft},
      {"boot after its game",
       TrdDisk().AddData("game", 'C', 30000, 300, Data(300, 1)).AddBasic("boot", boot, 10).bytes(),
       kLeft},
      {"magic set from an SCL archive",
       TrdDisk()
           .AddData("snap", 'B', magic_length, magic_length, magic)
           .AddData("snap", 'C', 16384, 768, Data(768, 2))
           .bytes(),
       kLeft},
      {"saved without an autostart line: LOAD would not run it",
       TrdDisk()
           .AddBasic("loader", boot, trdtest::kNoLine)
           .AddData("game", 'C', 30000, 300, Data(300, 1))
           .bytes(),
       kLeft},
      {"another name: the boot runs it",
       TrdDisk()
           .AddBasic("loader", boot, 10)
           .AddData("game", 'C', 30000, 300, Data(300, 1))
           .bytes(),
       kBootAdded},
  };
  // Unlike the rewrite cases, these rows may end with either status, so the text is compared first
  // and the status is checked in the branch that fits it.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Result result = MakeRun(row.image);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, "");
    // An unchanged disk gives no image, so there is nothing to list or to run again, and the row
    // ends here.
    if (row.out == kLeft) {
      EXPECT_EQ(result.outcome.status, Outcome::kAlreadyRuns);
      EXPECT_TRUE(result.outcome.image.empty());
      continue;
    }
    ASSERT_EQ(result.outcome.status, Outcome::kChanged);
    // The program must list as it did on the input disk: adding the boot file is the whole change,
    // and no line is touched.
    EXPECT_EQ(ListFile(result.outcome.image, 0), ListFile(row.image, 0));
    // With the boot file present the disk counts as finished, so the second run must not add
    // another.
    const Result again = MakeRun(result.outcome.image);
    EXPECT_EQ(again.outcome.status, Outcome::kAlreadyRuns);
    EXPECT_EQ(again.out, kLeft);
  }
}

// A disk that tests whether a boot file is added, and the result in text and in catalogue entries.
// The number of entries tells a boot file that was written from one that was merely announced.
struct BootCase {
  const char* name;
  std::vector<uint8_t> image;
  std::string out;
  // One text serves both runs: a disk that had no room after the first run has none at the second
  // either, so the same message must come again.
  std::string err;  // the first run's and the second's
  int files;        // catalogue entries afterwards
};

// The account of rewriting the plain loader, shared by the three disks on which room is the
// question. They differ only in what follows it: the boot file's lines, or just the statement that
// the disk runs from TR-DOS.
const std::string kGameRewritten = R"(d.trd: "loader" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)";
// Goes to the error stream while the run still ends as changed: the loads have been rewritten, and
// the user can start the disk by typing the RUN command it names.
const char kNoRoom[] =
    "trdboot: d.trd: no room for a boot file; start the disk with RUN \"loader\"\n";

// The first two disks are about a program already named "boot", the other three about room. A boot
// file needs both a catalogue entry and a sector, so each limit is reached on its own: the full
// catalogue leaves sectors free, and the full disk leaves entries free.
std::vector<BootCase> BootCases() {
  // Short enough to stay within one sector after the rewrite. The sector counts of the nearly full
  // disks below depend on this.
  const BasicBytes loader = Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"});
  // Here the first program is itself the one TR-DOS starts, so it keeps its name, its tape load is
  // rewritten, and the catalogue stays at two entries.
  TrdDisk named_boot;
  named_boot.AddBasic("boot", loader, 10).AddData("game", 'C', 25000, 300, Data(300, 2));
  // A program named boot that the disk's first program chains: renamed, and
  // chained by its new name.
  TrdDisk chained_boot;
  // The name "boot" must be given up for the added file, so this program becomes "boot1" and the
  // loader's LOAD "boot" has to follow. The printed message still says "boot", as the tape did.
  // Loader, boot1, game and the new boot make four entries.
  chained_boot.AddBasic("loader", Lines({"10 LOAD \"boot\""}), 10)
      .AddBasic("boot", loader, 10)
      .AddData("game", 'C', 25000, 300, Data(300, 2));
  // 126 files before the loader: the files that no load reads come before it.
  TrdDisk full_catalogue;
  // 126 files, the loader and the game make 128, which is as many as the catalogue holds. At ten
  // bytes each the files take one sector apiece, so the disk itself has plenty of space left and
  // the catalogue is the sole limit.
  for (int k = 0; k < 126; ++k) {
    full_catalogue.AddData("f" + std::to_string(k), 'C', 40000, 10, Data(10, 7));
  }
  full_catalogue.AddBasic("loader", loader, 10).AddData("game", 'C', 25000, 300, Data(300, 2));
  // 40 tracks on one side: 624 sectors after track 0, the last of them free
  // or not.
  auto nearly_full = [&loader](uint16_t game_sectors) {
    // 40 tracks of 16 sectors are 640, less the 16 of track 0.
    TrdDisk disk(0x19, 40);
    // The two fillers have 65280 bytes each, 255 sectors of 256, together 510. With one sector for
    // the loader that makes 511, and the game decides the rest: 113 sectors give 624 and fill the
    // disk, 112 give 623 and leave one for the boot file. No load reads the fillers, so they do
    // not show in the account.
    disk.AddData("a", 'C', 32768, 65280, Data(65280, 1))
        .AddData("b", 'C', 32768, 65280, Data(65280, 2))
        .AddBasic("loader", loader, 10)
        .AddData("game", 'C', 25000, static_cast<uint16_t>(256 * game_sectors),
                 Data(256u * game_sectors, 3));
    return disk.bytes();
  };
  // A row without room ends its account with "runs from TR-DOS" and has its message in err, with
  // the files unchanged in number: 128 and 4. The row with one sector left gets the boot file as
  // its fifth entry.
  return {
      {"FirstProgramNamedBootIsTheBoot", named_boot.bytes(),
       R"(d.trd: "boot" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
d.trd: runs from TR-DOS
)",
       "", 2},
      {"OtherProgramNamedBootRenamed", chained_boot.bytes(),
       "d.trd: \"boot\" renamed \"boot1\"\n" + kPrintsTheTapeMessage + R"(d.trd: "loader" rewritten
  -    10 LOAD "boot"
  +    10 POKE 23692,3: PRINT '"Program: boot      ": RANDOMIZE USR 15619: REM : LOAD "boot1"
d.trd: "boot1" rewritten
  -    10 CLEAR 24999: LOAD ""CODE : RANDOMIZE USR 25000
  +    10 CLEAR 24999: POKE 23692,3: PRINT '"Bytes: game      ": RANDOMIZE USR 15619: REM : LOAD "game"CODE 
  +    11 RANDOMIZE USR 25000
)" + kBootAdded,
       "", 4},
      {"NoRoomIn128Files", full_catalogue.bytes(), kGameRewritten + "d.trd: runs from TR-DOS\n",
       kNoRoom, 128},
      {"NoFreeSector", nearly_full(113), kGameRewritten + "d.trd: runs from TR-DOS\n", kNoRoom, 4},
      {"LastFreeSector", nearly_full(112), kGameRewritten + kBootAdded, "", 5},
  };
}

// Lack of room must not undo the rewrite, so the first run has to report a change on all the
// disks, also on those that get no boot file.
TEST(MakeDiskRun, AddsTheBootFileWhereThereIsRoom) {
  for (const BootCase& row : BootCases()) {
    SCOPED_TRACE(row.name);
    const Result result = MakeRun(row.image);
    ASSERT_EQ(result.outcome.status, Outcome::kChanged) << result.err;
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    // Reads the count from the disk information, where a boot file that was added shows as one
    // more entry.
    EXPECT_EQ(zxtest::ReadTrdDiskInfo(result.outcome.image).files, row.files);
    const Result again = MakeRun(result.outcome.image);
    EXPECT_EQ(again.outcome.status, Outcome::kAlreadyRuns);
    EXPECT_EQ(again.out, "d.trd: runs from TR-DOS already; left as it was\n");
    // The second run leaves the disk as it was but still checks for a boot file, so the error text
    // must be the same as at first: empty, or the message about room.
    EXPECT_EQ(again.err, row.err);
  }
}

}  // namespace
