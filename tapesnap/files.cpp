#include "tapesnap/files.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/input_file.h"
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

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool WrongSize(const std::string& path, std::size_t expected, bool longer, std::size_t size,
               RomFault* fault) {
  fault->kind = RomFault::kWrongSize;
  fault->path = path;
  fault->expected = expected;
  fault->longer = longer;
  fault->size = size;
  return false;
}

}  // namespace

bool ReadRomFile(const std::string& path, std::size_t size, std::vector<uint8_t>* rom,
                 RomFault* fault) {
  std::vector<uint8_t> bytes;
  bool too_long = false;
  const std::size_t most = size == 0 ? machine48::kRom128Size : size;
  if (!zx::ReadWholeFile(path.c_str(), most, &bytes, &too_long)) {
    fault->kind = RomFault::kUnreadable;
    fault->path = path;
    fault->error = errno;
    return false;
  }
  const bool fits = size == 0 ? bytes.size() == machine48::kRomSize ||
                                    bytes.size() == machine48::kRom128Size
                              : bytes.size() == size;
  if (too_long || !fits) return WrongSize(path, size, too_long, bytes.size(), fault);
  rom->swap(bytes);
  return true;
}

bool ReadRomHalves(const RomHalves& halves, std::vector<uint8_t>* rom, RomFault* fault) {
  std::vector<uint8_t> rom0, rom1;
  for (const auto& half :
       {std::make_pair(&halves.rom0, &rom0), std::make_pair(&halves.rom1, &rom1)}) {
    if (!ReadRomFile(*half.first, machine48::kRomSize, half.second, fault)) {
      fault->half = fault->kind == RomFault::kWrongSize;
      return false;
    }
  }
  rom0.insert(rom0.end(), rom1.begin(), rom1.end());
  rom->swap(rom0);
  return true;
}

bool FindRom(machine48::Model model, std::vector<uint8_t>* rom, RomFault* fault) {
  if (model == machine48::Model::k128) {
    for (const RomHalves& place : Rom128Places()) {
      if (Exists(place.rom0) && Exists(place.rom1)) return ReadRomHalves(place, rom, fault);
    }
  } else {
    for (const std::string& place : RomPlaces()) {
      if (Exists(place)) return ReadRomFile(place, machine48::kRomSize, rom, fault);
    }
  }
  fault->kind = RomFault::kNotFound;
  return false;
}

}  // namespace tapesnap
