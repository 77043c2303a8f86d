// Tapes with BASIC loaders, each run twice on an emulated Pentagon with
// TR-DOS by tape_vs_disk.py (in ../shared/trdos, beside the ROMs it needs):
// once from the tape, once from quillet's disk after trdboot rewrote it.
// A disk that trdboot makes to run must stop where the tape stops, with the
// tape's CODE files in place (PASS); a loader it cannot prove safe must be
// refused with the disk left as quillet wrote it (REFUSED). Every tape here
// runs to a stop of its own, so a SKIP is a failure too.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "builders/basic_builder.h"
#include "builders/basic_tokeniser.h"
#include "builders/tap_builder.h"
#include "support/rom_folder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;
using zxtest::TempDir;

// The script runs python, Fuse and our programs, never under the memory checker.
const auto* const kNoWrapper = zxtest::RunToolsUnwrapped();

const std::string kTrdosDir = ZX_TRDOS_DIR;
constexpr int kNoAutostart = -1;  // saved without LINE: the tape run types RUN after LOAD ""

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// One file of a tape: a BASIC program that zmakebas makes from its text, or
// the tape bytes of any other file (header and data block, or a data block
// alone) from the tape builders.
struct Piece {
  std::string name;  // BASIC: the tape name
  int line;          // BASIC: the autostart line, or kNoAutostart
  std::string text;  // BASIC: the program as zmakebas reads it; empty for the others
  Bytes tape;        // the others: their blocks
};

Piece Basic(const std::string& name, int line, const std::string& text) {
  return {name, line, text, {}};
}
// `length` distinct bytes, which `seed` tells apart from the other files'.
Piece Code(const std::string& name, uint16_t start, uint16_t length, uint8_t seed) {
  return {"", 0, "", zxtest::Tape().Code(name, zxtest::Payload(length, seed), start).bytes()};
}
Piece Headerless(uint16_t length, uint8_t seed) {
  return {"", 0, "", zxtest::TapData(zxtest::Payload(length, seed))};
}
// A BASIC program from its bytes, for lines that zmakebas does not write.
Piece BasicBytes(const std::string& name, uint16_t line, const Bytes& lines) {
  return {"", 0, "", zxtest::Tape().Program(name, lines, line).bytes()};
}
// A whole tape of examples/, as it is (empty when it is not there).
Piece Sample(const std::string& name) {
  return {"", 0, "", zxtest::ReadFile(std::string(ZX_EXAMPLES_DIR) + "/" + name)};
}
// A one-dimensional number array of small integers, as SAVE DATA a() writes
// it: the dimensions, their sizes, then each number in the 5-byte integer form.
Piece NumberArray(const std::string& name, char letter, const std::vector<uint16_t>& values) {
  Bytes data = {1, static_cast<uint8_t>(values.size() & 0xFF),
                static_cast<uint8_t>(values.size() >> 8)};
  for (uint16_t v : values) {
    for (int b : {0, 0, v & 0xFF, v >> 8, 0}) data.push_back(static_cast<uint8_t>(b));
  }
  Bytes tape = zxtest::TapArrayHeader(1, name, static_cast<uint16_t>(data.size()),
                                      static_cast<uint8_t>(0x80 | (letter & 0x1F)));
  Append(tape, zxtest::TapData(data));
  return {"", 0, "", tape};
}

struct TapeCase {
  const char* name;     // the tape's file name, and the test's
  const char* verdict;  // "PASS" or "REFUSED", as tape_vs_disk.py prints it
  std::vector<Piece> pieces;
};

void PrintTo(const TapeCase& tape, std::ostream* os) { *os << tape.name; }

const char* const kPass = "PASS";
const char* const kRefused = "REFUSED";

// A CODE file that a loader runs with RANDOMIZE USR: its bytes are never run,
// the check stops at the USR call.
const TapeCase kCases[] = {
    {"ScreenCodeUsr",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" SCREEN$: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("screen", 16384, 6912, 1), Code("game", 25000, 300, 2)}},
    {"StatementsAfterTheLoad",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" CODE: POKE 23692,255: BORDER 1: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 3)}},
    {"ForLoopAfterTheLoad",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" CODE: FOR i=0 TO 7: POKE 40000+i,i: NEXT i: "
            "RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 4)}},
    {"ChainsASecondProgram",
     kPass,
     {Basic("LOADER", 10, "10 LOAD \"\"\n"),
      Basic("MAIN", 10, "10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 5)}},
    // The header says 25000; the loader's address wins.
    {"ExplicitCodeAddress",
     kPass,
     {Basic("LOADER", 10, "10 CLEAR 29999: LOAD \"\" CODE 30000: RANDOMIZE USR 30000\n"),
      Code("game", 25000, 300, 6)}},
    {"LoadsByName",
     kPass,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"game\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 7)}},
    {"SavedWithoutAutostart",
     kPass,
     {Basic("LOADER", kNoAutostart, "10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 8)}},
    // RUN from line 0 runs whatever lines come first.
    {"AutostartLineZero",
     kPass,
     {Basic("LOADER", 0, "10 CLEAR 24999: LOAD \"\" CODE: POKE 23692,255: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 27)}},
    // Line 20 is never run: the GO TO after the load must still land on 30.
    {"GoToAfterTheLoadStillLands",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" CODE: POKE 23692,255: GO TO 30\n"
            "20 STOP\n"
            "30 RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 28)}},
    // The line before the autostart line loads, and the statements after its
    // load take the number before the autostart line.
    {"LoadOnTheLineBeforeTheAutostartLine",
     kPass,
     {Basic("LOADER", 7,
            "5 LOAD \"\" CODE: PRINT PEEK 25000: STOP\n"
            "7 CLEAR 24999: GO TO 5\n"),
      Code("game", 25000, 300, 35)}},
    // The tape prints the header's name in its 10 characters, blanks and all,
    // over the picture; the program's own text then starts that line.
    {"HeaderMessageOverALoadingScreen",
     kPass,
     {Basic("LOADER", 10, "10 LOAD \"\" SCREEN$: LOAD \"\" CODE: PRINT AT 5,0;\"x\"\n"),
      Code("picture", 16384, 6912, 36), Code("game", 30000, 300, 37)}},
    // The two names are one to TR-DOS (the same first 8 characters and type).
    {"TwoFilesThatTrdosCannotTellApart",
     kPass,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"\" CODE: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("gamecode1", 25000, 300, 29), Code("gamecode2", 32768, 400, 30)}},
    // TR-DOS would read "D:" of this name as drive D ("R Tape loading error").
    {"ColonSecondInAName",
     kPass,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("D:\\Users\r", 25000, 300, 41)}},
    // Saved with LINE 0, a REM on line 0: kept as it is, and the boot
    // RUNs it (TR-DOS's LOAD "name" would not start it at line 0).
    {"LineZeroWithARem",
     kPass,
     {BasicBytes("LOADER", 0, zxtest::TokenisedLines({"0 REM menu", "10 CLS: PRINT \"menu\""}))}},
    // Two lines numbered 0 before line 10, one a DEF FN that line 10 calls.
    {"RepeatedLineZeroWithDefFn",
     kPass,
     {BasicBytes("LOADER", 10,
                 zxtest::TokenisedLines({"0 REM credits", "0 DEF FN a(x)=x*2",
                                         "10 CLEAR 24999: LOAD \"\" CODE: PRINT FN a(21)"})),
      Code("game", 25000, 300, 45)}},
    // VAL of digits is that number: the CLEAR, the load's address, the jump.
    {"ValConstants",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR VAL \"24999\": LOAD \"\" CODE VAL \"25000\": GO TO VAL \"30\"\n"
            "20 STOP\n"
            "30 PRINT PEEK VAL \"25000\"\n"),
      Code("game", 25000, 300, 46)}},
    // The jump's targets are 0, 30, 40 and 70, and none is the line added
    // after the load.
    {"JumpToOneOfAFewLiterals",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LET k=3: GO TO (30 AND k=1)+(40 AND k=3)\n"
            "30 STOP\n"
            "40 LOAD \"\" CODE: PRINT PEEK 25000\n"),
      Code("game", 25000, 300, 47)}},
    // Line 11 is taken: the load is called with GO SUB on a line of its own
    // after the last.
    {"SubroutineForm",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" CODE: PRINT PEEK 25000: STOP\n"
            "11 STOP\n"),
      Code("game", 25000, 300, 48)}},
    // No number after 9999: the GO SUB's lines go between 10 and 9998.
    {"SubroutineFormInAGap",
     kPass,
     {Basic("LOADER", 10,
            "10 GO TO 9998\n"
            "9998 CLEAR 24999: LOAD \"\" CODE: PRINT PEEK 25000: STOP\n"
            "9999 STOP\n"),
      Code("game", 25000, 300, 50)}},
    // Run off its end, it stops at the STOP before the added lines
    // ("9 STOP statement, 12:1" for the tape's "0 OK, 11:1").
    {"SubroutineFormRunsOffItsEnd",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" CODE: PRINT PEEK 25000\n"
            "11 PRINT \"end\"\n"),
      Code("game", 25000, 300, 49)}},
    // Saved without an autostart line: the tape's user types RUN.
    {"NoAutostartFirstLineOne",
     kPass,
     {Basic("LOADER", kNoAutostart, "1 CLEAR 24999: LOAD \"\" CODE: PRINT PEEK 25000\n"),
      Code("game", 25000, 300, 42)}},
    {"NoAutostartFirstLineZero",
     kPass,
     {BasicBytes("LOADER", 0x8000,
                 zxtest::TokenisedLines(
                     {"0 REM x", "1 CLEAR 24999: LOAD \"\" CODE: PRINT PEEK 25001"})),
      Code("game", 25000, 300, 43)}},
    // The low byte of channel R's output address (23746), read through numbers
    // whose digits are not its own ("0" and "0023746") and printed. On TR-DOS
    // the bytes at 23746 are another.
    {"ChannelAddressesWithOtherDigits",
     kPass,
     {BasicBytes("LOADER", 10,
                 zxtest::BasicLine(10,
                                   zxtest::Text({0xF5, 0xBE, "0", 0x0E, 0, 0, 0xC2, 0x5C, 0, ",",
                                                 0xBE, "0023746", 0x0E, 0, 0, 0xC2, 0x5C, 0})))}},
    // No CODE at all: the program ends at a key wait, and the screen shows the numbers.
    {"LoadsANumberArray",
     kPass,
     {Basic("LOADER", 10, "10 LOAD \"\" DATA a(): PRINT a(1),a(2),a(3)\n"),
      NumberArray("nums", 'a', {17, 4242, 999})}},

    // Line 10's TR-DOS command never runs, here or there: a program that
    // loads with TR-DOS commands is left as it is, its file too.
    {"TrdosCommandLeftAsItIs",
     kPass,
     {Basic("LOADER", 10,
            "10 IF PEEK 16384=255 THEN RANDOMIZE USR 15619: REM : LOAD \"game\"CODE: "
            "RANDOMIZE USR 30000\n"
            "20 CLS: PRINT \"from the tape\"\n"),
      Code("game", 30000, 300, 38)}},

    // The IF behind the INK code is an IF all the same: the tape gives line
    // 20 the first file when PEEK 40000 is not 1, the second when it is.
    {"IfBehindAnInkCode",
     kRefused,
     {BasicBytes("LOADER", 10,
                 zxtest::Join(
                     {zxtest::BasicLine(10,
                                        zxtest::Text({0x10, 7,    0xFA, 0xBE, "40000", 0x0E, 0, 0,
                                                      0x40, 0x9C, 0,    "=1", 0x0E,    0,    0, 1,
                                                      0,    0,    0xCB, 0xEF, "\"\"",  0xAF})),
                      zxtest::BasicLine(20, zxtest::Text({0xEF, "\"\"", 0xAF, ":", 0xF9, 0xC0,
                                                          "40000", 0x0E, 0, 0, 0x40, 0x9C, 0}))})),
      Code("c1", 40000, 100, 39), Code("c2", 40000, 100, 40)}},
    // The tape prints a(1); on TR-DOS the array no longer fits below CLEAR:
    // "4 Out of memory".
    {"LoadedArrayBelowClear",
     kRefused,
     {Basic("LOADER", 10, "10 CLEAR 25000: LOAD \"\" DATA a(): PRINT a(1)\n"),
      NumberArray("nums", 'a', std::vector<uint16_t>(200, 0))}},

    // Its listing would show the rewritten load.
    {"ListsItself",
     kRefused,
     {Basic("LOADER", 10, "10 LIST: INPUT a$: CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 44)}},
    // INPUT waits before anything clears the screen, and RUN comes back to
    // line 10: the tape's message has no place on the disk.
    {"KeyWaitBeforeTheScreenIsCleared",
     kRefused,
     {Basic("LOADER", 10, "10 PRINT \"hello\": INPUT a$: RUN\n")}},
    // The machine code reads on from the tape: a headerless block, or a file
    // that no LOAD of the program names.
    {"HeaderlessBlockAfterTheLoader",
     kRefused,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 9), Headerless(200, 10)}},
    {"FileThatNoLoadNames",
     kRefused,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 11), Code("level", 32768, 400, 12)}},
    // On the disk both names are "gamecode": the tape passes "gamecode1" by.
    {"EightCharacterNameOfTwoFiles",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"gamecode\" CODE: LOAD \"more\" CODE: RANDOMIZE USR 25000\n"),
      Code("gamecode1", 25000, 300, 32), Code("gamecode", 25000, 300, 33),
      Code("more", 26000, 300, 34)}},
    // The tape's message on a line 0 of its own, which the boot RUNs.
    {"MessageOnLineZeroBeforeAKeyWait",
     kPass,
     {Basic("LOADER", 1, "1 INPUT a$: CLS : PRINT a$: GO TO 1\n")}},
    // Variables that the program only ever gives constants.
    {"NameOfAVariableOfConstants",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LET n$=\"ga\": LOAD n$+\"me\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 13)}},
    {"ComputedName",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LET n$=\"gam\"+CHR$ 101: LOAD n$ CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 13)}},
    {"AddressOfAVariableOfConstants",
     kPass,
     {Basic("LOADER", 10, "10 CLEAR 24999: LET a=26000: LOAD \"\" CODE a: RANDOMIZE USR a\n"),
      Code("game", 25000, 300, 14)}},
    {"LoadInsideAForLoop",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: FOR i=1 TO 2: LOAD \"\" CODE: NEXT i: RANDOMIZE USR 25000\n"),
      Code("first", 25000, 300, 15), Code("second", 26000, 300, 16)}},
    {"LoadReachedAgainByGoTo",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LET n=0\n"
            "20 LOAD \"\" CODE\n"
            "30 LET n=n+1: IF n<2 THEN GO TO 20\n"
            "40 RANDOMIZE USR 25000\n"),
      Code("first", 25000, 300, 17), Code("second", 26000, 300, 18)}},
    // On the tape the merge ends the run ("0 OK, 10:2"): a key wait.
    {"MergeFromTape",
     kRefused,
     {Basic("LOADER", 10, "10 CLEAR 24999: MERGE \"\"\n"),
      Basic("PART", kNoAutostart, "20 LOAD \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 19)}},
    // The same file twice: VERIFY reads the second copy.
    {"VerifyFromTape",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LOAD \"\" CODE: VERIFY \"\" CODE: RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 20), Code("game", 25000, 300, 20)}},
    {"PeeksProgramStart",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LET p=PEEK 23635+256*PEEK 23636: LOAD \"\" CODE: "
            "RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 21)}},
    // 23760 is the first byte after the REM of line 10 when the program starts at 23755.
    {"UsrIntoItsOwnRem",
     kRefused,
     {Basic("LOADER", 20,
            "10 REM abcdefgh\n"
            "20 CLEAR 24999: LOAD \"\" CODE: RANDOMIZE USR 23760\n"),
      Code("game", 25000, 300, 22)}},
    // In these two the USR goes elsewhere, so that the load alone is refused.
    {"LoadIntoThePrinterBuffer",
     kRefused,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"\" CODE 23296: RANDOMIZE USR 25000\n"),
      Code("game", 23296, 200, 23)}},
    {"LoadIntoTheBasicArea",
     kRefused,
     {Basic("LOADER", 10, "10 CLEAR 24999: LOAD \"\" CODE 23900: RANDOMIZE USR 25000\n"),
      Code("game", 23900, 50, 24)}},
    // 77 bytes of program below CLEAR 24000: the tape run has 168 bytes above
    // it for the workspace and the stack (its LOAD wants 114 of them); on
    // TR-DOS the program starts 112 bytes higher and grows when rewritten.
    // (A program of 95 bytes already stops the tape run: "4 Out of memory".)
    {"NoLongerFitsBelowClear",
     kRefused,
     {Basic("LOADER", 10,
            "10 CLEAR 24000: LOAD \"\" CODE: RANDOMIZE USR 24001\n"
            "20 REM " +
                std::string(35, 'x') + "\n"),
      Code("game", 24001, 300, 25)}},
    {"JumpToAVariableOfConstantsWithStatementsAfterTheLoad",
     kPass,
     {Basic("LOADER", 10,
            "10 CLEAR 24999: LET t=30\n"
            "20 LOAD \"\" CODE: POKE 23692,255: GO TO t\n"
            "30 RANDOMIZE USR 25000\n"),
      Code("game", 25000, 300, 26)}},
};

class TapeVsDisk : public ::testing::TestWithParam<TapeCase> {
 protected:
  void SetUp() override {
    // Absent ROMs are no fault of a machine (they are not ours to ship): a skip
    // that says why. Absent tools are, as in every other test.
    const std::string missing = zxtest::MissingPentagonRom(roms_);
    if (!missing.empty()) {
      GTEST_SKIP() << "not run: no " << missing << " in " << roms_
                   << " (the ROMs are not ours to ship; E2E_ROMS names a folder that holds "
                      "48.rom, 128.rom, pentagon.rom and trdos.rom)";
    }
    if (!zxtest::FileExists(script_)) GTEST_SKIP() << "not run: no " << script_;
    python_ = zxtest::FindTool("python3");
    zmakebas_ = zxtest::FindTool("zmakebas");
    if (python_.empty() || zmakebas_.empty() || zxtest::FindTool("fuse-sdl").empty() ||
        zxtest::FindTool("scl2trd").empty()) {
      ZX_MISSING_TOOLS(
          "python3, zmakebas, fuse-sdl and scl2trd (Debian packages python3, zmakebas, "
          "fuse-emulator-sdl and fuse-emulator-utils)");
    }
  }

  // The tape of a case, its programs made by zmakebas in `dir`.
  Bytes MakeTape(const TapeCase& tape, const TempDir& dir) const {
    Bytes bytes;
    for (const Piece& piece : tape.pieces) {
      if (piece.text.empty()) {
        Append(bytes, piece.tape);
        continue;
      }
      zxtest::WriteFile(dir.File("program.bas"), piece.text);
      std::vector<std::string> args;
      if (piece.line != kNoAutostart) args = {"-a", std::to_string(piece.line)};
      // Not a .tap name: the script takes every .tap in the folder.
      args.insert(args.end(), {"-n", piece.name, "-o", "program.out", "program.bas"});
      const zxtest::RunResult made = zxtest::RunProgram(zmakebas_, args, dir.path());
      EXPECT_EQ(made.status, 0) << zxtest::Describe(made);
      Append(bytes, zxtest::ReadFile(dir.File("program.out")));
    }
    return bytes;
  }

  const std::string script_ = kTrdosDir + "/tape_vs_disk.py";
  const std::string roms_ = zxtest::RomFolder(kTrdosDir);
  std::string python_, zmakebas_;
};

TEST_P(TapeVsDisk, DiskRunsAsTheTapeOrIsRefused) {
  const TapeCase& tape = GetParam();
  TempDir dir;
  const Bytes bytes = MakeTape(tape, dir);
  ASSERT_FALSE(HasFailure());
  const std::string path = dir.File(std::string(tape.name) + ".tap");
  zxtest::WriteFile(path, bytes);

  // One tape per test, so ctest runs the tapes side by side: --jobs 1. Only
  // the Linux build: trdboot has no DOS build. Each of the two Fuse runs is
  // given 240 s by the script; ctest gives 600.
  const zxtest::RunResult r = zxtest::RunProgram(python_,
                                                 {script_, "trdboot", ZX_TEST_BIN_DIR, path,
                                                  "--roms", roms_, "--jobs", "1"},
                                                 dir.path(), 540);
  // The tape's line: "%-8s %s: %s", the verdict, the tape, what the runs showed.
  std::string verdict = "(none)";
  for (std::size_t at = 0; at < r.out.size();) {
    std::size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(at, end - at);
    if (line.size() > 9 && line.compare(9, path.size() + 1, path + ":") == 0) {
      verdict = line.substr(0, line.find(' '));
    }
    at = end + 1;
  }
  // The verdict alone: why trdboot refuses is its own tests' matter.
  EXPECT_EQ(verdict, tape.verdict) << zxtest::Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Tapes, TapeVsDisk, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The loader sample that tools/run_examples.sh and the README show trdboot on.
const TapeCase kSamples[] = {{"LoaderSample", kPass, {Sample("loader.tap")}}};

INSTANTIATE_TEST_SUITE_P(Samples, TapeVsDisk, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
