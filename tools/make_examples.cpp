// make_examples: writes the sample inputs of examples/ and the batches of
// the benchmark.
//
//   make_examples samples OUTDIR SRCDIR
//       every sample: an SNA, Z80 snapshots of versions 1.45 (plain and
//       compressed), 2.01 and 3.0 in 48 KB and 128 KB forms, and two TAPs
//       whose BASIC programs zmakebas makes (with autostart) from the
//       listings in SRCDIR: hello.bas, a program that loads its files
//       from TR-DOS, and loader.bas, a tape loader of a screen and code;
//       archive.tzx is the loader tape as a TZX file with a title.
//   make_examples batch OUTDIR SNA Z80 TAP
//       SNA 48 KB SNA files in OUTDIR/sna, Z80 128 KB version 3.0 files in
//       OUTDIR/z80 and TAP tapes of 20 tape files each in OUTDIR/tap, and
//       the same tapes as TZX files in OUTDIR/tzx.
//   make_examples routes OUTDIR ROM_FILE
//       tapedisk's benchmark tapes: files.tap, a loader that trdboot
//       rewrites, and snapshot.tap, whose code loads 24,000 bytes through a
//       copy of the ROM's loader in RAM (ROM_FILE, the user's 48K ROM).
//
// The samples come out the same on every run, so the committed copies can
// be compared with a fresh run.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builders/loader_tape_builder.h"
#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/tzx_builder.h"
#include "builders/z80_builder.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr std::size_t kBankSize = 16384;
using Bank = std::vector<uint8_t>;

void AppendLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Processor state as a snapshot keeps it.
struct Registers {
  uint8_t a = 0, f = 0, a_alt = 0, f_alt = 0;
  uint16_t bc = 0, de = 0, hl = 0, bc_alt = 0, de_alt = 0, hl_alt = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
  uint8_t i = 0, r = 0, iff1 = 0, iff2 = 0, im = 1, border = 0;
};

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "make_examples: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool ReadBytes(const std::string& path, Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  uint8_t chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "make_examples: %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

// --- What the sample machines hold -------------------------------------

// The screen: stripes of every paper colour over a fine checker, so that a
// loaded image is easy to recognise.
void DrawScreen(uint8_t* screen) {
  for (int k = 0; k < 6144; ++k) {
    const int pixel_row = (k >> 8) & 7;  // line inside its character cell
    screen[k] = (pixel_row & 1) ? 0xAA : 0x55;
  }
  for (int cell = 0; cell < 768; ++cell) {
    const int row = cell / 32;
    screen[6144 + cell] = static_cast<uint8_t>(0x40 | ((row % 8) << 3) | (7 - row % 8));
  }
}

// A few bytes of machine code: DI, then JR to itself. The machine stops
// with the screen shown.
const uint8_t kHaltCode[] = {0xF3, 0x18, 0xFE};
constexpr uint16_t kCodeStart = 0x8000;
constexpr uint16_t kStackTop = 0xFF00;

// Registers of a machine that has run BASIC and then the code above.
Registers SampleRegisters() {
  Registers r;
  r.a = 0x12;
  r.f = 0x44;
  r.bc = 0x1721;
  r.de = 0x5CB9;
  r.hl = 0x2D2B;
  r.a_alt = 0x00;
  r.f_alt = 0x45;
  r.bc_alt = 0x174B;
  r.de_alt = 0x0006;
  r.hl_alt = 0x10A8;
  r.ix = 0xFF3C;
  r.iy = 0x5C3A;
  r.sp = kStackTop;
  r.pc = kCodeStart + 1;
  r.i = 0x3F;
  r.r = 0x2A;
  r.iff1 = 0;
  r.iff2 = 0;
  r.im = 1;
  r.border = 1;
  return r;
}

// The 48 KB image as three banks (0x4000, 0x8000, 0xC000).
struct Ram48 {
  Bank at4000 = Bank(kBankSize), at8000 = Bank(kBankSize), atC000 = Bank(kBankSize);
  uint8_t& At(uint16_t address) {
    Bank& bank = address < 0x8000 ? at4000 : (address < 0xC000 ? at8000 : atC000);
    return bank[address & 0x3FFF];
  }
};

Ram48 SampleRam48(uint16_t pc_on_stack) {
  Ram48 ram;
  DrawScreen(ram.at4000.data());
  for (std::size_t k = 0; k < sizeof kHaltCode; ++k)
    ram.At(static_cast<uint16_t>(kCodeStart + k)) = kHaltCode[k];
  // A table of less regular bytes, as a program's data would be.
  for (int k = 0; k < 2048; ++k)
    ram.At(static_cast<uint16_t>(0x9000 + k)) = static_cast<uint8_t>((k * 37) ^ (k >> 3));
  // The return address that a snapshot without a PC field keeps on the stack.
  ram.At(kStackTop) = static_cast<uint8_t>(pc_on_stack & 0xFF);
  ram.At(kStackTop + 1) = static_cast<uint8_t>(pc_on_stack >> 8);
  return ram;
}

// A further 128 KB bank: a label and a pattern of its own.
Bank FurtherBank(int number) {
  Bank bank(kBankSize);
  const std::string label = "RAM bank " + std::to_string(number);
  for (std::size_t k = 0; k < label.size(); ++k) bank[k] = static_cast<uint8_t>(label[k]);
  for (int k = 0; k < 1024; ++k) bank[256 + k] = static_cast<uint8_t>(k * number + number);
  return bank;
}

// --- The samples --------------------------------------------------------

Bytes SampleSna() {
  const Registers r = SampleRegisters();
  Ram48 ram = SampleRam48(kCodeStart + 1);
  zxtest::SnaBuilder sna;
  sna.Byte(0, r.i)
      .Word(1, r.hl_alt)
      .Word(3, r.de_alt)
      .Word(5, r.bc_alt)
      .Byte(7, r.f_alt)
      .Byte(8, r.a_alt)
      .Word(9, r.hl)
      .Word(11, r.de)
      .Word(13, r.bc)
      .Word(15, r.iy)
      .Word(17, r.ix)
      .Byte(19, 0x00)  // interrupts disabled (IFF2 clear)
      .Byte(20, r.r)
      .Byte(21, r.f)
      .Byte(22, r.a)
      .Sp(r.sp)
      .InterruptMode(r.im)
      .Byte(26, r.border);
  for (uint32_t a = 0x4000; a <= 0xFFFF; ++a)
    sna.Poke(static_cast<uint16_t>(a), ram.At(static_cast<uint16_t>(a)));
  return sna.bytes();
}

// A Z80 snapshot of `version` holding `regs` in its header fields.
zxtest::Z80Builder Z80WithRegisters(zxtest::Z80Version version, const Registers& regs) {
  zxtest::Z80Builder z80(version);
  z80.Byte(0, regs.a)
      .Byte(1, regs.f)
      .Word(2, regs.bc)
      .Word(4, regs.hl)
      .Sp(regs.sp)
      .Byte(10, regs.i)
      .Byte(11, regs.r & 0x7F)
      .Byte(12, static_cast<uint8_t>((regs.r >> 7) | ((regs.border & 7) << 1)))  // R bit 7, border
      .Word(13, regs.de)
      .Word(15, regs.bc_alt)
      .Word(17, regs.de_alt)
      .Word(19, regs.hl_alt)
      .Byte(21, regs.a_alt)
      .Byte(22, regs.f_alt)
      .Word(23, regs.iy)
      .Word(25, regs.ix)
      .Byte(27, regs.iff1)
      .Byte(28, regs.iff2)
      .InterruptMode(regs.im);
  if (version == zxtest::Z80Version::k145) {
    z80.Word(6, regs.pc);
  } else {
    z80.Word(32, regs.pc);
  }
  return z80;
}

// The 48 KB image into banks 5, 1 and 2 (0x4000, 0x8000, 0xC000).
void Put48(zxtest::Z80Builder& z80, const Ram48& ram) {
  z80.Bank(5) = ram.at4000;
  z80.Bank(1) = ram.at8000;
  z80.Bank(2) = ram.atC000;
}

Bytes SampleZ80v145(bool compressed) {
  zxtest::Z80Builder z80 = Z80WithRegisters(zxtest::Z80Version::k145, SampleRegisters());
  Put48(z80, SampleRam48(0));
  return z80.Build145(compressed);
}

// Versions 2.01 and 3.0 of a Spectrum 48.
Bytes SampleZ80Later48(zxtest::Z80Version version) {
  zxtest::Z80Builder z80 = Z80WithRegisters(version, SampleRegisters());
  z80.Hardware(0);
  Put48(z80, SampleRam48(0));
  return z80.Build48(true);
}

// 128 KB: bank 5 at 0x4000, bank 2 at 0x8000, `port` & 7 at 0xC000; the
// banks listed in `empty` hold nothing; those in `absent` are left out of
// the file; bank 5 is stored as it is when `store_bank5`.
Bytes SampleZ80Later128(zxtest::Z80Version version, uint8_t hardware, uint8_t port,
                        std::vector<int> empty, std::vector<int> absent, bool store_bank5) {
  zxtest::Z80Builder z80 = Z80WithRegisters(version, SampleRegisters());
  z80.Hardware(hardware).Port7ffd(port);
  const Ram48 ram = SampleRam48(0);
  for (int n = 0; n < 8; ++n) z80.Bank(n) = FurtherBank(n);
  z80.Bank(5) = ram.at4000;
  z80.Bank(2) = ram.at8000;
  z80.Bank(port & 7) = ram.atC000;
  for (int n : empty) z80.Bank(n).assign(kBankSize, 0);
  Bytes out = z80.header();
  for (int n = 0; n < 8; ++n) {
    bool skip = false;
    for (int a : absent) skip = skip || a == n;
    if (skip) continue;
    const Bytes block = z80.Block(n + 3, z80.Bank(n), !(store_bank5 && n == 5));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// Runs zmakebas on the listing: a program of that name that starts at
// line 10.
bool MakeBasicTape(const std::string& listing, const std::string& name, const std::string& tap,
                   Bytes& bytes) {
  std::vector<std::string> args = {"zmakebas", "-a", "10", "-n", name, "-o", tap, listing};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "zmakebas", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "make_examples: cannot run zmakebas (Debian package zmakebas)\n");
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "make_examples: zmakebas failed on %s\n", listing.c_str());
    return false;
  }
  const bool ok = ReadBytes(tap, bytes);
  std::remove(tap.c_str());
  if (!ok) std::fprintf(stderr, "make_examples: zmakebas wrote no %s\n", tap.c_str());
  return ok;
}

// A number array of one dimension: dimension count, sizes, then five bytes
// per element in the small-integer form.
Bytes NumberArray(const std::vector<uint16_t>& values) {
  Bytes data = {1};
  AppendLe16(data, static_cast<uint16_t>(values.size()));
  for (uint16_t v : values) {
    for (uint8_t b : {uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(v & 0xFF),
                      static_cast<uint8_t>(v >> 8), uint8_t{0}}) {
      data.push_back(b);
    }
  }
  return data;
}

// A character array of two dimensions: rows of equal length.
Bytes CharacterArray(const std::vector<std::string>& rows) {
  Bytes data = {2};
  AppendLe16(data, static_cast<uint16_t>(rows.size()));
  AppendLe16(data, static_cast<uint16_t>(rows[0].size()));
  for (const std::string& row : rows) data.insert(data.end(), row.begin(), row.end());
  return data;
}

// The sample tape: the BASIC program, a screen, code, a number array, a
// character array and a block without a header.
bool SampleTap(const std::string& listing, const std::string& scratch, Bytes& tap) {
  if (!MakeBasicTape(listing, "hello", scratch, tap)) return false;
  Bytes screen(6912);
  DrawScreen(screen.data());
  // LD A,2; OUT (254),A; RET: a red border.
  const Bytes code = {0x3E, 0x02, 0xD3, 0xFE, 0xC9};
  Bytes loose(256);
  for (int k = 0; k < 256; ++k) loose[k] = static_cast<uint8_t>(255 - k);
  const Bytes numbers = NumberArray({10, 20, 30, 40, 50});
  const Bytes letters = CharacterArray({"SPECTRUM", "TR-DOS  ", "BETA 128"});
  zxtest::Tape rest;
  rest.Code("screen", screen, 16384)
      .Code("code", code, 32768)
      .Add(
          zxtest::TapArrayHeader(1, "numbers", static_cast<uint16_t>(numbers.size()), 0x81))  // a()
      .Add(zxtest::TapData(numbers))
      .Add(zxtest::TapArrayHeader(2, "letters", static_cast<uint16_t>(letters.size()),
                                  0xC2))  // b$()
      .Add(zxtest::TapData(letters))
      .Add(zxtest::TapData(loose));  // no header: quillet names it code01
  tap.insert(tap.end(), rest.bytes().begin(), rest.bytes().end());
  return true;
}

// The loader tape: a BASIC loader that reads a screen and code from the
// tape and runs the code, as tapes of games begin.
bool LoaderTap(const std::string& listing, const std::string& scratch, Bytes& tap) {
  if (!MakeBasicTape(listing, "loader", scratch, tap)) return false;
  Bytes screen(6912);
  DrawScreen(screen.data());
  // LD B,8; loop: LD A,B; DEC A; OUT (254),A; HALT; DJNZ loop; RET: the
  // border through every colour down to black, a frame each.
  const Bytes code = {0x06, 0x08, 0x78, 0x3D, 0xD3, 0xFE, 0x76, 0x10, 0xF9, 0xC9};
  zxtest::Tape rest;
  rest.Code("title", screen, 16384).Code("game", code, 32768);
  tap.insert(tap.end(), rest.bytes().begin(), rest.bytes().end());
  return true;
}

// The loader tape as the archives keep tapes, a TZX file: its archive
// information (a title), a text, the same blocks at the standard speed
// with their pauses, and a tone that no data block follows.
Bytes ArchiveTzx(const Bytes& loader_tap) {
  zxtest::TzxTape tzx;
  tzx.ArchiveInfo({{0x00, "Loader sample"}, {0x01, "zx-trdos-tools"}, {0x03, "2026"}})
      .Comment("A BASIC loader, a screen and code")
      .StandardBlocks(loader_tap)
      .Pause(2000)
      .PureTone(2168, 500);
  return tzx.bytes();
}

int WriteSamples(const std::string& dir, const std::string& sources) {
  if (!MakeDir(dir)) return 1;
  const std::string scratch = dir + "/.zmakebas-out.tap";
  Bytes tap, loader;
  if (!SampleTap(sources + "/hello.bas", scratch, tap) ||
      !LoaderTap(sources + "/loader.bas", scratch, loader)) {
    return 1;
  }
  struct Sample {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Sample> samples = {
      {"hello.sna", SampleSna()},
      {"v145.z80", SampleZ80v145(false)},
      {"v145rle.z80", SampleZ80v145(true)},
      {"v201-48.z80", SampleZ80Later48(zxtest::Z80Version::k201)},
      // Speccy 128, bank 3 at 0xC000 and ROM 1; bank 6 is empty.
      {"v201-128.z80", SampleZ80Later128(zxtest::Z80Version::k201, 3, 0x13, {6}, {}, false)},
      {"v300-48.z80", SampleZ80Later48(zxtest::Z80Version::k300)},
      // Pentagon, bank 0 at 0xC000; banks 3 and 4 are not in the file; bank
      // 5 is stored as it is.
      {"v300-128.z80", SampleZ80Later128(zxtest::Z80Version::k300, 9, 0x10, {}, {3, 4}, true)},
      {"hello.tap", tap},
      {"loader.tap", loader},
      {"archive.tzx", ArchiveTzx(loader)},
  };
  for (const Sample& s : samples) {
    if (!WriteBytes(dir + "/" + s.name, s.bytes)) return 1;
  }
  return 0;
}

// --- The benchmark batch ------------------------------------------------

// A small deterministic generator, so that batches are alike between runs.
struct Lcg {
  uint32_t state;
  uint8_t Next() {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  }
};

// Memory the way games fill it: stretches of code-like bytes between runs
// of one value.
void FillLikeAProgram(uint8_t* data, std::size_t size, Lcg& lcg) {
  std::size_t k = 0;
  while (k < size) {
    const std::size_t stretch = 64 + lcg.Next() * 4;
    const bool run = (lcg.Next() & 3) == 0;
    const uint8_t value = lcg.Next();
    for (std::size_t j = 0; j < stretch && k < size; ++j, ++k) data[k] = run ? value : lcg.Next();
  }
}

std::string Numbered(const char* prefix, int k, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%04d%s", prefix, k, extension);
  return name;
}

int WriteBatch(const std::string& dir, int sna_count, int z80_count, int tap_count) {
  if (!MakeDir(dir) || !MakeDir(dir + "/sna") || !MakeDir(dir + "/z80") || !MakeDir(dir + "/tap") ||
      !MakeDir(dir + "/tzx"))
    return 1;
  for (int k = 0; k < sna_count; ++k) {
    Lcg lcg{static_cast<uint32_t>(k + 1)};
    zxtest::SnaBuilder sna;
    Bytes ram(49152);
    FillLikeAProgram(ram.data(), ram.size(), lcg);
    for (uint32_t a = 0x4000; a <= 0xFFFF; ++a) sna.Poke(static_cast<uint16_t>(a), ram[a - 0x4000]);
    sna.Sp(static_cast<uint16_t>(0x6000 + 8 * k));
    if (!WriteBytes(dir + "/sna/" + Numbered("s", k, ".sna"), sna.bytes())) return 1;
  }
  for (int k = 0; k < z80_count; ++k) {
    Lcg lcg{static_cast<uint32_t>(10000 + k)};
    Registers regs = SampleRegisters();
    regs.sp = static_cast<uint16_t>(0x6000 + 8 * k);
    zxtest::Z80Builder z80 = Z80WithRegisters(zxtest::Z80Version::k300, regs);
    z80.Hardware(4);  // Speccy 128
    z80.Port7ffd(static_cast<uint8_t>(0x10 | (k % 8 == 2 || k % 8 == 5 ? 0 : k % 8)));
    for (int n = 0; n < 8; ++n) {
      Bank& bank = z80.Bank(n);
      FillLikeAProgram(bank.data(), bank.size(), lcg);
    }
    if (!WriteBytes(dir + "/z80/" + Numbered("z", k, ".z80"), z80.Build128(true))) return 1;
  }
  for (int k = 0; k < tap_count; ++k) {
    Lcg lcg{static_cast<uint32_t>(20000 + k)};
    zxtest::Tape tap;
    for (int file = 0; file < 20; ++file) {
      const std::string name = Numbered("f", file, "");
      if (file == 0) {
        Bytes program(600);
        FillLikeAProgram(program.data(), program.size(), lcg);
        tap.Program(name, program, 10);
      } else if (file == 1) {
        Bytes screen(6912);
        FillLikeAProgram(screen.data(), screen.size(), lcg);
        tap.Code(name, screen, 16384);
      } else if (file % 5 == 0) {
        const Bytes numbers = NumberArray({1, 2, 3, 4, 5, 6, 7, 8});
        tap.Add(zxtest::TapArrayHeader(1, name, static_cast<uint16_t>(numbers.size()), 0x81))
            .Add(zxtest::TapData(numbers));
      } else {
        Bytes code(1024 + 256 * (lcg.Next() % 16));
        FillLikeAProgram(code.data(), code.size(), lcg);
        tap.Code(name, code, 32768);
      }
    }
    if (!WriteBytes(dir + "/tap/" + Numbered("t", k, ".tap"), tap.bytes())) return 1;
    // As the archives keep it: a title, a text, the blocks, a pause.
    zxtest::TzxTape tzx;
    tzx.ArchiveInfo({{0x00, Numbered("Tape ", k, "")}}).Comment("20 tape files");
    tzx.StandardBlocks(tap.bytes()).Pause(1000);
    if (!WriteBytes(dir + "/tzx/" + Numbered("t", k, ".tzx"), tzx.bytes())) return 1;
  }
  return 0;
}

// The two tapes of tapedisk's benchmark: a loader that trdboot rewrites, and
// one whose code loads 24,000 bytes through a copy of the ROM's loader in
// RAM, every edge played (the 48K ROM's bytes in ROM_FILE).
int WriteRouteTapes(const std::string& dir, const char* rom_file) {
  Bytes rom;
  if (!ReadBytes(rom_file, rom) || rom.size() != 16384) {
    std::fprintf(stderr, "make_examples: %s: no 48K ROM\n", rom_file);
    return 1;
  }
  if (!MakeDir(dir)) return 1;
  zxtest::Tape files;
  files.Add(zxtest::BasicLoaderTape(0x8000)).Code("game", {0xFB, 0x76, 0x18, 0xFD}, 0x8000);
  if (!WriteBytes(dir + "/files.tap", files.bytes())) return 1;
  const zxtest::LoaderTape code = zxtest::MachineCodeTape(rom.data(), 0x8000, 0x9000, 24000, 3);
  return WriteBytes(dir + "/snapshot.tap", code.tape) ? 0 : 1;
}

int Usage() {
  std::fputs(
      "usage: make_examples samples OUTDIR SRCDIR\n"
      "       make_examples batch OUTDIR SNA Z80 TAP\n"
      "       make_examples routes OUTDIR ROM_FILE\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "samples") == 0) return WriteSamples(argv[2], argv[3]);
  if (argc == 6 && std::strcmp(argv[1], "batch") == 0) {
    return WriteBatch(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (argc == 4 && std::strcmp(argv[1], "routes") == 0) return WriteRouteTapes(argv[2], argv[3]);
  return Usage();
}
