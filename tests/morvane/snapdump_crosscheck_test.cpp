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

#include "scl_model.h"
#include "support/run_program.h"
#include "z80_builder.h"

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
  // (with the port 0x1FFD byte), a layout that morvane does not take.
  bool pentagon;
};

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
    int compared = 0;
    for (int w = 0; w < 3; ++w) {
      const Bytes& page = pages[static_cast<std::size_t>(windows[w])];
      ASSERT_EQ(page.size(), 16384u) << "page " << windows[w];
      for (std::size_t i = 0; i < 16384; ++i) {
        const unsigned address = 0x4000 + 16384u * static_cast<unsigned>(w) + static_cast<unsigned>(i);
        if (address >= main.start && address < main.start + 26u) continue;  // the frame
        if (main.body[16384 * static_cast<std::size_t>(w) + i] != page[i]) {
          ADD_FAILURE() << "window " << w << " offset " << i;
          break;
        }
        ++compared;
      }
    }
    EXPECT_EQ(compared, 49152 - 26);
    if (!form128) {
      EXPECT_EQ(archive.files.size(), 2u);
      return;
    }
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
      const std::string stem = std::string(s.name) + (option[1] == 'c' ? "_lib_packed" : "_lib_plain");
      SCOPED_TRACE(stem);
      zxtest::WriteFile(dir_.File(std::string(s.name) + ".z80"), s.file);
      const auto r = zxtest::RunProgram(snapconv_, {option, std::string(s.name) + ".z80", stem + ".z80"},
                                        dir_.path());
      ASSERT_EQ(r.status, 0) << r.err;
      if (!s.pentagon) {
        Compare(stem, s.paged);
        continue;
      }
      ASSERT_EQ(zxtest::ReadFile(dir_.File(stem + ".z80")).at(30), 55);
      const auto refused = zxtest::RunProgram(zxtest::ProgramPath(zxtest::Build{"morvane", GetParam()}),
                                              {stem + ".z80"}, dir_.path());
      EXPECT_EQ(refused.status, 0);
      EXPECT_EQ(refused.err, "Unknown or non-standard Z80 snapshot format.\n");
      EXPECT_FALSE(zxtest::FileExists(dir_.File(stem + ".scl")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, LibspectrumCrossCheck, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "morvane_dos" : "morvane"; });

}  // namespace
