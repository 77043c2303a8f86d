// Disks with BASIC loaders for trdboot's tests: programs written as the
// ROM lists them, the disk that holds them, and what trdboot makes of it.
#ifndef ZX_TESTS_TRDBOOT_FIXTURE_H
#define ZX_TESTS_TRDBOOT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "basic/listing.h"
#include "basic/program.h"
#include "builders/basic_builder.h"
#include "builders/basic_tokeniser.h"
#include "builders/trd_builder.h"
#include "builders/trd_reader.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"

namespace trdtest {

using zxtest::BasicBytes;
using zxtest::TrdDisk;

constexpr uint16_t kNoLine = 0x8000;  // saved without an autostart line

// Program lines from their listed text ("10 CLEAR 24999: LOAD \"\" CODE"),
// tokenised with hidden numbers by the tests' own tokeniser.
inline BasicBytes Lines(std::initializer_list<std::string> lines) {
  return zxtest::TokenisedLines(lines);
}

// `count` distinct bytes, told apart from other files' by `seed`.
inline BasicBytes Data(std::size_t count, uint8_t seed) {
  BasicBytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed * 41);
  return bytes;
}

// A disk of one loader, named "loader" with autostart line `line`, and the
// CODE files after it.
struct Code {
  const char* name;
  uint16_t start;
  uint16_t length;
};
inline TrdDisk Loader(const BasicBytes& lines, uint16_t line, std::initializer_list<Code> codes) {
  TrdDisk disk;
  disk.AddBasic("loader", lines, line);
  uint8_t seed = 1;
  for (const Code& code : codes) {
    disk.AddData(code.name, 'C', code.start, code.length, Data(code.length, seed++));
  }
  return disk;
}

struct Result {
  trdboot::Outcome outcome;
  std::string out;  // the report, as trdboot prints it for "d.trd"
  std::string err;
};

inline Result MakeRun(const std::vector<uint8_t>& image) {
  Result result;
  result.outcome = trdboot::MakeDiskRun(image.data(), image.size());
  const trdboot::Report report = trdboot::FormatOutcome("d.trd", result.outcome);
  result.out = report.out;
  result.err = report.err;
  return result;
}

// A second run on an image that a run made: nothing left to change.
inline void ExpectRunsAgainUnchanged(const std::vector<uint8_t>& image,
                                     const std::string& err = "") {
  const Result again = MakeRun(image);
  EXPECT_EQ(again.outcome.status, trdboot::Outcome::kAlreadyRuns);
  EXPECT_EQ(again.out, "d.trd: runs from TR-DOS already; left as it was\n");
  EXPECT_EQ(again.err, err);
  EXPECT_TRUE(again.outcome.image.empty());
}

// The BASIC file of catalogue entry `k` as listed, then its autostart line.
inline std::string ListFile(const std::vector<uint8_t>& image, std::size_t k) {
  const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(image, k);
  const std::size_t total = entry.bytes[9] | (entry.bytes[10] << 8);
  const std::size_t length = entry.bytes[11] | (entry.bytes[12] << 8);
  const uint8_t* data = image.data() + entry.offset();
  const basic::ReadOutcome read = basic::ReadProgram(data, length, total);
  std::string text = basic::ListProgram(read.program);
  if (data[total] != 0x80 || data[total + 1] != 0xAA) return text + "(no trailer)\n";
  const unsigned line = data[total + 2] | (data[total + 3] << 8);
  return text + (line >= kNoLine ? std::string("(no autostart)\n")
                                 : "(autostart " + std::to_string(line) + ")\n");
}

// The BASIC file of catalogue entry `k` as the catalogue gives it: the
// length of its lines, then its lines and variables (as many bytes as its
// start field says) and the 4 bytes of the trailer.
inline BasicBytes FileOf(const std::vector<uint8_t>& image, std::size_t k) {
  const zxtest::TrdEntry entry = zxtest::ReadTrdEntry(image, k);
  const std::size_t total = entry.bytes[9] | (entry.bytes[10] << 8);
  BasicBytes bytes = {entry.bytes[11], entry.bytes[12]};
  const uint8_t* data = image.data() + entry.offset();
  bytes.insert(bytes.end(), data, data + total + 4);
  return bytes;
}

// What FileOf must give for a file listed as ListFile lists it: its lines,
// read back by the tests' tokeniser, `variables`, and the trailer of the
// autostart line.
inline BasicBytes ExpectedFile(const std::string& listing, const BasicBytes& variables = {},
                               const BasicBytes& lines = {}) {
  std::vector<std::string> listed;
  unsigned autostart = kNoLine;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 11, "(autostart ") == 0) {
      autostart = static_cast<unsigned>(std::strtoul(line.c_str() + 11, nullptr, 10));
    } else if (line != "(no autostart)") {
      listed.push_back(line);
    }
  }
  const BasicBytes program = lines.empty() ? zxtest::TokenisedLines(listed) : lines;
  BasicBytes bytes = {static_cast<uint8_t>(program.size() & 0xFF),
                      static_cast<uint8_t>(program.size() >> 8)};
  bytes.insert(bytes.end(), program.begin(), program.end());
  bytes.insert(bytes.end(), variables.begin(), variables.end());
  bytes.insert(bytes.end(), {0x80, 0xAA, static_cast<uint8_t>(autostart & 0xFF),
                             static_cast<uint8_t>(autostart >> 8)});
  return bytes;
}

}  // namespace trdtest

#endif
