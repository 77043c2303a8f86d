// The folder of the ROMs that the emulator and machine tests run on, which
// are not ours to ship: E2E_ROMS when it is set, as the scripts of
// ../shared/trdos read it, else the ROMs beside those scripts.
#ifndef ZX_TESTS_SUPPORT_ROM_FOLDER_H
#define ZX_TESTS_SUPPORT_ROM_FOLDER_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zxtest {

// `trdos_dir`: the folder of those scripts (ZX_TRDOS_DIR).
inline std::string RomFolder(const std::string& trdos_dir) {
  const char* named = std::getenv("E2E_ROMS");
  return named != nullptr && *named != '\0' ? std::string(named) : trdos_dir + "/roms";
}

// The first of the ROMs that the Pentagon checks run on (the 48K's, the
// 128's, the Pentagon's and TR-DOS's) missing from `roms`, or empty.
inline std::string MissingPentagonRom(const std::string& roms) {
  for (const char* rom : {"48.rom", "128.rom", "pentagon.rom", "trdos.rom"}) {
    std::FILE* f = std::fopen((roms + "/" + rom).c_str(), "rb");
    if (f == nullptr) return rom;
    std::fclose(f);
  }
  return std::string();
}

}  // namespace zxtest

#endif
