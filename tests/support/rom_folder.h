// The folder of the ROMs that the emulator and machine tests run on, which
// are not ours to ship: E2E_ROMS when it is set, as the scripts of
// ../shared/trdos read it, else the ROMs beside those scripts.
#ifndef ZX_TESTS_SUPPORT_ROM_FOLDER_H
#define ZX_TESTS_SUPPORT_ROM_FOLDER_H

#include <cstdlib>
#include <string>

namespace zxtest {

// `trdos_dir`: the folder of those scripts (ZX_TRDOS_DIR).
inline std::string RomFolder(const std::string& trdos_dir) {
  const char* named = std::getenv("E2E_ROMS");
  return named != nullptr && *named != '\0' ? std::string(named) : trdos_dir + "/roms";
}

}  // namespace zxtest

#endif
