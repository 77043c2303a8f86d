// The boot file: the BASIC program that TR-DOS runs when RUN is typed at its
// prompt with no name, and that a machine's boot menu item starts.
#ifndef ZX_TRDOS_BOOT_H
#define ZX_TRDOS_BOOT_H

#include <cstdint>
#include <vector>

#include "basic/program.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"

namespace trdos {

constexpr uint16_t kBootLine = 10;
constexpr char kBootName[] = "boot    ";  // blank padded to 8, type 'B'

// 10 RANDOMIZE USR 15619: REM : RUN "name", or LOAD "name" where `run` is
// false; `name` is the quoted text (trdos::QuotedName).
basic::Program BootProgram(const std::vector<uint8_t>& name, bool run);

// The boot file of `program`, which TR-DOS runs from its line kBootLine.
DiskFile BootFile(const basic::Program& program);

// Whether `file` is a boot: a BASIC file named boot.
bool IsBoot(const Descriptor& file);

}  // namespace trdos

#endif
