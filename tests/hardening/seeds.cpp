#include "seeds.h"

#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/z80_builder.h"

namespace zxtest {

namespace {

void AddSnaSeeds(std::vector<Seed>& seeds) {
  seeds.push_back({"tessolk", "plain.sna", SnaBuilder().bytes()});
  // The stack at the top of memory, interrupt mode 2, every flag bit set.
  seeds.push_back({"tessolk", "top_im2.sna",
                   SnaBuilder().Sp(0).InterruptMode(2).Byte(19, 0xFF).Byte(20, 0xFF).bytes(),
                   false});
  // The lowest stack pointer that leaves room for the frame.
  seeds.push_back({"tessolk", "low_stack.sna", SnaBuilder().Sp(0x4019).bytes(), false});
}

// Mostly zero banks keep the compressed seeds small (AFL mutates small files
// far better); each bank still has bytes of its own, an ED pair, a run, and
// a last byte that is not zero. Banks listed in `empty` stay all zero.
Z80Builder SparseZ80(Z80Version version, std::initializer_list<int> empty = {}) {
  Z80Builder z80(version);
  for (int b = 0; b < 8; ++b) {
    std::vector<uint8_t>& bank = z80.Bank(b);
    bank.assign(Z80Builder::kBank, 0);
    bool keep_empty = false;
    for (int e : empty) keep_empty = keep_empty || e == b;
    if (keep_empty) continue;
    for (std::size_t a = 0; a < 96; ++a) bank[0x100 + a] = static_cast<uint8_t>(a * 7 + b * 13 + 1);
    bank[0x200] = 0xED;
    bank[0x201] = 0xED;
    bank[0x300] = 0xED;
    for (std::size_t a = 0x400; a < 0x440; ++a) bank[a] = static_cast<uint8_t>(0x40 + b);
    bank[Z80Builder::kBank - 1] = static_cast<uint8_t>(0xA0 + b);
  }
  return z80;
}

void AddZ80Seeds(std::vector<Seed>& seeds) {
  const auto add = [&](const char* name, const Z80Bytes& bytes, bool swept = true) {
    seeds.push_back({"morvane", name, bytes, swept});
  };
  add("v145_plain.z80", SparseZ80(Z80Version::k145).Build145(false));
  add("v145_packed.z80", SparseZ80(Z80Version::k145).Build145(true));
  add("v201_48k.z80", SparseZ80(Z80Version::k201).Build48(true), false);
  // 128 K, bank 1 paged at 0xC000, bank 6 empty (left out of the archive).
  add("v201_128k.z80", SparseZ80(Z80Version::k201, {6}).Hardware(3).Port7ffd(0x11).Build128(true));
  // Blocks stored as is; the bottom 16 KB is RAM; the stack at the top.
  add("v300_48k_stored.z80",
      SparseZ80(Z80Version::k300).Byte(61, 0).Byte(62, 0).Sp(0).Build48(false));
  // Pentagon in interrupt mode 2, bank 7 paged, blocks out of order.
  add("v300_128k_im2.z80", SparseZ80(Z80Version::k300)
                               .Hardware(9)
                               .Port7ffd(0x17)
                               .InterruptMode(0x42)
                               .BuildBlocks({8, 5, 4, 3, 6, 7, 9, 10}, true));
  // Refused snapshots: a SamRAM machine and a format that is not recognised.
  add("v201_samram.z80", SparseZ80(Z80Version::k201).Hardware(2).Build48(true), false);
  add("unknown.z80", SparseZ80(Z80Version::k201).Byte(30, 56).Build48(true), false);
}

void AddTapSeeds(std::vector<Seed>& seeds) {
  Tape kinds;
  kinds.Program("loader", Payload(300, 1), 10)
      .Add(TapArrayHeader(1, "numbers", 50, 0x81))
      .Add(TapData(Payload(50, 2)))
      .Add(TapArrayHeader(2, "letters", 40, 0xC1))
      .Add(TapData(Payload(40, 3)))
      .Code("code", Payload(500, 4), 0x8000)
      .Add(TapData(Payload(100, 5)))  // headerless
      .Add(TapData({}));              // headerless, empty
  seeds.push_back({"quillet", "kinds.tap", kinds.bytes()});

  Tape quirks;
  quirks.Program("noauto", Payload(253, 6), 0x8000)
      .Add(TapHeader(3, "dropped", 10, 0, 0))  // replaced by the next header
      .Code("kept", Payload(256, 7), 0x6000)
      .Add(TapHeader(3, "short", 100, 0, 0))  // its data block is one byte short
      .Add(TapData(Payload(99, 8)))
      .Code("empty", {}, 0);
  seeds.push_back({"quillet", "quirks.tap", quirks.bytes()});

  Tape screen;
  screen.Add(TapData(Payload(6912, 9))).Code("after", Payload(20, 10), 0x4000);
  seeds.push_back({"quillet", "screen.tap", screen.bytes()});
}

}  // namespace

std::vector<Seed> FuzzSeeds() {
  std::vector<Seed> seeds;
  AddSnaSeeds(seeds);
  AddZ80Seeds(seeds);
  AddTapSeeds(seeds);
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
