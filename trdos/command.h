// TR-DOS as a BASIC program meets it: the statement that enters it, the
// command line it reads after that, and the memory it takes from BASIC.
// A line gives TR-DOS a command as RANDOMIZE USR 15619 and a REM after it,
// whose text after its ':' is the command ("RANDOMIZE USR 15619: REM :
// LOAD \"name\" CODE"); TR-DOS reads numbers there as plain digits.
#ifndef ZX_TRDOS_COMMAND_H
#define ZX_TRDOS_COMMAND_H

#include <cstdint>
#include <vector>

#include "basic/statements.h"

namespace trdos {

constexpr uint16_t kCommandEntry = 15619;  // 0x3D03

// Memory as the 48K machine of a tape has it, and as TR-DOS moves it: its
// own variables take 112 bytes at 23734, and the channels and the program
// after them stand 112 bytes higher.
constexpr uint16_t kChannelArea = 23734;       // CHANS without TR-DOS
constexpr uint16_t kTapeProgramStart = 23755;  // PROG without TR-DOS
constexpr uint16_t kTrdosShift = 112;
constexpr uint16_t kDiskProgramStart = kTapeProgramStart + kTrdosShift;

// Room that BASIC and TR-DOS need above a program, its variables and the
// variables it makes: the edit line, the workspace, TR-DOS's sector buffer,
// the calculator stack and the machine stack. Measured: a TR-DOS LOAD ...
// CODE stops with "4 Out of memory" with 395 bytes between the program's
// end and RAMTOP, and loads with 403.
constexpr uint16_t kRoomAboveProgram = 416;

// RAMTOP as a program loaded from the boot finds it, below the UDGs: no
// CLEAR of the program has run yet.
constexpr uint16_t kStartRamtop = 65367;

// The bytes before a command: RANDOMIZE USR 15619 (its number with the
// hidden form), ':', REM, ':'.
std::vector<uint8_t> CommandStart();

// Whether a statement's items are RANDOMIZE USR 15619, whatever the digits
// of the number: the statement that enters TR-DOS.
bool EntersTrdos(const std::vector<basic::Item>& items);

}  // namespace trdos

#endif
