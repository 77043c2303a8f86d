// make_fuzz_seeds DIR: writes the seed corpus as DIR/<program>/<name>.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("make_fuzz_seeds DIR\n", stderr);
    return 1;
  }
  const std::string dir = argv[1];
  // The result is ignored, so a directory left by an earlier run is reused. Only the last level is
  // created: the parent of DIR must exist.
  mkdir(dir.c_str(), 0755);
  std::vector<zxtest::Seed> seeds = zxtest::FuzzSeeds();
  for (zxtest::Seed& seed : zxtest::LoaderDiskSeeds()) seeds.push_back(std::move(seed));
  for (zxtest::Seed& seed : zxtest::TapeSnapSeeds()) seeds.push_back(std::move(seed));
  for (const zxtest::Seed& seed : seeds) {
    const std::string sub = dir + "/" + seed.program;
    // Called for each seed, so later seeds of the same program find the directory there and the
    // failed call does no harm.
    mkdir(sub.c_str(), 0755);
    zxtest::WriteFile(sub + "/" + seed.name, seed.bytes);
    std::printf("%s %zu\n", (seed.program + "/" + seed.name).c_str(), seed.bytes.size());
  }
  return 0;
}
