// The 48K ROM that tapesnap's tests run on: a third-party file that is not
// ours to ship, read where the emulator tests find theirs (E2E_ROMS, else
// ../shared/trdos/roms). tools/run_tests.sh leaves these tests out, and says
// so, where it is absent; run on their own they fail without it.
#ifndef ZX_TESTS_TAPESNAP_ROM_H
#define ZX_TESTS_TAPESNAP_ROM_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_program.h"

namespace snaptest {

inline std::string RomPath() {
  const char* dir = std::getenv("E2E_ROMS");
  return (dir != nullptr && *dir != '\0' ? std::string(dir) : std::string(ZX_TRDOS_DIR) + "/roms") +
         "/48.rom";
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

}  // namespace snaptest

#endif
