// make_libfuzz_seeds DIR: writes the seed corpus of every fuzz target as
// DIR/<target>/<name>, made by the tests' builders.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builders/basic_builder.h"
#include "builders/sna_builder.h"
#include "builders/trd_builder.h"
#include "builders/tzx_builder.h"
#include "builders/z80_builder.h"
#include "disk_input.h"
#include "hardening/seeds.h"
#include "morvane/z80_header.h"
#include "quillet/staging.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "scl/scl_archive.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Root of the corpus. main sets it from the command line before the first Write, which builds its
// paths from it.
std::string g_dir;

// Makes the target's directory on demand and ignores mkdir's result, since a target with several
// seeds finds it already there. A directory that really can't be made shows up as a failed fopen,
// which ends the program with status 1. A seed with a name already used for that target replaces
// the earlier one.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string sub = g_dir + "/" + target;
  mkdir(sub.c_str(), 0755);
  const std::string path = sub + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // An empty seed passes, as fwrite returns 0 for a size of 0. fclose is checked too because
  // buffered bytes may reach the disk, and fail, only there.
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// `first`, then the bytes from `from` on: `most` bytes in all at the most.
Bytes Tail(const Bytes& bytes, std::size_t from, uint8_t first, std::size_t most = SIZE_MAX) {
  // The leading byte counts towards `most`, so a limit of 4096 leaves room for 4095 bytes of data.
  // A `from` at or past the end gives the leading byte alone.
  Bytes out{first};
  for (std::size_t i = from; i < bytes.size() && out.size() < most; ++i) out.push_back(bytes[i]);
  return out;
}

// One encoded staging record. The format pads a short name with spaces and cuts a long one at ten
// characters, and `array_name` matters to the array seeds, which pass values such as 0x81.
Bytes Record(uint8_t valid, uint8_t type, const char* name, uint16_t length, uint16_t p1,
             uint16_t p2, uint8_t array_name = 0) {
  quillet::StagingRecord r;
  r.valid = valid;
  r.type = type;
  std::snprintf(reinterpret_cast<char*>(r.name), sizeof r.name, "%-10.10s", name);
  r.array_name = array_name;
  r.length = length;
  r.param1 = p1;
  r.param2 = p2;
  Bytes out(quillet::kStagingRecordSize);
  quillet::EncodeStagingRecord(r, out.data());
  return out;
}

// A tokenised program as the basic target takes it: the length of its
// lines first, low byte first, then the lines and the variables.
Bytes BasicSeed(const Bytes& lines, const Bytes& variables) {
  // The length has 16 bits, so the lines must stay below 65536 bytes. For example, 300 bytes
  // (0x012C) are stored as 2C 01, which the basic target joins again as data[0] | data[1] << 8.
  Bytes out{static_cast<uint8_t>(lines.size() & 0xFF), static_cast<uint8_t>(lines.size() >> 8)};
  out.insert(out.end(), lines.begin(), lines.end());
  out.insert(out.end(), variables.begin(), variables.end());
  return out;
}

// An input of the names target: the path, a zero that ends it, then the options byte. The block of
// BASIC seeds in main hides this function with zxtest::Text, and the path seeds after that block
// use this one again.
Bytes Text(const std::string& path, uint8_t options) {
  Bytes out(path.begin(), path.end());
  out.push_back(0);
  out.push_back(options);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("make_libfuzz_seeds DIR\n", stderr);
    return 1;
  }
  g_dir = argv[1];
  // mkdir makes one level, so the parent of DIR must exist. An existing DIR is kept and its seeds
  // are overwritten by name.
  mkdir(g_dir.c_str(), 0755);

  // The seed's program decides which targets get it, and a morvane seed can go to three: the
  // header, the whole snapshot, and the memory data of its version. Seeds of other programs are
  // passed over here.
  for (const zxtest::Seed& seed : zxtest::FuzzSeeds()) {
    if (seed.program == "morvane") {
      Write("z80_header", seed.name, seed.bytes);
      Write("z80_snapshot", seed.name, seed.bytes);
      // The header as morvane reads it picks the layout and the form.
      morvane::Z80Header h;
      h.file_length = static_cast<int32_t>(seed.bytes.size());
      // The copy is bounded by both sizes, because a seed may be shorter than the header array.
      std::copy_n(seed.bytes.begin(), std::min(seed.bytes.size(), h.bytes.size()), h.bytes.begin());
      const std::size_t start = static_cast<std::size_t>(morvane::MemoryDataStart(h));
      if (morvane::IsVersion145(h)) {
        // The leading byte carries the form, 1 for compressed and 0 for stored data. Compressed
        // data is kept whole, while stored data is held to 4096 bytes with that byte included.
        const bool packed = morvane::IsCompressed145(h);
        // The stored data is cut short: the target completes it with zeros.
        Write("z80_v145", seed.name,
              Tail(seed.bytes, start, packed ? 1 : 0, packed ? SIZE_MAX : 4096));
      } else if (morvane::IsVersion201(h) || morvane::IsVersion300(h)) {
        // 0x40 marks a 128K layout and the low three bits keep the bank paged in at 0xC000. A port
        // value of 0x11 gives 0x41, and a snapshot that is not 128K gives 0.
        const uint8_t form = morvane::CanMagic128(h)
                                 ? static_cast<uint8_t>(0x40 | (h.bytes[morvane::kZ80Port7ffd] & 7))
                                 : 0;
        Write("z80_blocks", seed.name, Tail(seed.bytes, start, form));
      }
    } else if (seed.program == "tessolk") {
      Write("sna", seed.name, seed.bytes);
    } else if (seed.program == "quillet") {
      Write("tap", seed.name, seed.bytes);
    }
  }
  // The same layouts with nearly empty banks, whole within the targets'
  // 4 KB inputs: every bank's block, the paging port and the end marker.
  {
    // Takes the builder by value, so the caller's stays as it was. The first byte, 0x31 to 0x38,
    // tells the banks apart, and the zeros pack into short runs. The last byte is 0xED, the
    // format's escape byte, so an escape stands right at the end of a block.
    auto sparse = [](zxtest::Z80Builder z) {
      for (int b = 0; b < 8; ++b) {
        z.Bank(b).assign(zxtest::Z80Builder::kBank, 0);
        z.Bank(b)[0] = static_cast<uint8_t>(0x31 + b);
        z.Bank(b)[zxtest::Z80Builder::kBank - 1] = 0xED;
      }
      return z;
    };
    const zxtest::Z80Builder v145 = sparse(zxtest::Z80Builder(zxtest::Z80Version::k145));
    zxtest::Z80Builder v201(zxtest::Z80Version::k201);
    v201.Hardware(3).Port7ffd(0x11);
    zxtest::Z80Builder v300(zxtest::Z80Version::k300);
    v300.Hardware(9).Port7ffd(0x13).LongHeader(0x04);
    const Bytes packed145 = v145.Build145(true);
    const Bytes packed201 = sparse(v201).Build128(true);
    const Bytes packed300 = sparse(v300).Build128(true);
    for (const char* target : {"z80_header", "z80_snapshot"}) {
      Write(target, "sparse_v145", packed145);
      Write(target, "sparse_v201_128", packed201);
      Write(target, "sparse_v300_pentagon", packed300);
    }
    // The offsets skip the headers built above: 30 bytes for version 1.45, 30 + 2 + 23 = 55 for
    // 2.01, and 30 + 2 + 55 = 87 for the long 3.00 header. The low bits of the leading bytes
    // repeat the ports, 0x11 & 7 = 1 and 0x13 & 7 = 3. A change to a builder's header or port must
    // be made here as well.
    Write("z80_v145", "sparse_v145", Tail(packed145, 30, 1));
    Write("z80_blocks", "sparse_v201_128", Tail(packed201, 55, 0x40 | 1));
    Write("z80_blocks", "sparse_v300_pentagon", Tail(packed300, 87, 0x40 | 3));
  }

  // One bank's bytes for the round trips: EDs, runs and a last ED.
  zxtest::Z80Builder z80(zxtest::Z80Version::k300);
  Bytes bank(z80.Bank(3).begin(), z80.Bank(3).begin() + 1000);
  bank.back() = 0xED;
  Bytes trip{0x80};
  trip.insert(trip.end(), bank.begin(), bank.end());
  Write("z80_blocks", "round_trip", trip);
  // The same data serves both targets and just the leading byte differs: 0x80 for z80_blocks, 2
  // for z80_v145, where 0 and 1 already stand for stored and compressed data.
  trip[0] = 2;
  Write("z80_v145", "round_trip", trip);
  const Bytes im2 = zxtest::SnaBuilder().Sp(0x4019).InterruptMode(2).bytes();
  // An SNA file has 27 header bytes and then memory from 0x4000, so the stack at 0x4019 lies at
  // offset 52, well inside the 1024 bytes kept.
  Write("sna", "short_im2.sna", Bytes(im2.begin(), im2.begin() + 1024));

  // Tapes for libspectrum, after the byte that picks the name (tzx_fuzz.cpp):
  // TZX tapes of every block kind, a PZX tape, zipped TZX and TAP files.
  {
    auto tape = [](uint8_t name, const Bytes& bytes) {
      Bytes out{name};
      out.insert(out.end(), bytes.begin(), bytes.end());
      return out;
    };
    const Bytes tap = zxtest::Tape()
                          .Program("loader", zxtest::Payload(60, 1), 10)
                          .Code("code", zxtest::Payload(200, 2), 0x8000)
                          .Add(zxtest::TapData(zxtest::Payload(30, 3)))
                          .bytes();
    const Bytes block = zxtest::CheckedBlock(0xFF, zxtest::Payload(100, 4));
    const Bytes standard = zxtest::TzxTape().StandardBlocks(tap).bytes();
    Write("tzx", "standard", tape(0, standard));
    // The closing Standard({}) is a block with no data, so the empty case is in the corpus next to
    // the filled ones.
    Write("tzx", "data_kinds",
          tape(0, zxtest::TzxTape()
                      .Turbo(block)
                      .PureTone()
                      .Pulses({667, 735})
                      .PureData(block)
                      .DirectRecording(zxtest::Payload(40, 5))
                      .Generalised(zxtest::Payload(4, 6))
                      .Standard({})
                      .bytes()));
    Write("tzx", "texts_and_flow",
          tape(6, zxtest::TzxTape()
                      .ArchiveInfo({{0x00, "Title\rline"}, {0x01, "Publisher"}})
                      .Comment("comment")
                      .Message("message")
                      .Hardware()
                      .Custom("POKEs", {1, 2, 3})
                      .Group("group")
                      .Loop(2)
                      .Jump(1)
                      .Pause(100)
                      .Stop48()
                      .SignalLevel(1)
                      .Glue()
                      .StandardBlocks(tap)
                      .bytes()));
    Write("tzx", "pzx",
          tape(1, zxtest::PzxTape().Pilot().Data(block).Data(block, 600, 1200).bytes()));
    Write("tzx", "zipped_tzx", tape(5, zxtest::StoredZip("game.tzx", standard)));
    Write("tzx", "zipped_tap", tape(5, zxtest::StoredZip("game.tap", tap)));
  }

  // Staging records of every kind, and a disk filled to its last sector.
  Bytes kinds;
  // The last two lengths sit around the limit of 255 sectors: 65276 is four bytes short of 255 *
  // 256 = 65280, while 65535 would need 256 sectors, more than one byte can count.
  for (const Bytes& r :
       {Record(1, 0, "loader", 300, 10, 300), Record(1, 1, "numbers", 50, 0, 0, 0x81),
        Record(1, 2, "letters", 40, 0, 0, 0xC1), Record(1, 3, "code", 500, 0x8000, 0x8000),
        Record(0, 3, "invalid", 10, 0, 0), Record(1, 0, "full", 65276, 0x8000, 65276),
        Record(1, 3, "over", 65535, 0, 0)}) {
    kinds.insert(kinds.end(), r.begin(), r.end());
  }
  Write("trd", "kinds", kinds);
  Bytes full;
  for (int k = 0; k < 11; ++k) {
    // 231 * 256 = 59136 bytes still fits the 16-bit length and takes exactly 231 sectors, so the
    // eleven records ask for 2541. They share one name, so duplicates are covered too.
    const Bytes r = Record(1, 3, "block", 231 * 256, 0x4000, 0x8000);
    full.insert(full.end(), r.begin(), r.end());
  }
  Write("trd", "full", full);

  // Tokenised programs: a tape loader with its variables, every kind of
  // byte the listing treats apart, morvane's loader sector, and a loader
  // whose last line runs past the end.
  {
    using zxtest::BasicLine;
    using zxtest::Text;
    const Bytes loader = zxtest::Join({
        BasicLine(10, Text({0xFD, "24999", 0x0E, 0x00, 0x00, 0xA7,   0x61, 0x00, ":",
                            0xEF, "\"\"",  0xAA, ":",  0xEF, "\"\"", 0xAF, ":",  0xF9,
                            0xC0, "25000", 0x0E, 0x00, 0x00, 0xA8,   0x61, 0x00})),
        BasicLine(20, Text({0xEF, "\"name\"", 0xAF, "16384", 0x0E, 0x00,   0x00, 0x00,  0x40,
                            0x00, ",6912",    0x0E, 0x00,    0x00, 0x00,   0x1B, 0x00,  ":",
                            0xEF, "\"x\"",    0xE4, "a():",  0xEF, "\"\"", 0xE4, "b$()"})),
        BasicLine(30, Text({0xF9, 0xC0, "15619", 0x0E, 0x00, 0x00, 0x03, 0x3D, 0x00, ":", 0xEA, ":",
                            0xEF, "\"boot\"", 0xAF, "16384"})),
        BasicLine(40, Text({0xFA, "a",   0xC9, "b",  0xCB,  0xEC, "10", 0x0E, 0x00, 0x00, 0x0A,
                            0x00, 0x00,  ":",  0xEB, "i=1", 0x0E, 0x00, 0x00, 0x01, 0x00, 0x00,
                            0xCC, "0.5", 0x0E, 0x80, 0x00,  0x00, 0x00, 0x00, ":",  0xF3, "i"})),
    });
    // The variables are a number holding 5 in the small form, an entry with its length of 3 ahead
    // of its bytes, and the end marker 0x80.
    Write("basic", "loader",
          BasicSeed(loader,
                    {0x61, 0x00, 0x00, 0x05, 0x00, 0x00, 0xC1, 0x03, 0x00, 'a', 'b', 'c', 0x80}));
    // The colour and position codes 0x10 and 0x16 are followed by operand bytes that are not text.
    // 0x80 and 0x8F bound the block graphics, and 0x90 and 0xA4 the user-defined ones. The number
    // at the end is pi in floating form, so it goes through the target's encoding check.
    const Bytes codes =
        BasicLine(1, Text({0xF5, 0x10, 0x02, "\"red\"", 0x16, 0x01, 0x02, 0x80, 0x8F, 0x90,
                           0xA3, 0xA4, 0x5C, 0x60,      0x7F, ":",  0x0C, 0x7B, 0x7F, 0xCB,
                           0x7E, 0xEA, "\"", 0x0E,      0x82, 0x49, 0x0F, 0xDA, 0xA2}));
    Write("basic", "codes", BasicSeed(codes, {}));
    uint8_t sector[256];
    const std::size_t n = static_cast<std::size_t>(scl::BuildLoaderSector("GAME    ", sector));
    // The seed takes 21 + n bytes from the sector, so n must not exceed 235.
    Write("basic", "magic_loader", BasicSeed(Bytes(sector, sector + 21 + n), {}));
    // The length is taken after the cut, so it agrees with the bytes present. The reader therefore
    // meets its fault in the fourth line and not in the program's length.
    Write("basic", "cut", BasicSeed(Bytes(loader.begin(), loader.end() - 3), {}));
  }

  // tapesnap's tapes as they are.
  for (const zxtest::Seed& seed : zxtest::TapeSnapSeeds()) Write("tapesnap", seed.name, seed.bytes);

  // Disks in the disk targets' form: trdboot's seeds whole and as the
  // first sectors of a whole 80-track disk, and catalogues of other disk
  // types, with a deleted file, and full.
  {
    // Leaves room for the header and track 0, so that an input from InputFromDisk is at most 4096
    // bytes long.
    const std::size_t data_bytes = 4096 - zxfuzz::kDiskHeaderSize - zxfuzz::kTrackZeroBytes;
    for (const zxtest::Seed& seed : zxtest::LoaderDiskSeeds()) {
      Bytes input = zxfuzz::InputFromDisk(seed.bytes, data_bytes);
      Write("trdboot", seed.name, input);
      Write("trd_catalogue", seed.name, input);
      // Changes the size in place, so it has to follow the two writes above. 0x0A00 is 2560
      // sectors, 80 tracks of 16 on two sides, and DiskImage leaves zeros where the input has no
      // data.
      input[0] = 0x00;  // 2560 sectors
      input[1] = 0x0A;
      Write("trdboot", "whole_" + seed.name, input);
    }
    zxtest::TrdDisk small(0x19, 40);
    small.Add("one", 'C', 0x8000, 300, 2).Add("two", 'B', 100, 90, 1).Add("three", 'D', 0, 40, 1);
    small.Delete(1);
    Write("trd_catalogue", "deleted_40_single", zxfuzz::InputFromDisk(small.bytes(), data_bytes));
    // TR-DOS type 0x17 is 40 tracks on two sides, hence 80 here. The 128 files fill the
    // catalogue's eight sectors of 16 entries.
    zxtest::TrdDisk full(0x17, 80);
    for (int k = 0; k < 128; ++k) full.Add("f" + std::to_string(k), 'C', 0, 256, 1);
    Write("trd_catalogue", "full_catalogue", zxfuzz::InputFromDisk(full.bytes(), data_bytes));
  }

  int index = 0;
  for (const char* path : {"GAME.z80", "games/elite.sna", "C:\\GAMES\\ELITE.TAP", "A:ROBOT9.Z80",
                           ".hidden", "noext", "x.", "one.two.tap", "dir.d/file", "abc.TaP"}) {
    // The options go into the file name in decimal, so 0x25 for the first path gives path0_37.
    for (uint8_t options : {0x00, 0x03, 0x25}) {
      Write("names", "path" + std::to_string(index) + "_" + std::to_string(options),
            Text(path, options));
    }
    ++index;
  }
  // A path of 304 characters, far longer than the others, with its extension at the very end.
  Write("names", "long", Text(std::string(300, 'a') + ".sna", 1));
  return 0;
}
