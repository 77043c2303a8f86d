// The snapshot's name beside its tape.
#include "tapesnap/files.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(TapesnapFiles, SnapshotLandsBesideItsTapeNamedByItsStem) {
  // tape, snapshot
  const std::pair<const char*, const char*> rows[] = {
      {"game.tap", "game.z80"},
      {"games/Jet.TZX", "games/Jet.z80"},
      {"a.b.tzx", "a.b.z80"},
      {"noext", "noext.z80"},
      {"dir.v2/tape", "dir.v2/tape.z80"},
      {".tap", ".tap.z80"},
      {"dir/.tzx", "dir/.tzx.z80"},
      {"/abs/path/x.TAP", "/abs/path/x.z80"},
      {"game.z80", "game.z80"},
      {"games/game.tzx.gz", "games/game.z80"},
      {"game.TAP.bz2", "game.z80"},
      {"game.zip", "game.z80"},
      {"game.csw", "game.z80"},
      {"game.gz.tzx", "game.gz.z80"},
      {"game.tzx.trd", "game.tzx.z80"},
      {"dir.v2/.tzx.gz", "dir.v2/.tzx.z80"},
  };
  for (const auto& [tape, snapshot] : rows)
    EXPECT_EQ(tapesnap::SnapshotPath(tape), snapshot) << tape;
}

}  // namespace
