// tapedisk's core: one tape to the disk that runs it, by one of two routes.
// The files route is quillet's disk of the tape made to run from TR-DOS by
// trdboot; where trdboot refuses it (or the user asks), the snapshot route
// loads the tape on tapesnap's machine and puts the snapshot's magic set on
// a disk with a boot file. The machine is the 48K, else the 128 where the
// 48K's run shows the tape needs one. A pure function from the tape's bytes to the
// image and the words of the line that reports it.
#ifndef ZX_TAPEDISK_ROUTE_H
#define ZX_TAPEDISK_ROUTE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tapesnap/session.h"

namespace tapedisk {

// The ROMs, each fetched when the first tape needs it.
class RomSource {
 public:
  virtual ~RomSource() = default;
  // The model's ROM (the 48K's 16384 bytes, the 128's 32768: ROM 0 then
  // ROM 1), or null with why there is none in `why`.
  virtual const uint8_t* Rom(machine48::Model model, std::string* why) = 0;
};

struct Options {
  bool snapshot = false;      // the snapshot route, without trying the files first
  tapesnap::Options machine;  // its model is the route's to choose
};

enum class Route { kNone, kFiles, kSnapshot };

struct Outcome {
  Route route = Route::kNone;
  std::vector<uint8_t> image;
  // kFiles and kSnapshot: the route and why, for the line after the disk's
  // name; kNone: the reasons of both routes.
  std::string account;
  std::string warnings;  // the tape's own faults met on the way, each a line
  // What the route made the disk of, for a disk of many tapes: kFiles,
  // quillet's disk of the tape before trdboot; kSnapshot, the snapshot.
  std::vector<uint8_t> tape_disk;
  std::vector<uint8_t> z80;
  // kSnapshot: the machine the snapshot is of, and its interrupt mode.
  machine48::Model model = machine48::Model::k48;
  uint8_t im = 0;
};

// The disk of the tape `name` (its bytes); `stem` names a snapshot's files.
Outcome MakeTapeDisk(const uint8_t* tape, std::size_t length, const char* name,
                     const std::string& stem, RomSource& rom, const Options& options);

}  // namespace tapedisk

#endif
