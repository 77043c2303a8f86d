// Cross-checks with the field's own tools: zmakebas writes the tape,
// tzxlist says what is on it, scl2trd lays out the same files on a disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "builders/scl_reader.h"
#include "builders/tap_builder.h"
#include "builders/trd_reader.h"
#include "support/run_program.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::TempDir;

// A tape file as tzxlist describes its header.
struct Listed {
  // Taken from the first byte of the raw header: 0 is a program, 1 a number array, 2 a character
  // array and 3 code.
  int type;
  std::string name;  // ten characters
  // What the parameters mean hangs on the type: for a program param1 is the autostart line and
  // param2 the length without variables; for code param1 is the load address; for an array the
  // high byte of param1 carries the name byte.
  unsigned length, param1, param2;
};

// A matching header line opens a group of three lines, so the loop reads the raw bytes and the
// quoted name itself before it looks for the next header. Lines outside such a group are skipped.
std::vector<Listed> ParseTzxlist(const std::string& text) {
  std::vector<Listed> files;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Listed f{};
    if (std::sscanf(line.c_str(), " Block header, zxlength: %u, parameter1: %u, parameter2: %u",
                    &f.length, &f.param1, &f.param2) != 3) {
      continue;
    }
    std::getline(lines, line);  // Raw header: TT | name bytes | ...
    // Parsing in base 16 passes over the blank after the colon and stops at the bar, so "Raw
    // header: 03 | ..." gives 3.
    f.type = std::stoi(line.substr(line.find(':') + 1), nullptr, 16);
    std::getline(lines, line);  // Program: "name      " ...
    // A fixed ten characters are cut after the quote, so padding blanks stay and the name can be
    // compared with quillet's column as it is.
    const std::size_t open = line.find('"');
    f.name = line.substr(open + 1, 10);
    files.push_back(f);
  }
  return files;
}

// The payloads of the data blocks of a TAP file, in order.
std::vector<Bytes> DataPayloads(const Bytes& tap) {
  std::vector<Bytes> payloads;
  for (std::size_t at = 0; at + 2 <= tap.size();) {
    // The block length is stored low byte first and counts the flag and the checksum but not its
    // own two bytes. A payload of 300 bytes gives n = 302: the copy runs from at + 3 up to at +
    // 303, and the next block starts at at + 304.
    const std::size_t n = tap[at] | (tap[at + 1] << 8);
    // Flag 0xFF marks data, so headers fall out here. With n below 2 there is no room for flag and
    // checksum, and the range would end before it begins.
    if (n >= 2 && tap[at + 2] == 0xFF) {
      payloads.emplace_back(tap.begin() + at + 3, tap.begin() + at + 2 + n - 1);
    }
    at += 2 + n;
  }
  return payloads;
}

void Append(Bytes& to, const Bytes& bytes) {
  for (uint8_t b : bytes) to.push_back(b);
}

struct QuilletLine {
  std::string name;
  unsigned length;
};

std::vector<QuilletLine> ParseListing(const std::string& out) {
  std::vector<QuilletLine> lines;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) {
    // Columns in a listing line: kind 0 to 9, a blank, name 11 to 20, comma and blank, then the
    // length right-aligned in 23 to 27. A line too short to reach them makes substr or stoul
    // throw, which fails the test.
    lines.push_back({line.substr(11, 10), static_cast<unsigned>(std::stoul(line.substr(23, 5)))});
  }
  return lines;
}

class FieldTools : public ::testing::Test {
 protected:
  void SetUp() override {
    zmakebas_ = zxtest::FindTool("zmakebas");
    tzxlist_ = zxtest::FindTool("tzxlist");
    scl2trd_ = zxtest::FindTool("scl2trd");
    if (zmakebas_.empty() || tzxlist_.empty() || scl2trd_.empty()) {
      ZX_MISSING_TOOLS(
          "zmakebas, tzxlist and scl2trd (Debian packages zmakebas and fuse-emulator-utils)");
    }
    // Two BASIC programs by zmakebas, one with an autostart line, then
    // code and arrays from our own builder.
    zxtest::WriteFile(dir_.File("menu.bas"),
                      std::string("10 REM quillet cross-check\n20 PRINT \"HELLO\"\n"
                                  "30 LET a=42: GO TO 20\n"));
    zxtest::WriteFile(dir_.File("plain.bas"), std::string("10 CLS\n20 BORDER 1\n"));
    auto made = zxtest::RunProgram(zmakebas_,
                                   {"-a", "20", "-n", "menu", "-o", "menu.tap", "menu.bas"},
                                   dir_.path());
    ASSERT_EQ(made.status, 0) << made.err;
    made =
        zxtest::RunProgram(zmakebas_, {"-n", "plain", "-o", "plain.tap", "plain.bas"}, dir_.path());
    ASSERT_EQ(made.status, 0) << made.err;
    // Joining order is catalogue order: menu, screen, plain, nums, text, tail. The tests count on
    // six files with menu first.
    Bytes tape = zxtest::ReadFile(dir_.File("menu.tap"));
    Append(tape, zxtest::Tape().Code("screen", zxtest::Payload(6912, 4), 0x4000).bytes());
    Append(tape, zxtest::ReadFile(dir_.File("plain.tap")));
    Append(tape, zxtest::TapArrayHeader(1, "nums", 300, 0x81));
    Append(tape, zxtest::TapData(zxtest::Payload(300, 5)));
    Append(tape, zxtest::TapArrayHeader(2, "text", 20, 0xC2));
    Append(tape, zxtest::TapData(zxtest::Payload(20, 6)));
    // 513 bytes need three sectors, the last with a single byte of data, so the fill after it is
    // compared too.
    Append(tape, zxtest::Tape().Code("tail", zxtest::Payload(513, 7), 0xC000).bytes());
    zxtest::WriteFile(dir_.File("cross.tap"), tape);
    tape_ = tape;
  }

  // One build of quillet over the tape. Each build is judged by its own
  // image, so the one an earlier run left is removed first.
  zxtest::RunResult RunQuillet(bool dos) {
    std::remove(dir_.File("cross.trd").c_str());
    return zxtest::RunProgram(zxtest::ProgramPath(Build{"quillet", dos}), {"cross.tap"},
                              dir_.path());
  }

  std::string zmakebas_, tzxlist_, scl2trd_;
  TempDir dir_;
  Bytes tape_;
};

TEST_F(FieldTools, ListingAgreesWithTzxlistAndKeepsTheProgram) {
  auto listed = zxtest::RunProgram(tzxlist_, {"cross.tap"}, dir_.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<Listed> files = ParseTzxlist(listed.out);
  ASSERT_EQ(files.size(), 6u);
  ASSERT_EQ(files[0].type, 0);
  ASSERT_EQ(files[0].param1, 20u);  // zmakebas put the autostart line in

  for (bool dos : {false, true}) {
    SCOPED_TRACE(dos ? "DOS rules" : "Linux rules");
    auto r = RunQuillet(dos);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<QuilletLine> lines = ParseListing(r.out);
    ASSERT_EQ(lines.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(lines[i].name, files[i].name) << i;
      EXPECT_EQ(lines[i].length, files[i].length) << i;
    }
    EXPECT_NE(r.out.find("Basic      menu      , "), std::string::npos);
    EXPECT_NE(r.out.find(", start line 20\n"), std::string::npos);

    // The program's bytes and its autostart line, as the catalogue's first file.
    const Bytes image = zxtest::ReadFile(dir_.File("cross.trd"));
    ASSERT_EQ(image.size(), zxtest::kTrdImageSize);
    const Bytes program = DataPayloads(tape_)[0];
    EXPECT_EQ(image[8], 'B');
    EXPECT_EQ(image[9] | (image[10] << 8), static_cast<int>(program.size()));
    EXPECT_EQ(image[11] | (image[12] << 8), static_cast<int>(files[0].param2));
    EXPECT_TRUE(std::equal(program.begin(), program.end(), image.begin() + 4096));
    const Bytes trailer{0x80, 0xAA, 20, 0};
    EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), image.begin() + 4096 + program.size()));
  }
}

TEST_F(FieldTools, Scl2trdLaysOutTheSameFilesTheSameWay) {
  auto listed = zxtest::RunProgram(tzxlist_, {"cross.tap"}, dir_.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<Listed> files = ParseTzxlist(listed.out);
  const std::vector<Bytes> payloads = DataPayloads(tape_);
  ASSERT_EQ(files.size(), payloads.size());

  // An SCL archive of the same files, each with its TR-DOS trailer.
  Bytes scl{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', static_cast<uint8_t>(files.size())};
  // The headers of all files come before any file data in an SCL archive, so the data is gathered
  // apart and joined on after the loop.
  Bytes data;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Listed& f = files[i];
    Bytes file = payloads[i];
    uint16_t w9 = static_cast<uint16_t>(f.length), w11 = static_cast<uint16_t>(f.param2);
    char type = 'B';
    if (f.type == 0) {
      // The trailer goes on before sectors are counted, since it can spill into one more.
      Append(file, {0x80, 0xAA, static_cast<uint8_t>(f.param1 & 0xFF),
                    static_cast<uint8_t>(f.param1 >> 8)});
    } else if (f.type == 3) {
      type = 'C';
      w9 = static_cast<uint16_t>(f.param1);
      w11 = static_cast<uint16_t>(f.length);
    } else {
      type = 'D';
      w9 = 0;
      w11 = static_cast<uint16_t>(f.length);
      // The type bits are put back over the low six bits of the name byte: 0x81 in a number array
      // gives 0x80 | 0x01 = 0x81, and 0xC2 in a character array gives 0xC0 | 0x02 = 0xC2.
      const uint8_t kind = f.type == 1 ? 0x80 : 0xC0;
      Append(file, {0x80, 0xAA, 0x00, static_cast<uint8_t>(kind | ((f.param1 >> 8) & 0x3F))});
    }
    // Rounds up to whole sectors: 6912 bytes give 27 and 513 give 3.
    const uint8_t sectors = static_cast<uint8_t>((file.size() + 255) / 256);
    file.resize(sectors * 256u, 0);
    Append(scl, Bytes(f.name.begin(), f.name.begin() + 8));
    // The archive header stops at the sector count; the first sector and track are left for
    // scl2trd to assign, which is what the comparison is after.
    Append(scl, {static_cast<uint8_t>(type), static_cast<uint8_t>(w9 & 0xFF),
                 static_cast<uint8_t>(w9 >> 8), static_cast<uint8_t>(w11 & 0xFF),
                 static_cast<uint8_t>(w11 >> 8), sectors});
    Append(data, file);
  }
  Append(scl, data);
  zxtest::AppendSclChecksum(scl);
  zxtest::WriteFile(dir_.File("cross.scl"), scl);
  auto converted = zxtest::RunProgram(scl2trd_, {"cross.scl", "field.trd"}, dir_.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  const Bytes field = zxtest::ReadFile(dir_.File("field.trd"));
  ASSERT_EQ(field.size(), zxtest::kTrdImageSize);

  for (bool dos : {false, true}) {
    SCOPED_TRACE(dos ? "DOS rules" : "Linux rules");
    auto r = RunQuillet(dos);
    ASSERT_EQ(r.status, 0);
    const Bytes image = zxtest::ReadFile(dir_.File("cross.trd"));
    ASSERT_EQ(image.size(), zxtest::kTrdImageSize);
    // Catalogue entries: fields, sector counts, first sector and track.
    for (std::size_t k = 0; k < 128; ++k) {
      EXPECT_EQ(Bytes(image.begin() + 16 * k, image.begin() + 16 * k + 16),
                Bytes(field.begin() + 16 * k, field.begin() + 16 * k + 16))
          << "entry " << k;
    }
    // First free sector and track, disk type, file count, free sectors, TR-DOS id.
    const std::size_t info = zxtest::kTrdInfoOffset;
    // Seven bytes, 0xE1 to 0xE7; the rest of the sector, the disk label included, is not compared.
    EXPECT_EQ(Bytes(image.begin() + info + 0xE1, image.begin() + info + 0xE8),
              Bytes(field.begin() + info + 0xE1, field.begin() + info + 0xE8));
    // Every data sector and the free space.
    EXPECT_TRUE(std::equal(image.begin() + 4096, image.end(), field.begin() + 4096));
  }
}

}  // namespace
