// The 48K and 128 ROMs that tapesnap's tests run on: a third-party file that is not
// ours to ship, read where the emulator tests find theirs (E2E_ROMS, else
// ../shared/trdos/roms). tools/run_tests.sh leaves these tests out, and says
// so, where it is absent; run on their own they fail without it.
#ifndef ZX_TESTS_TAPESNAP_ROM_H
#define ZX_TESTS_TAPESNAP_ROM_H

#include <gtest/gtest.h>

#include <string>

#include "support/rom_folder.h"
#include "support/run_program.h"

namespace snaptest {

inline std::string RomPath(const char* name = "48.rom") {
  return zxtest::RomFolder(ZX_TRDOS_DIR) + "/" + name;
}

// The ROM's bytes; a failure that names the file when it is not there.
inline const zxtest::Bytes& Rom() {
  static const zxtest::Bytes rom = zxtest::ReadFile(RomPath());
  if (rom.size() != 16384) {
    ADD_FAILURE() << "no 48K ROM at " << RomPath()
                  << ": these tests need one (tools/run_tests.sh leaves them out without it)";
  }
  return rom;
}

// The 128's, 32768 bytes: ROM 0 (the 128 editor), then ROM 1 (48 BASIC).
inline const zxtest::Bytes& Rom128() {
  static const zxtest::Bytes rom = zxtest::ReadFile(RomPath("128.rom"));
  if (rom.size() != 32768) {
    ADD_FAILURE() << "no 128 ROM at " << RomPath("128.rom")
                  << ": these tests need one (tools/run_tests.sh leaves them out without it)";
  }
  return rom;
}

}  // namespace snaptest

#endif
