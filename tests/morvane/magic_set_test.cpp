// The magic set made in memory against the archive the morvane program
// writes of the same snapshot: the same bytes, or the same refusal.
#include "morvane/magic_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/z80_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;
using zxtest::Z80Builder;
using zxtest::Z80Version;

TEST(MagicSet, InMemoryIsWhatTheProgramWrites) {
  const Z80Builder v145(Z80Version::k145);
  const Z80Builder v201(Z80Version::k201);
  Z80Builder im2(Z80Version::k300);
  im2.InterruptMode(0x42);
  Z80Builder v300_128(Z80Version::k300);
  v300_128.Hardware(4).Port7ffd(0x13);
  Z80Builder rom_stack(Z80Version::k201);
  rom_stack.Sp(0x3FF0);
  Z80Builder low_stack(Z80Version::k300);
  low_stack.Sp(0x4004);
  Bytes cut = v201.Build48(true);
  cut.resize(cut.size() - 100);
  const struct {
    const char* name;
    Bytes z80;
  } cases[] = {
      {"1.45 compressed", v145.Build145(true)},
      {"1.45 stored", v145.Build145(false)},
      {"2.01 48K", v201.Build48(true)},
      {"3.0 interrupt mode 2", im2.Build48(false)},
      {"3.0 128K", v300_128.Build128(true)},
      {"the stack in the ROM", rom_stack.Build48(true)},
      {"no room under the stack", low_stack.Build48(true)},
      {"cut short", cut},
      {"no snapshot", Bytes(40, 0x11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const zxtest::RunOutcome r =
        zxtest::RunIn(zxtest::Build{"morvane", false}, {{"game.z80", c.z80}}, {"game.z80"});
    const morvane::MagicSet set = morvane::MakeMagicSet(c.z80.data(), c.z80.size(), "game.scl");
    EXPECT_EQ(set.made, r.Read("game.scl").size() > 0) << r.err;
    if (set.made) {
      EXPECT_EQ(set.archive, r.Read("game.scl"));
      EXPECT_EQ(set.refusal, "");
    } else {
      EXPECT_NE(set.refusal, "");
      EXPECT_NE(r.err.find(set.refusal), std::string::npos) << set.refusal << "\n" << r.err;
      EXPECT_EQ(set.archive, Bytes());
    }
  }
}

}  // namespace
