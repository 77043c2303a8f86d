#include "tapesnap/files.h"

#include "tape/tape_reader.h"

namespace tapesnap {

std::string SnapshotPath(const std::string& tape) {
  const std::size_t slash = tape.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = tape.substr(base);
  // A tape's name loses its compression and format extensions as every
  // program here cuts them ("game.tzx.gz" gives "game").
  const std::string stem = tape::TapeStem(name);
  if (stem != name) return tape.substr(0, base) + stem + ".z80";
  const std::size_t dot = tape.rfind('.');
  // A name that is only its extension (".tap") keeps it: it is the name.
  const bool has_extension = dot != std::string::npos && dot > base;
  return (has_extension ? tape.substr(0, dot) : tape) + ".z80";
}

const std::vector<std::string>& RomPlaces() {
  static const std::vector<std::string> places = {
      "/usr/share/spectrum-roms/48.rom",
      "/usr/local/share/spectrum-roms/48.rom",
      "/usr/share/fuse/48.rom",
      "/usr/local/share/fuse/48.rom",
  };
  return places;
}

const std::vector<RomHalves>& Rom128Places() {
  static const std::vector<RomHalves> places = {
      {"/usr/share/spectrum-roms/128-0.rom", "/usr/share/spectrum-roms/128-1.rom"},
      {"/usr/local/share/spectrum-roms/128-0.rom", "/usr/local/share/spectrum-roms/128-1.rom"},
      {"/usr/share/fuse/128-0.rom", "/usr/share/fuse/128-1.rom"},
      {"/usr/local/share/fuse/128-0.rom", "/usr/local/share/fuse/128-1.rom"},
  };
  return places;
}

}  // namespace tapesnap
