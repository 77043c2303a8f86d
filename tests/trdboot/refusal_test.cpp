// What trdboot refuses, and the damaged disks it leaves alone: the image
// unchanged, nothing in the account but the one message that says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace {

using trdboot::Outcome;
using trdtest::Code;
using trdtest::Data;
using trdtest::Lines;
using trdtest::Loader;
using trdtest::MakeRun;
using trdtest::Result;
using trdtest::TrdDisk;
using zxtest::BasicBytes;
using zxtest::Join;

const Code kGame = {"game", 25000, 300};
const std::string kUsr = ": RANDOMIZE USR 25000";

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> image;
  std::string err;  // after "trdboot: d.trd: refused: ", before "; left as it was\n"
};

std::vector<uint8_t> OneLoader(std::initializer_list<std::string> lines, uint16_t line = 10,
                               std::initializer_list<Code> codes = {kGame}) {
  return Loader(Lines(lines), line, codes).bytes();
}

TrdDisk ChainWithoutAutostart() {
  TrdDisk disk;
  disk.AddBasic("loader", Lines({"10 LOAD \"\""}), 10)
      .AddBasic("main", Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"}),
                trdtest::kNoLine)
      .AddData("game", 'C', 25000, 300, Data(300, 3));
  return disk;
}

TrdDisk BootAfterTheGame() {
  TrdDisk disk;
  disk.AddBasic("loader", Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000"}), 10)
      .AddData("game", 'C', 25000, 300, Data(300, 3))
      .AddBasic("boot", Lines({"10 LOAD \"\""}), 10);
  return disk;
}

// The variable a$ of `length` characters, as the variables area holds it.
BasicBytes LongString(uint16_t length) {
  BasicBytes bytes = {0x41, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  bytes.resize(3u + length, 'x');
  return bytes;
}

// 40 tracks on one side, full: the loader, grown into a second sector by
// the rewrite, no longer fits.
TrdDisk FullDisk() {
  TrdDisk disk(0x19, 40);
  disk.AddData("a", 'C', 32768, 65280, Data(65280, 1))
      .AddData("b", 'C', 32768, 65280, Data(65280, 2))
      .AddBasic("loader",
                Lines({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000",
                       "20 REM " + std::string(180, 'x')}),
                10)
      .AddData("game", 'C', 25000, 113 * 256, Data(113 * 256, 3));
  return disk;
}

// A number array a() of `count` numbers, as a TR-DOS DATA file holds it:
// the dimensions, the count, the numbers, then the trailer.
std::vector<uint8_t> NumberArray(uint16_t count) {
  std::vector<uint8_t> data = {1, static_cast<uint8_t>(count & 0xFF),
                               static_cast<uint8_t>(count >> 8)};
  for (uint16_t k = 0; k < count; ++k)
    data.insert(data.end(), {0, 0, static_cast<uint8_t>(k), 0, 0});
  data.insert(data.end(), {0x80, 0xAA, 0, 0x81});
  return data;
}

// Line `number`: the statements `head` as listed, the control bytes
// `codes`, then the statements `rest`.
BasicBytes CodedLine(uint16_t number, const std::string& head, const BasicBytes& codes,
                     const std::string& rest) {
  return zxtest::BasicLine(number,
                           zxtest::Join({zxtest::Tokenise(head), codes, zxtest::Tokenise(rest)}));
}

std::vector<RefusalCase> RefusalCases() {
  return {
      // A variable is known where the program only ever gives it constants.
      {"ComputedName",
       OneLoader({"10 CLEAR 24999: LET n$=\"game\": INPUT n$: LOAD n$ CODE" + kUsr}),
       "\"loader\" line 10 statement 4 (LOAD n$CODE): the file name is computed"},
      {"NameOfTwoConstants",
       OneLoader({"10 CLEAR 24999: LET n$=\"game\": IF INKEY$=\"\" THEN LET n$=\"more\"",
                  "20 LOAD n$ CODE" + kUsr}),
       "\"loader\" line 20 statement 1 (LOAD n$CODE): the file name is computed"},
      {"ComputedAddress",
       OneLoader({"10 CLEAR 24999: LET a=25000+PEEK 30000: LOAD \"\" CODE a" + kUsr}),
       "\"loader\" line 10 statement 3 (LOAD \"\"CODE a): the CODE address or length is computed"},
      {"Merge", OneLoader({"10 CLEAR 24999: MERGE \"\": LOAD \"\" CODE" + kUsr}),
       "\"loader\" line 10 statement 2 (MERGE \"\"): MERGE and VERIFY read the tape"},
      {"Verify",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE: VERIFY \"\" CODE" + kUsr}, 10, {kGame, kGame}),
       "\"loader\" line 10 statement 3 (VERIFY \"\"CODE): MERGE and VERIFY read the tape"},
      {"LoadInAForLoop",
       OneLoader({"10 CLEAR 24999: FOR i=1 TO 2: LOAD \"\" CODE: NEXT i" + kUsr}, 10,
                 {kGame, {"more", 26000, 300}}),
       "\"loader\" line 10 statement 3 (LOAD \"\"CODE): the load can run again (a loop or a jump "
       "back), and the tape would give it the next file each time"},
      {"LoadInASubroutineCalledTwice",
       OneLoader({"10 CLEAR 24999: GO SUB 900: GO SUB 900" + kUsr, "900 LOAD \"\" CODE: RETURN"},
                 10, {kGame, {"more", 26000, 300}}),
       "\"loader\" line 900 statement 1 (LOAD \"\"CODE): the load can run again (a loop or a jump "
       "back), and the tape would give it the next file each time"},
      {"LoadReachedAgainByGoTo",
       OneLoader({"10 CLEAR 24999: LET n=0", "20 LOAD \"\" CODE",
                  "30 LET n=n+1: IF n<2 THEN GO TO 20", "40 RANDOMIZE USR 25000"},
                 10, {kGame, {"more", 26000, 300}}),
       "\"loader\" line 20 statement 1 (LOAD \"\"CODE): the load can run again (a loop or a jump "
       "back), and the tape would give it the next file each time"},
      {"LoadThatAnIfMaySkip",
       OneLoader({"10 CLEAR 24999: IF INKEY$=\"\" THEN LOAD \"\" CODE", "20 LOAD \"\" CODE" + kUsr},
                 10, {kGame, {"more", 26000, 300}}),
       "\"loader\" line 20 statement 1 (LOAD \"\"CODE): which file the tape gives this load "
       "depends on the way the program goes"},
      {"ComputedGoToWithLoads",
       OneLoader({"10 CLEAR 24999: FOR t=30 TO 30", "20 LOAD \"\" CODE: GO TO t",
                  "30 RANDOMIZE USR 25000"}),
       "\"loader\" line 20 statement 2 (GO TO t): a GO TO, GO SUB, RUN or CONTINUE whose target is "
       "computed"},
      // Code at an address not known: no number of the program may lie in
      // its area, and no file may be left for the code to read.
      {"ComputedUsrAndANumberInTheProgramArea",
       OneLoader({"10 CLEAR 24999: READ a: LOAD \"\" CODE: RANDOMIZE USR a", "20 DATA 23800"}),
       "\"loader\" line 20 statement 1 (DATA 23800): it uses addresses inside its BASIC area, "
       "which starts 112 bytes higher on TR-DOS"},
      {"ComputedUsrAndAFileLeftOver",
       OneLoader({"10 CLEAR 24999: READ a: LOAD \"\" CODE: RANDOMIZE USR a", "20 DATA 25000"}, 10,
                 {kGame, {"level", 30000, 100}}),
       "\"loader\": file \"level\" comes after the last file that a LOAD reads: machine code "
       "reads the tape"},
      {"UsrOfAConstantInsideTheProgram",
       OneLoader({"10 CLEAR 24999: LET a=25000: IF INKEY$=\"\" THEN LET a=23800",
                  "20 LOAD \"\" CODE: RANDOMIZE USR a"}),
       "\"loader\" line 20 statement 2 (RANDOMIZE USR a): it uses addresses inside its BASIC "
       "area, which starts 112 bytes higher on TR-DOS"},
      // Code found from PROG runs 112 bytes higher on TR-DOS.
      {"UsrFromTheProgramStart",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR (PEEK 23635+256*PEEK 23636+40)"}),
       "\"loader\" line 10 statement 3 (RANDOMIZE USR (PEEK 23635+256*PEEK 23636+40)): it reads "
       "or writes the system variables that point into the BASIC area"},
      {"UsrIntoItsOwnRem",
       OneLoader({"10 REM abcdefgh", "20 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 23760"}, 20),
       "\"loader\" line 20 statement 3 (RANDOMIZE USR 23760): it uses addresses inside its BASIC "
       "area, which starts 112 bytes higher on "
       "TR-DOS"},
      {"PokeIntoTheProgram", OneLoader({"10 CLEAR 24999: POKE 23800,0: LOAD \"\" CODE" + kUsr}),
       "\"loader\" line 10 statement 2 (POKE 23800,0): it uses addresses inside its BASIC area, "
       "which starts 112 bytes higher on "
       "TR-DOS"},
      // The address is computed: a number of the program that falls in its area is refused.
      {"NumberInTheProgramAreaWithAComputedPoke",
       OneLoader({"10 CLEAR 24999: LET a=23800: POKE a+PEEK 30000,0: LOAD \"\" CODE" + kUsr}),
       "\"loader\" line 10 statement 2 (LET a=23800): it uses addresses inside its BASIC area, "
       "which starts 112 bytes higher on TR-DOS"},
      {"PeekOfTheProgramStart",
       OneLoader({"10 CLEAR 24999: LET p=PEEK 23635+256*PEEK 23636: LOAD \"\" CODE" + kUsr}),
       "\"loader\" line 10 statement 2 (LET p=PEEK 23635+256*PEEK 23636): it reads or writes the "
       "system variables that point into the BASIC area"},
      {"LoadIntoThePrinterBuffer",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE 23296" + kUsr}, 10, {{"game", 23296, 200}}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE 23296): it loads into the printer buffer, "
       "the system variables or the BASIC area"},
      {"LoadIntoTheBasicArea",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE 23900" + kUsr}, 10, {{"game", 23900, 50}}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE 23900): it loads into the printer buffer, "
       "the system variables or the BASIC area"},
      {"NoLongerFitsBelowClear",
       OneLoader({"10 CLEAR 24000: LOAD \"\" CODE: RANDOMIZE USR 24001",
                  "20 REM " + std::string(35, 'x')},
                 10, {{"game", 24001, 300}}),
       "\"loader\" line 10 statement 1 (CLEAR 24000): the program no longer fits below its CLEAR "
       "on TR-DOS"},
      // The array takes its 1,003 bytes and 3 more, as DIM a(200) would.
      {"LoadedArrayNoLongerFitsBelowClear",
       TrdDisk()
           .AddBasic("loader", Lines({"10 CLEAR 25000: LOAD \"\" DATA a(): PRINT a(1)"}), 10)
           .AddData("a", 'D', 0, 1003, NumberArray(200))
           .bytes(),
       "\"loader\" line 10 statement 1 (CLEAR 25000): the program no longer fits below its CLEAR "
       "on TR-DOS"},
      // Loaded by the boot before any CLEAR: 41,100 bytes of a$ after the
      // line leave less than TR-DOS needs below RAMTOP, 112 bytes higher.
      {"NoLongerFitsInMemory",
       TrdDisk().AddBasic("loader", Lines({"10 PRINT a$(1)"}), 10, LongString(41100)).bytes(),
       "\"loader\": the program no longer fits in memory on TR-DOS"},
      // Line 11 is taken, and GO TO 500 would land on a line added after the
      // last, where the tape's run ends.
      {"NoFreeLineAfterTheLoad",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE: GO TO 500", "11 STOP"}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): no free line numbers after the line for "
       "the statements after the load"},
      {"NoFreeLineAfterLine9999", OneLoader({"9999 CLEAR 24999: LOAD \"\" CODE" + kUsr}, 9999),
       "\"loader\" line 9999 statement 2 (LOAD \"\"CODE): no free line numbers after the line for "
       "the statements after the load"},
      // 11 would be the added line; 20, after the last, rules out a GO SUB's.
      {"JumpIntoTheAddedLines",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr, "12 GO TO 11+(9 AND a)"}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): a jump goes to a line number that the "
       "added lines would take"},
      {"RestoreIntoTheAddedLines",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr, "12 RESTORE 11: READ a", "13 DATA 1",
                  "14 RESTORE 20"}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): a jump goes to a line number that the "
       "added lines would take"},
      // The GO TO may name 20 or 21, the line the statements after the load
      // take, 50, after the last line, or 12, between 10 and 20: wherever a
      // GO SUB's lines would go.
      {"OneOfTheLiteralsIntoTheAddedLines",
       OneLoader(
           {"10 CLEAR 24999: LET k=1: GO TO (20 AND k=1)+(1 AND k=2)+(30 AND k=3)+(12 AND k=4)",
            "20 LOAD \"\" CODE" + kUsr, "30 STOP"}),
       "\"loader\" line 20 statement 1 (LOAD \"\"CODE): a jump goes to a line number that the "
       "added lines would take"},
      // Beta BASIC's jump list names 11, the line after the load's.
      {"JumpListIntoTheAddedLines",
       Loader(Join({Lines({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}),
                    zxtest::BasicLine(20,
                                      Join({zxtest::Tokenise("GO TO "), zxtest::Text({0x9E, "k;"}),
                                            zxtest::Tokenise("11,9000")}))}),
              10, {kGame})
           .bytes(),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): a jump goes to a line number that the "
       "added lines would take"},
      // Its listing from line 5 on would show the rewritten load.
      {"ListsItselfWithALineToChange",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr, "20 LIST 5"}),
       "\"loader\" line 20 statement 1 (LIST 5): it lists itself, and its listing would show the "
       "lines that trdboot changes"},
      // The FOR's NEXT would go back to the first line 0.
      {"ForOnARepeatedNumber",
       OneLoader({"0 REM x", "0 FOR i=1 TO 2: NEXT i: CLEAR 24999: LOAD \"\" CODE" + kUsr}, 0),
       "\"loader\" line 0 statement 1 (FOR i=1 TO 2): an earlier line has this line's number, and "
       "NEXT or RETURN would come back to that one"},
      // Line 1 lists the program: the tape's message would need a line.
      {"ListsItselfWithTheMessageToPrint", OneLoader({"1 LIST : PAUSE 0"}, 1, {}),
       "\"loader\" line 1 statement 1 (LIST): it lists itself, and its listing would show the "
       "lines that trdboot changes"},
      // It comes back to its first statement: the message has no place, and
      // PAUSE 0 waits with the screen that TR-DOS cleared.
      {"ComesBackToItsStartBeforeItClears", OneLoader({"10 PRINT \"hello\": PAUSE 0: RUN"}, 10, {}),
       "\"loader\" line 10 statement 1 (PRINT \"hello\"): TR-DOS clears the screen that the tape "
       "leaves to this program, and it can stop at a key wait before it clears the screen itself"},
      // The load's last byte is the printer buffer's first: 23296.
      {"LoadOneByteIntoThePrinterBuffer",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}, 10, {{"game", 22997, 300}}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): it loads into the printer buffer, "
       "the system variables or the BASIC area"},
      {"LoadOneByteBelowTheScreen",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}, 10, {{"game", 16383, 300}}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): it loads into the printer buffer, "
       "the system variables or the BASIC area"},
      // No place for a GO SUB's lines: LIST shows the program's end.
      {"StatementsAfterTheLoadUnderAnIf",
       OneLoader({"10 CLEAR 24999: IF 1 THEN LOAD \"\" CODE" + kUsr, "20 LIST 15"}),
       "\"loader\" line 10 statement 3 (LOAD \"\"CODE): statements after the load depend on an IF, "
       "and a TR-DOS command must end its line"},
      {"FileThatNoLoadNames",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}, 10, {kGame, {"level", 32768, 400}}),
       "\"loader\": file \"level\" comes after the last file that a LOAD reads: machine code reads "
       "the tape"},
      {"HeaderlessBlockAfterTheLoad",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}, 10, {kGame, {"code01", 0, 200}}),
       "\"loader\": file \"code01\" comes after the last file that a LOAD reads: machine code "
       "reads the tape"},
      // The code at 30000 reads the block that the second LOAD would pass by.
      {"HeaderlessBlockBetweenTwoLoads",
       OneLoader({"10 CLEAR 29999: LOAD \"\" CODE: RANDOMIZE USR 30000: LOAD \"\" CODE: "
                  "RANDOMIZE USR 40000"},
                 10, {{"turbo", 30000, 100}, {"code01", 0, 2000}, {"game", 40000, 300}}),
       "\"loader\": file \"code01\" is a block without a header, which no LOAD reads: machine "
       "code reads the tape"},
      {"NoFileOfTheType", OneLoader({"10 LOAD \"\" DATA a(): PRINT a(1)"}),
       "\"loader\" line 10 statement 1 (LOAD \"\" DATA a()): no file after the one read before it "
       "is of the type and name it loads"},
      {"NoFileOfTheName", OneLoader({"10 CLEAR 24999: LOAD \"other\" CODE" + kUsr}),
       "\"loader\" line 10 statement 2 (LOAD \"other\"CODE): no file after the one read before it "
       "is of the type and name it loads"},
      {"FileLongerThanTheLoadAllows",
       OneLoader({"10 CLEAR 24999: LOAD \"\" CODE 25000,200" + kUsr}),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE 25000,200): the file is longer than the load "
       "allows"},
      {"LongNameThatTwoFilesFit",
       OneLoader({"10 CLEAR 24999: LOAD \"gamecode12\" CODE" + kUsr}, 10,
                 {{"gamecode", 25000, 300}, {"gamecode", 26000, 300}}),
       "\"loader\" line 10 statement 2 (LOAD \"gamecode12\"CODE): the name has 8 characters or "
       "more and more than one disk file fits its first 8 (\"gamecode\")"},
      // Either file may have had a longer name on the tape, cut to these 8:
      // from "gamecode1" and "gamecode" the tape loads the second, then "more".
      {"EightCharacterNameThatTwoFilesFit",
       OneLoader({"10 CLEAR 24999: LOAD \"gamecode\" CODE: LOAD \"more\" CODE" + kUsr}, 10,
                 {{"gamecode", 25000, 300}, {"gamecode", 26000, 300}, {"more", 27000, 300}}),
       "\"loader\" line 10 statement 2 (LOAD \"gamecode\"CODE): the name has 8 characters or "
       "more and more than one disk file fits its first 8 (\"gamecode\")"},
      {"ChainedProgramWithoutAutostart", ChainWithoutAutostart().bytes(),
       "\"loader\" line 10 statement 1 (LOAD \"\"): the program it loads has no autostart line"},
      {"LoadOfAnotherDevice", OneLoader({"10 CLEAR 24999: LOAD *\"m\";1;\"x\" CODE" + kUsr}),
       "\"loader\" line 10 statement 2 (LOAD *\"m\";1;\"x\"CODE): a LOAD of a form trdboot does "
       "not know"},
      {"KeyWaitOnTheScreenTrdosClears", OneLoader({"0 INPUT a$: CLS: PRINT a$: GO TO 0"}, 0, {}),
       "\"loader\" line 0 statement 1 (INPUT a$): TR-DOS clears the screen that the tape leaves to "
       "this program, and it can stop at a key wait before it clears the screen itself"},
      {"RewrittenProgramsDoNotFitOnTheDisk", FullDisk().bytes(),
       "the rewritten programs do not fit on the disk"},
      {"LineThatBasicDoesNotKeep",
       Loader(zxtest::Join({Lines({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}),
                            zxtest::BasicLine(20, zxtest::Text({0xF5, 0x0D, "1"}))}),
              10, {kGame})
           .bytes(),
       "\"loader\" line 20 statement 1: the line is not tokenised BASIC as the ROM keeps it"},
      // Line 5's subroutine returns into line 10, the autostart line: a line
      // of the tape's message before it would run again.
      {"GoSubThatReturnsIntoTheAutostartLine",
       OneLoader({"5 GO SUB 100", "10 PRINT \"a\": IF PEEK 23728 THEN STOP",
                  "20 POKE 23728,1: GO TO 5", "100 RETURN"},
                 10, {}),
       "\"loader\" line 10 statement 1 (PRINT \"a\"): TR-DOS clears the screen that the tape "
       "leaves to this program, and it can stop at a key wait before it clears the screen itself"},
      // The ROM steps over control codes before a keyword: colours and
      // positions with their operands, the other codes alone.
      {"InkCodeBeforeAnIf",
       Loader(Join({CodedLine(10, "", {0x10, 7}, "IF PEEK 40000=1 THEN LOAD \"\" CODE"),
                    Lines({"20 LOAD \"\" CODE: RANDOMIZE USR 40000"})}),
              10, {{"c1", 40000, 100}, {"c2", 40000, 100}})
           .bytes(),
       "\"loader\" line 20 statement 1 (LOAD \"\"CODE): which file the tape gives this load "
       "depends on the way the program goes"},
      {"PaperCodeBeforeMerge",
       Loader(CodedLine(10, "CLEAR 24999:", {0x11, 1}, "MERGE \"\": LOAD \"\" CODE" + kUsr), 10,
              {kGame})
           .bytes(),
       "\"loader\" line 10 statement 2 (MERGE \"\"): MERGE and VERIFY read the tape"},
      {"AtCodeBeforeGoSub",
       Loader(Join({CodedLine(10, "CLEAR 24999: GO SUB 900:", {0x16, 1, 2}, "GO SUB 900" + kUsr),
                    Lines({"900 LOAD \"\" CODE: RETURN"})}),
              10, {kGame, {"more", 26000, 300}})
           .bytes(),
       "\"loader\" line 900 statement 1 (LOAD \"\"CODE): the load can run again (a loop or a jump "
       "back), and the tape would give it the next file each time"},
      {"CommaCodeBeforeGoTo",
       Loader(Join({Lines({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}),
                    CodedLine(12, "", {0x06, 0x08}, "GO TO 11+(9 AND a)")}),
              10, {kGame})
           .bytes(),
       "\"loader\" line 10 statement 2 (LOAD \"\"CODE): a jump goes to a line number that the "
       "added lines would take"},
      // GO TO t reaches line 19, where the tape's message would go: the
      // message has no place, and the program can stop on TR-DOS's screen.
      {"ComputedGoToReachesTheLineBeforeTheEntry",
       OneLoader({"10 STOP", "20 PRINT \"hello\": PAUSE 50: LET t=19: GO TO t"}, 20, {}),
       "\"loader\" line 20 statement 1 (PRINT \"hello\"): TR-DOS clears the screen that the tape "
       "leaves to this program, and it can stop at a key wait before it clears the screen itself"},
      // Named as the disk, left as it was, names it: not by the name it would have had.
      {"InAFileThatWouldHaveBeenRenamed", BootAfterTheGame().bytes(),
       "\"boot\" line 10 statement 1 (LOAD \"\"): no file after the one read before it is of the "
       "type and name it loads"},
  };
}

// Loads that end where the printer buffer starts, or start on the screen's
// first byte: the edges of what may be loaded.
TEST(MakeDiskRun, LoadsUpToTheEdgesOfTheSystemArea) {
  const struct {
    const char* name;
    Code code;
  } rows[] = {
      {"ending at the printer buffer", {"game", 22996, 300}},
      {"starting at the screen", {"game", 16384, 300}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Result result =
        MakeRun(OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr}, 10, {row.code}));
    EXPECT_EQ(result.outcome.status, Outcome::kChanged) << result.err;
    EXPECT_EQ(result.err, "");
  }
}

TEST(MakeDiskRun, RefusesWhatItCannotProveSafe) {
  for (const RefusalCase& row : RefusalCases()) {
    SCOPED_TRACE(row.name);
    const Result result = MakeRun(row.image);
    EXPECT_EQ(result.outcome.status, Outcome::kRefused);
    EXPECT_EQ(result.err, "trdboot: d.trd: refused: " + row.err + "; left as it was\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.outcome.image.empty());
  }
}

// `image` with byte `at` set to `value`.
std::vector<uint8_t> Poke(std::vector<uint8_t> image, std::size_t at, uint8_t value) {
  image[at] = value;
  return image;
}

struct DamageCase {
  const char* name;
  std::vector<uint8_t> image;
  std::string err;  // the whole message
};

std::vector<DamageCase> DamageCases() {
  const std::vector<uint8_t> good = OneLoader({"10 CLEAR 24999: LOAD \"\" CODE" + kUsr});
  const std::vector<uint8_t> print = Lines({"10 PRINT 1"});
  const uint16_t length = static_cast<uint16_t>(print.size());
  // A line whose length says 40 bytes in a program of 12.
  const std::vector<uint8_t> runs_past = {0, 10, 40, 0, 0xF1, 'a', '=', '1', 0x0D, 0, 20, 2};
  return {
      {"CatalogueThatPointsPastTheDisk", Poke(good, zxtest::TrdEntryField(1, 15), 160),
       "trdboot: d.trd: damaged image: a file runs past the end of the disk (entry 2, \"game\"); "
       "left as it was\n"},
      {"FileCountThatDisagrees", Poke(good, zxtest::kTrdFileCount, 3),
       "trdboot: d.trd: damaged image: the file count disagrees with the catalogue; left as it "
       "was\n"},
      {"NotADiskLength", std::vector<uint8_t>(good.begin(), good.begin() + 5000),
       "trdboot: d.trd: damaged image: its length is not that of a TR-DOS disk; left as it was\n"},
      {"BasicLinesPastTheFileLength",
       TrdDisk().AddBasic("loader", print, 10).AddBasic("main", runs_past, 10).bytes(),
       "trdboot: d.trd: damaged image: BASIC file \"main\": a line runs past the end of the "
       "program; left as it was\n"},
      {"BasicFileLongerThanItsSectors", TrdDisk().AddData("loader", 'B', 300, 300, print).bytes(),
       "trdboot: d.trd: damaged image: BASIC file \"loader\" is longer than its sectors; left as "
       "it was\n"},
      {"BasicFileWithoutItsTrailer",
       TrdDisk().AddData("loader", 'B', length, length, print).bytes(),
       "trdboot: d.trd: refused: \"loader\": the BASIC file has no autostart trailer; left as it "
       "was\n"},
      {"NoBasicProgram", TrdDisk().AddData("game", 'C', 25000, 300, Data(300, 1)).bytes(),
       "trdboot: d.trd: no BASIC program on the disk; left as it was\n"},
  };
}

TEST(MakeDiskRun, LeavesDamagedDisksAsTheyAre) {
  for (const DamageCase& row : DamageCases()) {
    SCOPED_TRACE(row.name);
    const Result result = MakeRun(row.image);
    EXPECT_NE(result.outcome.status, Outcome::kChanged);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.outcome.image.empty());
  }
}

}  // namespace
