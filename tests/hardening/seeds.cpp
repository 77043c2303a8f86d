#include "seeds.h"

#include <cstdint>

#include "builders/basic_builder.h"
#include "builders/loader_tape_builder.h"
#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/trd_builder.h"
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

// The hidden form of a small whole number, after its digits.
BasicBytes Number(const char* digits, uint16_t value) {
  return Text({digits, 0x0E, 0x00, 0x00, value & 0xFF, value >> 8, 0x00});
}

Bytes Code(uint16_t start, uint16_t length) {
  return Payload(length, static_cast<uint8_t>(start >> 8));
}

}  // namespace

std::vector<Seed> LoaderDiskSeeds() {
  std::vector<Seed> seeds;
  // The images hold the first three tracks of the disk: the rest is empty.
  const auto disk = [] { return TrdDisk(0x16, 160, 3); };
  const auto add = [&](const char* name, const TrdDisk& image) {
    seeds.push_back({"trdboot", name, image.bytes(), false});
  };
  const BasicBytes clear = Join({Text({0xFD}), Number("24999", 24999)});
  const BasicBytes usr = Join({Text({0xF9, 0xC0}), Number("25000", 25000)});
  // CLEAR, the screen, the code and its start.
  add("screen_code.trd",
      disk()
          .AddBasic("LOADER",
                    BasicLine(10,
                              Join({clear,
                                    Text({":", 0xEF, "\"\"", 0xAA, ":", 0xEF, "\"\"", 0xAF, ":"}),
                                    usr})),
                    10)
          .AddData("SCREEN", 'C', 16384, 6912, Code(16384, 6912))
          .AddData("GAME", 'C', 25000, 300, Code(25000, 300)));
  // A load by name at an address of its own, then a loop and a POKE on its
  // line; a number array.
  add("after_load.trd",
      disk()
          .AddBasic("LOADER",
                    Join({BasicLine(10, Join({Text({0xFD}), Number("29999", 29999),
                                              Text({":", 0xEF, "\"game\"", 0xAF}),
                                              Number("30000", 30000), Text({":", 0xEB, "i="}),
                                              Number("0", 0), Text({0xCC}), Number("7", 7),
                                              Text({":", 0xF4}), Number("40000", 40000),
                                              Text({"+i,i:", 0xF3, "i"})})),
                          BasicLine(20, Join({Text({0xEF, "\"\"", 0xE4, "a():", 0xF9, 0xC0}),
                                              Number("30000", 30000)}))}),
                    10)
          .AddData("game", 'C', 30000, 400, Code(30000, 400))
          .AddData("a", 'D', 0, 18,
                   {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02,
                    0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x80, 0xAA, 0x00, 0x81}));
  // A loader that chains the next program, saved without an autostart line.
  add("chain.trd",
      disk()
          .AddBasic("LOADER", BasicLine(10, Text({0xEF, "\"\""})), 0x8000)
          .AddBasic("MAIN", BasicLine(10, Join({clear, Text({":", 0xEF, "\"\"", 0xAF, ":"}), usr})),
                    10)
          .AddData("CODE", 'C', 25000, 200, Code(25000, 200)));
  return seeds;
}

std::vector<Seed> TapeSnapSeeds() {
  std::vector<Seed> seeds;
  seeds.push_back(
      {"tapesnap", "headerless.tap", MachineCodeTape(nullptr, 0x8000, 0x9000, 300, 4).tape, false});
  Tape left;
  left.Add(MachineCodeTape(nullptr, 0x7000, 0xC000, 100, 5).tape).Add(TapData(Payload(50, 6)));
  seeds.push_back({"tapesnap", "left_on_tape.tap", left.bytes(), false});
  // tapedisk takes the same tapes by its snapshot route, and a loader that
  // trdboot rewrites by its files route.
  const std::size_t snapped = seeds.size();
  for (std::size_t k = 0; k < snapped; ++k) {
    Seed seed = seeds[k];
    seed.program = "tapedisk";
    seeds.push_back(seed);
  }
  Tape files;
  files.Add(BasicLoaderTape(0x8000)).Code("game", {0xFB, 0x76, 0x18, 0xFD}, 0x8000);
  seeds.push_back({"tapedisk", "files.tap", files.bytes(), false});
  return seeds;
}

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
