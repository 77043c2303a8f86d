// What a BASIC program does with the tape: its statements, the way control
// can pass between them, the loads it makes, in which order the tape gives
// them their files, and what keeps it from running unchanged on TR-DOS.
#ifndef ZX_TRDBOOT_ANALYSIS_H
#define ZX_TRDBOOT_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "basic/program.h"
#include "basic/statements.h"

namespace trdboot {

using basic::Item;
using basic::LineFault;
using basic::SplitLine;
using basic::Statement;
using basic::Value;

// Why a program cannot be made to run from the disk.
enum class Reason {
  kNone,
  kUnreadableLine,    // a line that BASIC does not keep so
  kNotTapeLoad,       // a LOAD of another device, or of a form not known
  kComputedName,      // the file name is an expression
  kComputedAddress,   // the CODE address or length is an expression
  kMergeOrVerify,     // MERGE or VERIFY from the tape
  kLoadInLoop,        // a load that the program can reach again
  kLoadOrder,         // the loads before it depend on the way the program takes
  kComputedJump,      // a GO TO, GO SUB, RUN or CONTINUE whose target is computed
  kNoFile,            // no disk file after the previous one is what the load reads
  kAmbiguousName,     // the name has 8 characters or more and two disk files fit it
  kBadName,           // the disk file's name cannot be quoted in a BASIC line
  kLengthTooShort,    // CODE a,b or SCREEN$ with a file longer than it allows
  kNoAutostartChain,  // a chained program saved without an autostart line
  kSplitConditional,  // statements after a load that an IF governs
  kNoFreeLine,        // no free line number after the load's line
  kTargetInGap,       // a jump to a line number that the new lines would take
  kLoadIntoSystem,    // a load into the printer buffer, the system or BASIC area
  kAddressInProgram,  // PEEK, POKE or USR of an address in the BASIC area
  kSystemPointer,     // PEEK or POKE of a system variable that points into BASIC
  kNoRoomBelowClear,  // the program no longer fits below its CLEAR
  kNoRoomToLoad,      // the program no longer fits below RAMTOP when it is loaded
  kTapeLeftOver,      // tape files after the last load that only machine code can read
  kHeaderlessBlock,   // a block without a header before a file a load reads: machine code reads it
  kListsItself,       // it lists itself, and a line of it must change
  kRepeatedNumber,    // a FOR or GO SUB on a line whose number an earlier line has
  kNoTrailer,         // the BASIC file has no autostart trailer
  kProgramTooLong,    // the rewritten program does not fit in a file
  kScreenDiffers,     // it starts on a cleared screen and can stop before it clears it
  kCommandsBeside,    // a file takes a new name beside other disks' files, and a program's own
                      // TR-DOS commands may name it
};

enum class LoadKind { kProgram, kCode, kScreen, kNumberArray, kCharArray };

// A load from the tape.
struct TapeLoad {
  int node = 0;
  LoadKind kind = LoadKind::kProgram;
  std::vector<uint8_t> name;  // the name as the LOAD gives it; empty for ""
  bool has_address = false;
  uint16_t address = 0;
  bool has_length = false;
  uint16_t length = 0;
  std::vector<uint8_t> array;  // DATA: the array's name bytes, "a" or "a$"
  int previous = -1;           // the load whose file the tape passed last, -1 for none
};

// A constant address in the channel area (23734-23754) that a PEEK or POKE
// names: under TR-DOS the channels stand 112 bytes higher, and so does the
// address in the rewritten line. Bytes [begin, end) of the line text are a
// number with its hidden form, or the string of VAL "...".
struct Relocation {
  int line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool in_string = false;
  uint16_t value = 0;  // the address on the tape's machine
};

// A statement and what the rewrite knows of it.
struct Node {
  int line = 0;       // index in the program's lines
  int statement = 0;  // 0 the first of its line
  Statement span;
  std::vector<Item> items;
  int load = -1;  // index in the loads, or -1
};

// A refusal: the reason and the statement that gives it (-1 for none).
struct Finding {
  Reason reason = Reason::kNone;
  int node = -1;
};

// A constant that a reachable statement names, and that statement.
template <typename T>
struct Noted {
  T value;
  int node;
};

// The most a variable of a name ("a", "a$") may take.
struct VariableRoom {
  std::vector<uint8_t> name;
  uint32_t bytes = 0;
};

inline constexpr uint32_t kNoList = 65536;

struct Analysis {
  std::vector<Node> nodes;
  std::vector<TapeLoad> loads;         // reachable loads in program order
  std::vector<bool> reachable;         // by node
  bool computed_jump = false;          // a reachable jump with a computed target
  std::vector<uint16_t> jump_targets;  // constant targets of reachable jumps
  bool trdos_commands = false;   // a reachable RANDOMIZE USR 15619 before a REM: a TR-DOS command
  bool computed_target = false;  // a reachable GO TO, GO SUB, RUN, RESTORE or LIST of any line
  bool runs_from_start = false;  // a reachable RUN without a line number
  std::vector<Noted<double>> numbers;         // numbers of reachable statements
  std::vector<Noted<uint16_t>> clear_values;  // constant CLEARs of reachable statements
  std::vector<Noted<uint16_t>> addresses;     // constant PEEK, POKE and USR addresses
  bool computed_address = false;              // a PEEK or POKE of a computed address
  std::vector<Relocation> relocations;
  std::vector<VariableRoom> variables;  // the variables it makes, as far as known
  bool stops_uncleared = false;         // it can stop before CLS, CLEAR, RUN or USR
  bool clears_first = false;  // every way from its start clears the screen before it shows anything
  // A reachable LIST shows the lines from this number on, and any of them
  // changed; kNoList for none.
  uint32_t lists_from = kNoList;
  int entry = -1;                    // the statement the program starts at
  bool entry_again = false;          // whether the program can come back to it
  std::vector<uint8_t> fallen_into;  // by line: whether the line before can run on into it
  Finding refusal;                   // the first refusal, if any
};

// The entry line: the autostart line, or the first line for none (32768
// or more).
Analysis AnalyseProgram(const basic::Program& program, uint16_t autostart);

}  // namespace trdboot

#endif
