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

}  // namespace zxtest

#endif
