// How a BASIC line gives TR-DOS a command: RANDOMIZE USR 15619 enters
// TR-DOS, which reads the command in the text of the REM that follows,
// after its ':' ("RANDOMIZE USR 15619: REM : LOAD \"name\" CODE").
#ifndef ZX_TRDOS_COMMAND_H
#define ZX_TRDOS_COMMAND_H

#include <cstdint>

namespace trdos {

constexpr uint16_t kCommandEntry = 15619;  // 0x3D03

}  // namespace trdos

#endif
