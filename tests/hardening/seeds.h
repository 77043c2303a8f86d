// Valid inputs of every kind that the programs take, made with the test
// builders: the fuzzing seed corpus (tools/fuzz.sh writes them out with
// make_fuzz_seeds) and the starting points of the sweeps.
#ifndef ZX_TESTS_HARDENING_SEEDS_H
#define ZX_TESTS_HARDENING_SEEDS_H

#include <string>
#include <vector>

#include "support/run_program.h"

namespace zxtest {

struct Seed {
  std::string program;  // "tessolk", "morvane" or "quillet"
  std::string name;     // a file name with the program's usual extension
  Bytes bytes;
  bool swept = true;  // also a starting point of the sweeps
};

std::vector<Seed> FuzzSeeds();
std::vector<Seed> SeedsFor(const std::string& program);

// Disks that hold a tape's files in the tape's order, with BASIC loaders
// that load from the tape, as quillet leaves them: the seeds of trdboot.
// They stand apart from FuzzSeeds, whose sweeps judge the outputs that the
// converters write beside their inputs, not an image rewritten in place.
std::vector<Seed> LoaderDiskSeeds();

// Tapes whose code machine code loads, through the ROM's loader: the seeds
// of tapesnap, which needs a 48K ROM to run them, and of tapedisk, with a
// loader that its files route takes.
std::vector<Seed> TapeSnapSeeds();

}  // namespace zxtest

#endif
