// Runs both builds of morvane in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "builders/morvane_model.h"
#include "builders/scl_reader.h"
#include "builders/z80_builder.h"
#include "support/program_run.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::RunSummary;
using zxtest::Z80Builder;
using zxtest::Z80Version;

// The report of a builder snapshot with its default registers.
std::string Registers(const Z80Builder& z) {
  // Only SP is taken from the header, low byte at 8 and high byte at 9, because tests move the
  // stack with Sp(). The other registers are fixed text, so a test that changed their bytes could
  // not use this report.
  const auto& h = z.header();
  // Version 1.45 keeps PC in bytes 6-7, the later versions in bytes 32-33. The two expected values
  // differ, so a PC taken from the wrong place is noticed.
  const bool v1 = z.version() == Z80Version::k145;
  char text[400];
  // No newline closes the text; callers add it together with whatever follows the register block.
  std::snprintf(text, sizeof text,
                "AF  = 2126    AF' = 8A8F\n"
                "BC  = 302B    BC' = 716C\n"
                "DE  = 6762    DE' = 7B76\n"
                "HL  = 3A35    HL' = 8580\n"
                "IX  = A39E    SP  = %02X%02X\n"
                "IY  = 9994    PC  = %s\n"
                "I   = 53      R   = 58\n"
                "IFF1= FF      IFF2= 01\n"
                "IM  = 01",
                h[9], h[8], v1 ? "6A5B" : "7C6D");
  return text;
}

// The failure prefix: the module path and line loosely, the rest exactly.
// `text` as a regular expression that matches exactly it.
std::string Quote(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    // The expected texts hold characters that mean something in a pattern: unescaped, the dot of
    // "V1.45" would match any character and the lone ')' of ":-)" would make the pattern invalid.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// The failure report: the module (Linux: its path from the project root,
// which the build sets; DOS: the file name alone), the line loosely, the rest
// exactly.
std::string Failure(bool dos, const std::string& message) {
  // Already a pattern, with its dots escaped by hand, so it must not go through Quote, which would
  // escape the backslashes again.
  const std::string module = dos ? "morvane\\.cpp" : "morvane/morvane\\.cpp";
  // The leading newline ends a progress line left open, such as "RAM page 5 reading ...". The line
  // number is matched as digits, so edits that shift lines in the module do not break the tests.
  return "\nFile " + module + ", line [0-9]+ : " + Quote(message) + "\n";
}

// Fixture for tests that run once per build. ExpectFailure asks GetParam() for the build, since
// the two builds name the failing module differently.
class MorvaneRun : public zxtest::ProgramRun {
 protected:
  // Standard error of a run that fails after `before`.
  void ExpectFailure(const zxtest::RunResult& r, const std::string& before,
                     const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // regex_match has to cover the whole of standard error, so extra text before or after the
    // report fails the test.
    EXPECT_TRUE(
        std::regex_match(r.err, std::regex(Quote(before) + Failure(GetParam().dos, message))))
        << r.err;
  }
};

TEST_P(MorvaneRun, NoArgumentPrintsUsage) {
  // The summary compares the status, standard output, standard error and the files left in the
  // directory; the empty list shows that no archive was created.
  EXPECT_EQ(Summary(RunIn({}, {})), (RunSummary{1, "", "morvane snapshot.Z80\n", {}}));
}

TEST_P(MorvaneRun, UnopenableInputIsAFailureWithTheModuleAndLine) {
  // Nothing may precede the report: the input is opened before any version line is printed.
  ExpectFailure(Run({"missing.z80"}), "", "Cannot open missing.z80");
}

TEST_P(MorvaneRun, ThirtyBytesOrLessIsNoSnapshot) {
  // The version 1.45 header alone takes 30 bytes, so a snapshot needs at least one byte more.
  // Sizes 0 and 1 cover files too short to hold even a header.
  for (std::size_t size : {0, 1, 30}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Summary(RunIn({{"x.z80", Bytes(size, 0x41)}}, {"x.z80"})),
              (RunSummary{1, "", "File x.z80 is not a Z80 snapshot.\n", {"x.z80"}}));
  }
}

// An unknown format is reported on standard error but does not count as a failure in the exit
// status, unlike a file that is too short, which gives 1.
TEST_P(MorvaneRun, UnrecognisedFormatsAreRefusedWithStatusZero) {
  Z80Builder z201(Z80Version::k201);
  Bytes cut = z201.Build48(true);
  cut.resize(55);  // exactly the 2.01 header: not recognised
  Z80Builder z300(Z80Version::k300);
  z300.LongHeader(0x04);  // 87 bytes: the headers alone
  Z80Builder z300_56(Z80Version::k300);
  // Byte 30 holds the length of the additional header: 23 in version 2.01 and up to 55 in version
  // 3.0. 56 is one past the longest that is accepted.
  z300_56.Byte(30, 56);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {{"31 bytes, PC zero", Bytes(31, 0)},
               {"2.01 of 55 bytes", cut},
               {"3.0 long header of 87 bytes", z300.header()},
               {"additional header 56", z300_56.Build48(true)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Summary(RunIn({{"u.z80", c.file}}, {"u.z80"})),
              (RunSummary{0, "", "Unknown or non-standard Z80 snapshot format.\n", {"u.z80"}}));
  }
}

// The version line is printed once, then the report, the refusal and the report again. No "RAM
// page" line appears, so the refusal comes before any block is loaded, and no archive is left
// behind.
TEST_P(MorvaneRun, SnapshotsWithoutAMagicFormShowTheReportTwice) {
  Z80Builder samrom(Z80Version::k145);
  samrom.Byte(12, 0xFF);
  Z80Builder if1(Z80Version::k201);
  if1.Hardware(4).Byte(36, 0xFF);
  Z80Builder if1_longest(Z80Version::k300);
  if1_longest.Hardware(5).Byte(36, 0xFF).Byte(61, 0).Byte(62, 0).Port7ffd(0x1F);
  Z80Builder mgt(Z80Version::k300);
  mgt.Hardware(6).Byte(59, 0xFF);
  Z80Builder plus3(Z80Version::k300);
  plus3.Hardware(7).Byte(61, 0).Port7ffd(0x07);
  Z80Builder plus3_long(Z80Version::k300);
  // Differs from the other +3 entry in port value and header length; both are refused all the
  // same.
  plus3_long.Hardware(7).LongHeader(0x05).Port7ffd(0x10);
  const struct {
    const char* name;
    Bytes file;
    std::string head;
    std::string report;
  } cases[] = {
      {"SamROM", samrom.Build145(true), "Z80 V1.45 with compression detected\n",
       Registers(samrom) + "\nBasic SamROM switched in\n"},
      {"Interface I paged", if1.Build128(true), "Z80 V2.01 detected.\n",
       Registers(if1) + "\nSpeccy 128 + IF 1\nPort 7FFD = 10\nInterface I ROM paged\n"},
      {"Interface I paged, the longest report", if1_longest.Build128(true), "Z80 V3.0 detected.\n",
       Registers(if1_longest) +
           "\nSpeccy 128 + IF 1\n0-1FFF is RAM\n2000-3FFF is RAM\nPort 7FFD = 1F\n"
           "Interface I ROM paged\n"},
      {"M.G.T. paged", mgt.Build128(true), "Z80 V3.0 detected.\n",
       Registers(mgt) + "\nSpeccy 128 + M.G.T.\nPort 7FFD = 10\n"},
      {"+3", plus3.Build128(false), "Z80 V3.0 detected.\n",
       Registers(plus3) + "\nSpeccy +3\n0-1FFF is RAM\nPort 7FFD = 07\n"},
      {"+3 with the long header", plus3_long.Build128(true), "Z80 V3.0 detected.\n",
       Registers(plus3_long) + "\nSpeccy +3\nPort 7FFD = 10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Summary(RunIn({{"r.z80", c.file}}, {"r.z80"})),
              (RunSummary{0,
                          "",
                          c.head + c.report + "I cannot create magic file(s) for this snapshot.\n" +
                              c.report,
                          {"r.z80"}}));
  }
}

TEST_P(MorvaneRun, Version145ConvertsBesideTheInput) {
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed);
    Z80Builder z(Z80Version::k145);
    // The second argument names a file that does not exist; status 0 shows that only the first one
    // is used.
    const auto r =
        RunIn({{"snaps/game.z80", z.Build145(compressed)}}, {"snaps/game.z80", "other.z80"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // There are no "RAM page" lines, as version 1.45 has one stream of memory and no blocks.
    EXPECT_EQ(r.err, std::string("Z80 V1.45 ") + (compressed ? "with compression " : "") +
                         "detected\n" + Registers(z) + "\nFile snaps/game.scl creating ... done\n");
    // DOS rules: '/' is no separator, so the names come from "snaps/game".
    const std::string base = GetParam().dos ? "snaps/game.scl" : "game.scl";
    // The archive is found in snaps/ for both builds, while `base`, from which the names inside it
    // are made, differs.
    EXPECT_EQ(r.Read("snaps/game.scl"),
              zxtest::ModelArchive(z, false, zxtest::BanksOf(z, {5, 1, 2}), base));
  }
}

TEST_P(MorvaneRun, ShortUncompressedVersion145LeavesZeros) {
  Z80Builder z(Z80Version::k145);
  Bytes file = z.Build145(false);
  // The header, all of the first window and 100 bytes of the second: bank 5 is complete, bank 1 is
  // cut and bank 2 gets nothing.
  file.resize(30 + 16384 + 100);
  Put("cut.z80", file);
  const auto r = Run({"cut.z80"});
  EXPECT_EQ(r.status, 0);
  zxtest::BankSet banks = zxtest::BanksOf(z, {5});
  // In the 48 KB form bank 1 is the window at 0x8000, so the 100 bytes left in the file go to its
  // start.
  std::copy(z.Bank(1).begin(), z.Bank(1).begin() + 100, banks[1].begin());
  EXPECT_EQ(Read("cut.scl"), zxtest::ModelArchive(z, false, banks, "cut.scl"));
  // 31 bytes pass the length test: one byte of RAM, zeros beyond.
  Bytes tiny = z.header();
  tiny.push_back(0x77);
  Put("tiny.z80", tiny);
  EXPECT_EQ(Run({"tiny.z80"}).status, 0);
  banks = zxtest::ZeroBanks();
  // The single RAM byte belongs to address 0x4000, the start of bank 5.
  banks[5][0] = 0x77;
  EXPECT_EQ(Read("tiny.scl"), zxtest::ModelArchive(z, false, banks, "tiny.scl"));
}

TEST_P(MorvaneRun, Version201Speccy128WritesEveryBank) {
  Z80Builder z(Z80Version::k201);
  // SP = 0xC00D puts the 26-byte frame at 0xBFF3-0xC00C: 13 bytes at the end of bank 2 and 13 at
  // the start of the paged bank 3, so a single frame changes two banks.
  z.Hardware(3).Port7ffd(0x13).Sp(0xC00D);
  Put("jet.z80", z.Build128(true));
  const auto r = Run({"jet.z80"});
  EXPECT_EQ(r.status, 0);
  std::string progress;
  for (int bank = 0; bank < 8; ++bank) {
    progress += "RAM page " + std::to_string(bank) + " reading and decompressing ... done\n";
  }
  EXPECT_EQ(r.err, "Z80 V2.01 detected.\n" + Registers(z) + "\nSpeccy 128\nPort 7FFD = 13\n" +
                       progress + "File jet.scl creating ... done\n");
  const Bytes archive = Read("jet.scl");
  // 8 signature bytes, a count, 8 entries of 14 bytes, 514 sectors of 256 bytes and a 4-byte
  // checksum: 9 + 112 + 131584 + 4. The sectors are 1 for the loader, 192 for the main file, 5 *
  // 64 for the further banks and 1 for the paging file.
  EXPECT_EQ(archive.size(), 131709u);
  EXPECT_EQ(archive,
            zxtest::ModelArchive(z, true, zxtest::BanksOf(z, {0, 1, 2, 3, 4, 5, 6, 7}), "jet.scl"));
}

// Without a bank file the set still carries its paging file: TR-DOS would
// otherwise restore it as a 48 KB machine.
TEST_P(MorvaneRun, Speccy128WithEmptyFurtherBanksKeepsItsPagingFile) {
  // These ports page banks 0, 3, 5 and 7. 0x15 shows bank 5 in two windows and so leaves six
  // further banks; 0x3F also sets bits 3-5, which must reach the paging file unchanged.
  for (uint8_t port : {0x10, 0x13, 0x15, 0x3F}) {
    SCOPED_TRACE(static_cast<int>(port));
    const int paged = port & 7;
    Z80Builder z(Z80Version::k300);
    // The frame takes 0xDFE6-0xDFFF, wholly inside the paged bank, so it cannot put data into a
    // bank that is meant to stay empty.
    z.Hardware(4).Port7ffd(port).Sp(0xE000);  // the frame in the bank at 0xC000
    for (int b : {0, 1, 3, 4, 6, 7}) {
      // The paged bank keeps its contents because it is part of the main file. Banks 2 and 5 are
      // missing from the list for the same reason.
      if (b != paged) z.Bank(b).assign(16384, 0);
    }
    const auto r = RunIn({{"empty.z80", z.Build128(true)}}, {"empty.z80"});
    EXPECT_EQ(r.status, 0);
    const Bytes archive = r.Read("empty.scl");
    // 9 bytes of signature and count, 3 * 14 of entries, (1 + 192 + 1) * 256 of data and 4 of
    // checksum. One stray bank file would add 14 + 16384.
    ASSERT_EQ(archive.size(), 49719u);
    EXPECT_EQ(archive[8], 3);
    const zxtest::SclArchive parsed = zxtest::ParseScl(archive);
    ASSERT_TRUE(parsed.well_formed);  // the checksum covers the paging file too
    ASSERT_EQ(parsed.files.size(), 3u);
    const zxtest::SclFile& loader = parsed.files[0];
    EXPECT_EQ(loader.name_type, "empty   B");
    EXPECT_EQ(loader.start, 21 + 5);
    EXPECT_EQ(loader.length, 21 + 5);
    EXPECT_EQ(loader.sectors, 1);
    const zxtest::SclFile& main = parsed.files[1];
    EXPECT_EQ(main.name_type, "empty   C");
    // The start field carries the stack pointer as it stands after the push: 0xE000 - 26 = 0xDFE6,
    // where the frame begins.
    EXPECT_EQ(main.start, 0xE000 - 26);
    // The length field is 0 although the file has 192 sectors; those 49152 bytes are the three
    // windows in full.
    EXPECT_EQ(main.length, 0);
    EXPECT_EQ(main.sectors, 192);
    // Offset 16384 of the body is address 0x8000, where the 128 KB form has bank 2.
    EXPECT_TRUE(std::equal(z.Bank(2).begin(), z.Bank(2).end(), main.body.begin() + 16384));
    const zxtest::SclFile& paging = parsed.files[2];
    EXPECT_EQ(paging.name_type, "empty8  C");
    EXPECT_EQ(paging.start, 0x4100);
    EXPECT_EQ(paging.length, 0x0100);
    EXPECT_EQ(paging.sectors, 1);
    Bytes sector(256, 0);
    // The whole port value is stored, not just the bank bits, and it sits in the second byte; the
    // rest of the sector is zero.
    sector[1] = port;
    EXPECT_EQ(paging.body, sector);
    // The list names only the banks that still hold data. For port 0x15 `paged` repeats bank 5.
    EXPECT_EQ(archive,
              zxtest::ModelArchive(z, true, zxtest::BanksOf(z, {2, 5, paged}), "empty.scl"));
  }
}

TEST_P(MorvaneRun, PagedBankFiveKeepsAllSixFurtherBanks) {
  Z80Builder z(Z80Version::k300);
  // SP = 0 wraps to the top of memory, so the frame fills 0xFFE6-0xFFFF. That is the end of bank
  // 5, which is also mapped at 0x4000, so the frame shows in both windows.
  z.Hardware(9).Port7ffd(0x15).Sp(0);
  // The blocks come with the highest page first; the archive must not depend on their order in the
  // file.
  Put("pent.z80", z.BuildBlocks({10, 9, 8, 7, 6, 5, 4, 3}, false));
  const auto r = Run({"pent.z80"});
  EXPECT_EQ(r.status, 0);
  const Bytes archive = Read("pent.scl");
  // One file more than with another bank paged: an entry of 14 bytes and a bank of 16384.
  EXPECT_EQ(archive.size(), 131709u + 14 + 16384);
  EXPECT_EQ(archive[8], 9);
  EXPECT_EQ(archive, zxtest::ModelArchive(z, true, zxtest::BanksOf(z, {0, 1, 2, 3, 4, 5, 6, 7}),
                                          "pent.scl"));
}

// Version 3.0 with an additional header of 55 bytes: the memory blocks
// start at 87, and byte 86 (the +3's port 0x1FFD) changes nothing.
TEST_P(MorvaneRun, Version300WithTheLongHeaderConverts) {
  Z80Builder z48(Z80Version::k300);
  z48.LongHeader(0x00);
  Z80Builder pentagon(Z80Version::k300);
  pentagon.Hardware(9).Port7ffd(0x13).Sp(0xC00D).LongHeader(0x04);
  std::string progress;
  // The Pentagon case is built with stored blocks, whose progress line lacks "and decompressing".
  for (int bank : {0, 1, 2, 3, 4, 5, 6, 7}) {
    progress += "RAM page " + std::to_string(bank) + " reading ... done\n";
  }
  const struct {
    const char* name;
    // A reference, so the builders above must outlive the table; their registers and banks are
    // read again inside the loop.
    const Z80Builder& z;
    Bytes file;
    bool form128;
    std::vector<int> banks;
    std::string tail;  // after the register block
  } cases[] = {
      {"48K",
       z48,
       z48.Build48(true),
       false,
       {5, 1, 2},
       "\nSpeccy 48\n"
       "RAM page 1 reading and decompressing ... done\n"
       "RAM page 2 reading and decompressing ... done\n"
       "RAM page 5 reading and decompressing ... done\n"},
      {"Pentagon",
       pentagon,
       pentagon.Build128(false),
       true,
       {0, 1, 2, 3, 4, 5, 6, 7},
       "\nPentagon (128K)\nPort 7FFD = 13\n" + progress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 32 bytes of base header and 55 of additional header. Checked first, since a shorter header
    // would leave the case passing without testing the long form.
    ASSERT_EQ(c.z.header().size(), 87u);
    const auto r = RunIn({{"long.z80", c.file}}, {"long.z80"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Z80 V3.0 detected.\n" + Registers(c.z) + c.tail +
                         "File long.scl creating ... done\n");
    EXPECT_EQ(r.Read("long.scl"),
              zxtest::ModelArchive(c.z, c.form128, zxtest::BanksOf(c.z, c.banks), "long.scl"));
  }
}

// Byte 36 speaks of an Interface I and byte 59 of an M.G.T.: on a machine
// without that interface they are not read, and 0xFF there (as writers
// leave them) converts like any other value.
TEST_P(MorvaneRun, InterfaceBytesOfMachinesWithoutTheInterfaceAreNotRead) {
  Z80Builder v201_48(Z80Version::k201);
  // The same value leads to a refusal in SnapshotsWithoutAMagicForm, where the hardware byte names
  // an Interface I.
  v201_48.Byte(36, 0xFF);
  Z80Builder v201_128(Z80Version::k201);
  v201_128.Hardware(3).Port7ffd(0x14).Sp(0xC00D).Byte(36, 0xFF);
  Z80Builder v300_48(Z80Version::k300);
  v300_48.LongHeader(0x00).Byte(36, 0xFF);
  Z80Builder pentagon(Z80Version::k300);
  pentagon.Hardware(9).Port7ffd(0x11).LongHeader(0x00).Byte(36, 0xFF);
  Z80Builder plus2(Z80Version::k300);
  plus2.Hardware(12).Port7ffd(0x16).Byte(36, 0xFF).Byte(59, 0xFF);
  Z80Builder v300_128(Z80Version::k300);
  // Hardware 4 in version 3.0 has no M.G.T.; with 6 the same byte 59 stops the conversion.
  v300_128.Hardware(4).Port7ffd(0x10).Byte(59, 0xFF);
  std::string progress48, progress128;
  // The 48 KB blocks are expected in the order of pages 4, 5 and 8, which are banks 1, 2 and 5.
  for (int bank : {1, 2, 5}) {
    progress48 += "RAM page " + std::to_string(bank) + " reading and decompressing ... done\n";
  }
  for (int bank = 0; bank < 8; ++bank) {
    progress128 += "RAM page " + std::to_string(bank) + " reading and decompressing ... done\n";
  }
  const std::vector<int> banks48 = {5, 1, 2}, banks128 = {0, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* name;
    const Z80Builder& z;
    bool form128;
    std::string tail;  // after the version line and the register block
  } cases[] = {
      {"2.01 Speccy 48, byte 36", v201_48, false, "\nSpeccy 48\n" + progress48},
      {"2.01 Speccy 128, byte 36", v201_128, true, "\nSpeccy 128\nPort 7FFD = 14\n" + progress128},
      {"3.0 long header Speccy 48, byte 36", v300_48, false, "\nSpeccy 48\n" + progress48},
      {"3.0 long header Pentagon, byte 36", pentagon, true,
       "\nPentagon (128K)\nPort 7FFD = 11\n" + progress128},
      {"3.0 Spectrum +2, bytes 36 and 59", plus2, true,
       "\nSpectrum +2\nPort 7FFD = 16\n" + progress128},
      {"3.0 Speccy 128, byte 59", v300_128, true, "\nSpeccy 128\nPort 7FFD = 10\n" + progress128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool v201 = c.z.version() == Z80Version::k201;
    const auto r =
        RunIn({{"if.z80", c.form128 ? c.z.Build128(true) : c.z.Build48(true)}}, {"if.z80"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(v201 ? "Z80 V2.01 detected.\n" : "Z80 V3.0 detected.\n") +
                         Registers(c.z) + c.tail + "File if.scl creating ... done\n");
    EXPECT_EQ(r.Read("if.scl"),
              zxtest::ModelArchive(c.z, c.form128,
                                   zxtest::BanksOf(c.z, c.form128 ? banks128 : banks48), "if.scl"));
  }
}

TEST_P(MorvaneRun, Speccy48PassesOverBlocksOfBanksItHasNot) {
  Z80Builder z(Z80Version::k300);
  // Adds a line to the report but does not stop the conversion.
  z.Byte(61, 0);  // 0-1FFF is RAM
  // Pages 8, 4 and 5 are banks 5, 1 and 2, so the progress lines follow the file and not the bank
  // numbers. Pages 3, 6, 7, 9 and 10 belong to banks that the 48 KB form lacks, and 11 to none;
  // they are skipped without a line.
  Put("ext.z80", z.BuildBlocks({3, 8, 6, 11, 4, 7, 9, 5, 10}, true));
  const auto r = Run({"ext.z80"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Z80 V3.0 detected.\n" + Registers(z) +
                       "\nSpeccy 48\n0-1FFF is RAM\n"
                       "RAM page 5 reading and decompressing ... done\n"
                       "RAM page 1 reading and decompressing ... done\n"
                       "RAM page 2 reading and decompressing ... done\n"
                       "File ext.scl creating ... done\n");
  EXPECT_EQ(Read("ext.scl"),
            zxtest::ModelArchive(z, false, zxtest::BanksOf(z, {5, 1, 2}), "ext.scl"));
}

TEST_P(MorvaneRun, MemoryFailuresBreakTheProgressLine) {
  Z80Builder z(Z80Version::k201);
  Bytes stored = z.BuildBlocks({8}, false);
  // A stored block must be complete: 16383 of its 16384 bytes already count as a failure, unlike a
  // short version 1.45 memory dump, which is filled with zeros.
  stored.resize(stored.size() - 1);
  Bytes overflow = z.header();
  // The length 0x4101 is honest, as all 16641 bytes are present, so only the size of the bank can
  // end the decoding.
  for (uint8_t b : {0x01, 0x41, 0x04}) overflow.push_back(b);  // 16641 bytes for page 4 (bank 1)
  overflow.resize(overflow.size() + 16641, 0x01);  // all literals: the 16385th overflows
  Bytes runcut = z.header();
  // Length 16, page 5 (bank 2), then a literal 01 and a run token that ends before its count.
  for (uint8_t b : {0x10, 0x00, 0x05, 0x01, 0xED, 0xED}) runcut.push_back(b);
  Z80Builder v1(Z80Version::k145);
  Bytes nomarker = v1.Build145(true);
  // Drops the last 00 of the marker 00 ED ED 00, so the end of the stream is never confirmed.
  nomarker.resize(nomarker.size() - 1);
  const std::string head = "Z80 V2.01 detected.\n" + Registers(z) + "\nSpeccy 48\n";
  const struct {
    const char* name;
    Bytes file;
    std::string before;
    const char* message;
  } cases[] = {
      {"stored block short", stored, head + "RAM page 5 reading ...", "Unexpected EOF"},
      {"bank overflow", overflow, head + "RAM page 1 reading and decompressing ...",
       "Bank 1 overflow !"},
      {"run cut", runcut, head + "RAM page 2 reading and decompressing ...", "Unexpected EOF"},
      {"1.45 without end marker", nomarker,
       "Z80 V1.45 with compression detected\n" + Registers(v1) + "\n", "Unexpected EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunIn({{"m.z80", c.file}}, {"m.z80"});
    ExpectFailure(r, c.before, c.message);
    // The archive is not created until memory has been read, so a failure leaves only the input.
    EXPECT_EQ(r.Names(), std::vector<std::string>{"m.z80"});
  }
}

TEST_P(MorvaneRun, StackWithoutRoomIsRefusedBeforeTheArchive) {
  const struct {
    uint16_t sp;
    const char* message;
  } cases[] = {
      {0x0001, "Ooops - stack pointer in ROM :-) ..."},
      {0x4000, "Ooops - stack pointer in ROM :-) ..."},
      {0x401A,
       "Sorry, but I cannot create magic file for this snapshot (lost space at the stack)"}};
  // The lowest SP accepted in RAM is 0x401B, for which the 26-byte frame begins at 0x4001; 0x401A
  // is one byte short. 0x0001 counts as ROM because the first byte pushed would land at 0x0000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sp);
    Z80Builder z(Z80Version::k145);
    z.Sp(c.sp);
    const auto r = RunIn({{"s.z80", z.Build145(false)}}, {"s.z80"});
    // No "File s.scl creating" line stands before the message, which shows that the stack is
    // tested ahead of the output.
    ExpectFailure(r, "Z80 V1.45 detected\n" + Registers(z) + "\n", c.message);
    EXPECT_EQ(r.Names(), std::vector<std::string>{"s.z80"});
  }
}

TEST_P(MorvaneRun, ArchiveThatCannotBeCreatedOrWritten) {
  Z80Builder z(Z80Version::k145);
  const std::string head = "Z80 V1.45 detected\n" + Registers(z) + "\n";
  Put("d.z80", z.Build145(false));
  // A directory with the archive's name makes opening it for writing fail.
  ASSERT_EQ(mkdir(dir_.File("d.scl").c_str(), 0700), 0);
  ExpectFailure(Run({"d.z80"}), head + "File d.scl creating ...", "Cannot open d.scl");

  Put("full.z80", z.Build145(false));
  // /dev/full opens normally but rejects data for lack of space, so the failure comes after the
  // opening. With buffered output it may surface only at a flush or at closing, so those results
  // matter too.
  ASSERT_EQ(symlink("/dev/full", dir_.File("full.scl").c_str()), 0);
  ExpectFailure(Run({"full.z80"}), head + "File full.scl creating ...", "Cannot write full.scl");
}

TEST_P(MorvaneRun, InputNamedLikeItsOutputIsConvertedInPlace) {
  Z80Builder z(Z80Version::k145);
  // Replacing the extension of x.scl gives x.scl again, so the snapshot must be read completely
  // before the output is opened and truncated.
  Put("x.scl", z.Build145(false));
  const auto r = Run({"x.scl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Read("x.scl"), zxtest::ModelArchive(z, false, zxtest::BanksOf(z, {5, 1, 2}), "x.scl"));
}

// Runs each TEST_P above for the Linux build and for the DOS build; BuildName supplies the suffix
// that tells them apart in the test names.
INSTANTIATE_TEST_SUITE_P(Builds, MorvaneRun,
                         ::testing::Values(Build{"morvane", false}, Build{"morvane", true}),
                         [](const auto& info) { return zxtest::BuildName(info.param); });

// The archive lands beside the input; the names inside follow each
// platform's base name.
TEST(MorvaneNaming, NamesFollowEachPlatformsBaseName) {
  const struct {
    const char* what;
    const char* input;
    // The input with its extension replaced, the same for both builds. A leading dot does not
    // start an extension, so .Z80 becomes .Z80.scl.
    const char* output;
    const char* linux_base;
    // DOS splits at ':' and '\\' but not at '/', Linux only at '/'. A:JET.Z80 therefore gives
    // JET.scl here and A:JET.scl for Linux, while sub/jet.z80 keeps its directory here.
    const char* dos_base;
  } cases[] = {
      {"plain", "GAME.Z80", "GAME.scl", "GAME.scl", "GAME.scl"},
      {"no extension", "GAME", "GAME.scl", "GAME.scl", "GAME.scl"},
      {"only an extension", ".Z80", ".Z80.scl", ".Z80.scl", ".Z80.scl"},
      {"slash directory", "sub/jet.z80", "sub/jet.scl", "jet.scl", "sub/jet.scl"},
      {"drive prefix", "A:JET.Z80", "A:JET.scl", "A:JET.scl", "JET.scl"},
      {"backslash path", "C:\\SNAP\\GAME.Z80", "C:\\SNAP\\GAME.scl", "C:\\SNAP\\GAME.scl",
       "GAME.scl"},
      {"long name", "LONGFILENAME.Z80", "LONGFILENAME.scl", "LONGFILENAME.scl", "LONGFILENAME.scl"},
  };
  for (const auto& c : cases) {
    for (bool dos : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (dos ? " dos" : " linux"));
      Z80Builder z(Z80Version::k145);
      // Uses the free function with an explicit Build, as this test has no parameter. On a Linux
      // host names such as "C:\\SNAP\\GAME.Z80" are single file names, and only "sub/" is a real
      // directory.
      const auto r = zxtest::RunIn(Build{"morvane", dos}, {{c.input, z.Build145(true)}}, {c.input});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "Z80 V1.45 with compression detected\n" + Registers(z) + "\nFile " +
                           c.output + " creating ... done\n");
      EXPECT_EQ(r.Read(c.output), zxtest::ModelArchive(z, false, zxtest::BanksOf(z, {5, 1, 2}),
                                                       dos ? c.dos_base : c.linux_base));
    }
  }
}

}  // namespace
