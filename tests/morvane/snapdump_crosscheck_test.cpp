// Cross-checks morvane's reading of Z80 files against libspectrum, through
// the snapconv and snapdump tools of Debian's fuse-emulator-utils: the RAM in
// the archive must equal the RAM pages that snapdump -m dumps, outside the
// 26 bytes of the register frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "builders/scl_reader.h"
#include "builders/sna_builder.h"
#include "builders/z80_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;
using zxtest::TempDir;
using zxtest::Z80Builder;
using zxtest::Z80Version;

struct Source {
  const char* name;
  Bytes file;
  int paged;  // the bank at 0xC000 of a 128 K snapshot; -1 for 48 K
  // libspectrum writes a Pentagon with an additional header of 55 bytes
  // (the last one is the +3's port 0x1FFD).
  bool pentagon;
};

// A 128 K SNA: the 27-byte header, banks 5, 2 and the paged one, PC, port
// 0x7FFD, the TR-DOS byte, then the other banks in ascending order.
Bytes Sna128(const Z80Builder& banks, uint8_t port) {
  // The 48 K builder's header: distinct registers, IFF2 set, IM 1.
  const Bytes sna48 = zxtest::SnaBuilder().Sp(0xC00D).bytes();
  Bytes out(sna48.begin(), sna48.begin() + 27);
  const int paged = port & 7;
  for (int b : {5, 2, paged}) out.insert(out.end(), banks.Bank(b).begin(), banks.Bank(b).end());
  for (uint8_t b : {uint8_t{0x34}, uint8_t{0x92}, port, uint8_t{0}})
    out.push_back(b);  // PC, port, TR-DOS
  for (int b : {0, 1, 3, 4, 6, 7}) {
    if (b != paged) out.insert(out.end(), banks.Bank(b).begin(), banks.Bank(b).end());
  }
  return out;
}

std::vector<Source> Sources() {
  Z80Builder v1(Z80Version::k145);
  Z80Builder v2(Z80Version::k201);
  Z80Builder v2_128(Z80Version::k201);
  v2_128.Hardware(3).Port7ffd(0x11);
  v2_128.Bank(4).assign(16384, 0);  // one empty further bank
  // Banks that end in a lone 0xED, as libspectrum then compresses them.
  Z80Builder ed_end(Z80Version::k201);
  ed_end.Hardware(3).Port7ffd(0x10);
  for (int n : {0, 1, 2, 3, 5}) ed_end.Bank(n).back() = 0xED;
  Z80Builder v3(Z80Version::k300);
  v3.Hardware(9).Port7ffd(0x16).Sp(0xC00D);
  return {
      {"v145_packed", v1.Build145(true), -1, false},
      {"v145_plain", v1.Build145(false), -1, false},
      {"v201_48_packed", v2.Build48(true), -1, false},
      {"v201_128_stored", v2_128.Build128(false), 1, false},
      {"v201_128_banks_end_in_ed", ed_end.Build128(true), 0, false},
      {"v300_pentagon_packed", v3.Build128(true), 6, true},
  };
}

class LibspectrumCrossCheck : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    snapconv_ = zxtest::FindTool("snapconv");
    snapdump_ = zxtest::FindTool("snapdump");
    if (snapconv_.empty() || snapdump_.empty()) {
      ZX_MISSING_TOOLS("snapconv and snapdump (Debian package fuse-emulator-utils)");
    }
  }

  // The RAM page files that snapdump -m leaves for `z80` in dir: "<stem>_ram_page_<n>.bin".
  std::vector<Bytes> DumpPages(const std::string& stem) {
    const auto r = zxtest::RunProgram(snapdump_, {"-m", stem + ".z80"}, dir_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Bytes> pages(8);
    for (int n = 0; n < 8; ++n) {
      const std::string file = dir_.File(stem + "_ram_page_" + std::to_string(n) + ".bin");
      if (zxtest::FileExists(file)) pages[static_cast<std::size_t>(n)] = zxtest::ReadFile(file);
    }
    return pages;
  }

  void Compare(const std::string& stem, int paged) {
    const auto r = zxtest::RunProgram(zxtest::ProgramPath(zxtest::Build{"morvane", GetParam()}),
                                      {stem + ".z80"}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const zxtest::SclArchive archive = zxtest::ParseScl(zxtest::ReadFile(dir_.File(stem + ".scl")));
    ASSERT_TRUE(archive.well_formed);
    const std::vector<Bytes> pages = DumpPages(stem);
    const zxtest::SclFile& main = archive.files.at(1);
    // libspectrum numbers the 48 K RAM as 128 K banks 5, 2 and 0.
    const bool form128 = paged >= 0;
    const int windows[3] = {5, 2, form128 ? paged : 0};
    // The frame's bytes, by bank: with bank 5 or 2 paged at 0xC000 they show
    // through two windows.
    std::vector<std::vector<bool>> frame(8, std::vector<bool>(16384, false));
    for (unsigned k = 0; k < 26; ++k) {
      const unsigned a = (main.start + k - 0x4000u) & 0xFFFFu;
      frame[static_cast<std::size_t>(windows[a >> 14])][a & 0x3FFF] = true;
    }
    int compared = 0, skipped = 0;
    for (int w = 0; w < 3; ++w) {
      const Bytes& page = pages[static_cast<std::size_t>(windows[w])];
      ASSERT_EQ(page.size(), 16384u) << "page " << windows[w];
      for (std::size_t i = 0; i < 16384; ++i) {
        if (frame[static_cast<std::size_t>(windows[w])][i]) {
          ++skipped;
          continue;
        }
        if (main.body[16384 * static_cast<std::size_t>(w) + i] != page[i]) {
          ADD_FAILURE() << "window " << w << " offset " << i;
          break;
        }
        ++compared;
      }
    }
    EXPECT_EQ(compared + skipped, 49152);
    EXPECT_GE(skipped, 26);
    if (!form128) {
      EXPECT_EQ(archive.files.size(), 2u);
      return;
    }
    // The paging file comes last, with the port value that the Z80 file holds.
    const zxtest::SclFile& paging = archive.files.back();
    EXPECT_EQ(paging.start, 0x4100);
    EXPECT_EQ(paging.sectors, 1);
    Bytes sector(256, 0);
    sector[1] = zxtest::ReadFile(dir_.File(stem + ".z80")).at(35);
    EXPECT_EQ(paging.body, sector);
    // Every non-empty further bank has its bank file, with the same bytes.
    for (int n : {0, 1, 3, 4, 6, 7}) {
      if (n == windows[2]) continue;
      const Bytes& page = pages[static_cast<std::size_t>(n)];
      const bool empty = page.empty() || page == Bytes(16384, 0);
      bool found = false;
      // A bank file's digit follows the main file's name.
      const std::size_t digit_at = main.name_type.find(' ');
      for (const zxtest::SclFile& f : archive.files) {
        if (f.sectors == 64 && f.name_type[digit_at] == '0' + n) {
          found = true;
          EXPECT_EQ(f.body, page) << "bank " << n;
        }
      }
      EXPECT_EQ(found, !empty) << "bank " << n;
    }
  }

  std::string snapconv_, snapdump_;
  TempDir dir_;
};

TEST_P(LibspectrumCrossCheck, OurZ80FilesReadAlike) {
  for (const Source& s : Sources()) {
    SCOPED_TRACE(s.name);
    zxtest::WriteFile(dir_.File(std::string(s.name) + ".z80"), s.file);
    Compare(s.name, s.paged);
  }
}

TEST_P(LibspectrumCrossCheck, FilesWrittenByLibspectrumReadAlike) {
  for (const Source& s : Sources()) {
    for (const char* option : {"-c", "-n"}) {
      const std::string stem = std::string(s.name) +
                               (option[1] == 'c' ? "_lib_packed" : "_lib_plain");
      SCOPED_TRACE(stem);
      zxtest::WriteFile(dir_.File(std::string(s.name) + ".z80"), s.file);
      const auto r = zxtest::RunProgram(snapconv_,
                                        {option, std::string(s.name) + ".z80", stem + ".z80"},
                                        dir_.path());
      ASSERT_EQ(r.status, 0) << r.err;
      if (s.pentagon) {
        ASSERT_EQ(zxtest::ReadFile(dir_.File(stem + ".z80")).at(30), 55);
      }
      Compare(stem, s.paged);
    }
  }
}

// snapconv turns a 128 K SNA into a Pentagon Z80 file with the 55-byte header.
TEST_P(LibspectrumCrossCheck, Sna128TakenThroughSnapconvReadsAlike) {
  const struct {
    const char* name;
    uint8_t port;
    std::vector<int> empty;  // further banks left all zero
  } cases[] = {
      {"bank 3 paged", 0x13, {}},
      {"bank 5 paged, bank 4 empty", 0x15, {4}},
      {"bank 7 paged, further banks empty", 0x17, {0, 1, 3, 4, 6}},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Z80Builder banks(Z80Version::k300);
    for (int b : c.empty) banks.Bank(b).assign(16384, 0);
    const std::string stem = "sna128_" + std::to_string(k++);
    zxtest::WriteFile(dir_.File(stem + ".sna"), Sna128(banks, c.port));
    const auto r = zxtest::RunProgram(snapconv_, {stem + ".sna", stem + ".z80"}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes z80 = zxtest::ReadFile(dir_.File(stem + ".z80"));
    ASSERT_EQ(z80.at(30), 55);
    ASSERT_EQ(z80.at(34), 9);  // Pentagon
    Compare(stem, c.port & 7);
  }
}

// libspectrum writes a +3 with the 55-byte header too: read as version 3.0,
// then refused for its machine.
TEST_P(LibspectrumCrossCheck, Plus3FromSnapconvIsRefused) {
  Z80Builder plus3(Z80Version::k300);
  plus3.Hardware(7).Port7ffd(0x14);
  zxtest::WriteFile(dir_.File("p3_in.z80"), plus3.Build128(true));
  const auto r = zxtest::RunProgram(snapconv_, {"p3_in.z80", "plus3.z80"}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes z80 = zxtest::ReadFile(dir_.File("plus3.z80"));
  ASSERT_EQ(z80.at(30), 55);
  ASSERT_EQ(z80.at(34), 7);
  const auto refused = zxtest::RunProgram(zxtest::ProgramPath(zxtest::Build{"morvane", GetParam()}),
                                          {"plus3.z80"}, dir_.path());
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.out, "");
  const std::string head = "Z80 V3.0 detected.\n";
  const std::string refusal = "I cannot create magic file(s) for this snapshot.\n";
  const std::size_t at = refused.err.find(refusal);
  ASSERT_NE(at, std::string::npos) << refused.err;
  ASSERT_EQ(refused.err.compare(0, head.size(), head), 0) << refused.err;
  const std::string report = refused.err.substr(head.size(), at - head.size());
  EXPECT_NE(report.find("\nSpeccy +3\n"), std::string::npos) << report;
  EXPECT_EQ(refused.err, head + report + refusal + report);
  EXPECT_FALSE(zxtest::FileExists(dir_.File("plus3.scl")));
}

INSTANTIATE_TEST_SUITE_P(Builds, LibspectrumCrossCheck, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "morvane_dos" : "morvane"; });

}  // namespace
