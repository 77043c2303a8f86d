#include "seeds.h"

#include "tessolk/sna_builder.h"

namespace zxtest {

namespace {

void AddSnaSeeds(std::vector<Seed>& seeds) {
  seeds.push_back({"tessolk", "plain.sna", SnaBuilder().bytes()});
  // The stack at the top of memory, interrupt mode 2, every flag bit set.
  seeds.push_back({"tessolk", "top_im2.sna",
                   SnaBuilder().Sp(0).InterruptMode(2).Byte(19, 0xFF).Byte(20, 0xFF).bytes()});
  // The lowest stack pointer that leaves room for the frame.
  seeds.push_back({"tessolk", "low_stack.sna", SnaBuilder().Sp(0x4019).bytes()});
}

}  // namespace

std::vector<Seed> FuzzSeeds() {
  std::vector<Seed> seeds;
  AddSnaSeeds(seeds);
  return seeds;
}

std::vector<Seed> SeedsFor(const std::string& program) {
  std::vector<Seed> mine;
  for (Seed& seed : FuzzSeeds()) {
    if (seed.program == program) mine.push_back(std::move(seed));
  }
  return mine;
}

}  // namespace zxtest
