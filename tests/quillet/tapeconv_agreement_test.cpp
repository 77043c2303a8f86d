// quillet of a TZX against quillet of the TAP that tapeconv (Debian package
// fuse-emulator-utils) writes of it: the same listing, the same status and
// the same image, over tapes built here with blocks of every kind and over
// the real tapes of ../shared/tapes, when that folder is there.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "builders/tap_builder.h"
#include "builders/tzx_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::Payload;
using zxtest::TzxTape;

const Build kLinux{"quillet", false};

// What a run of quillet gives: its status, its listing without the title
// line (a TAP file has no title) and the files it leaves.
struct Conversion {
  int status = -1;
  std::string listing;
  std::map<std::string, Bytes> files;
};

bool operator==(const Conversion& a, const Conversion& b) {
  return a.status == b.status && a.listing == b.listing && a.files == b.files;
}

Conversion Convert(const std::string& tape_path) {
  const zxtest::RunOutcome r = zxtest::RunIn(kLinux, {}, {tape_path});
  Conversion c;
  c.status = r.status;
  c.listing = r.out;
  if (c.listing.compare(0, 7, "Title: ") == 0) c.listing.erase(0, c.listing.find('\n') + 1);
  c.files = r.files;
  return c;
}

// tapeconv itself is never run under the memory checker of our programs.
zxtest::RunResult RunTapeconv(const std::string& tapeconv, const std::string& from,
                              const std::string& to, const std::string& cwd) {
  const char* wrapper = std::getenv("ZX_TEST_WRAPPER");
  const std::string saved = wrapper != nullptr ? wrapper : "";
  unsetenv("ZX_TEST_WRAPPER");
  zxtest::RunResult r = zxtest::RunProgram(tapeconv, {from, to}, cwd);
  if (wrapper != nullptr) setenv("ZX_TEST_WRAPPER", saved.c_str(), 1);
  return r;
}

class TapeconvAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZX_QUILLET_TAPES) {
      GTEST_SKIP() << "quillet was built without libspectrum (Debian package libspectrum-dev): "
                      "its Linux build reads TAP alone";
    }
    tapeconv_ = zxtest::FindTool("tapeconv");
    if (tapeconv_.empty()) ZX_MISSING_TOOLS("tapeconv (Debian package fuse-emulator-utils)");
  }

  // Compares the two conversions of the tape at `path` (absolute); false
  // when tapeconv does not convert it.
  bool Agree(const std::string& path, std::vector<std::string>* differing) {
    std::string base = path.substr(path.rfind('/') + 1);
    const std::string stem = base.substr(0, base.rfind('.'));
    zxtest::TempDir converted;
    const zxtest::RunResult made = RunTapeconv(tapeconv_, path, stem + ".tap", converted.path());
    if (made.status != 0) return false;
    if (!(Convert(path) == Convert(converted.File(stem + ".tap")))) differing->push_back(path);
    return true;
  }

  std::string tapeconv_;
};

// A tape of each block kind that tapeconv converts (libspectrum reads no
// CSW block of a TZX, and tapeconv fails on a data block without a byte).
TEST_F(TapeconvAgreement, BuiltTapesOfEveryBlockKind) {
  const Bytes tap = zxtest::Tape()
                        .Program("loader", Payload(200, 1), 1)
                        .Code("screen", Payload(6912, 2), 0x4000)
                        .Code("game", Payload(3000, 3), 0x6000)
                        .bytes();
  const Bytes header = zxtest::CheckedBlock(0, zxtest::HeaderBody(3, "turbo", 500, 0x8000, 0));
  const Bytes data = zxtest::CheckedBlock(0xFF, Payload(500, 4));
  Bytes bad_sum = zxtest::CheckedBlock(0xFF, Payload(64, 5));
  bad_sum.back() ^= 1;
  const struct {
    const char* name;
    Bytes tzx;
  } cases[] = {
      {"standard", TzxTape().StandardBlocks(tap).bytes()},
      {"turbo", TzxTape().StandardBlocks(tap).Turbo(header).Turbo(data).bytes()},
      {"puredata", TzxTape().PureTone().Pulses({667, 735}).PureData(header).PureData(data).bytes()},
      {"recordings", TzxTape()
                         .DirectRecording(Payload(100, 6))
                         .StandardBlocks(tap)
                         .Generalised(Payload(8, 7))
                         .bytes()},
      {"texts", TzxTape()
                    .ArchiveInfo({{0x00, "Every block"}, {0x02, "Nobody"}})
                    .Comment("side A")
                    .Message("press play")
                    .Hardware()
                    .Custom("POKEs", {1, 2, 3})
                    .StandardBlocks(tap)
                    .bytes()},
      {"flow", TzxTape()
                   .Group("loader")
                   .Loop(2)
                   .Jump(1)
                   .Pause(200)
                   .Standard(header)
                   .Stop48()
                   .SignalLevel(0)
                   .Glue()
                   .Standard(data)
                   .bytes()},
      {"faults", TzxTape()
                     .Standard(header)
                     .Standard(zxtest::CheckedBlock(0xFF, Payload(400, 8)))
                     .Standard(data)
                     .Standard(bad_sum)
                     .Standard(data)
                     .bytes()},
  };
  zxtest::TempDir dir;
  std::vector<std::string> differing;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".tzx");
    zxtest::WriteFile(path, c.tzx);
    EXPECT_TRUE(Agree(path, &differing)) << "tapeconv does not convert it";
  }
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
}

// Every TZX and TAP file below `dir`, by its path.
void FindTapes(const std::string& dir, std::vector<std::string>* tapes) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      FindTapes(path, tapes);
      continue;
    }
    std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".tzx" || extension == ".tap") tapes->push_back(path);
  }
  closedir(d);
}

// The real tapes beside the source tree (third-party files, read where
// they are, never copied): hundreds of runs, a sweep.
class TapeconvAgreementOnRealTapes : public TapeconvAgreement {};

TEST_F(TapeconvAgreementOnRealTapes, RealTapesOfTheSharedFolder) {
  const std::string folder = ZX_SHARED_TAPES;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    GTEST_SKIP() << folder << " is not there: the real tapes were not compared";
  }
  std::vector<std::string> tapes;
  FindTapes(folder, &tapes);
  std::sort(tapes.begin(), tapes.end());
  ASSERT_FALSE(tapes.empty()) << "no TZX or TAP file in " << folder;
  std::vector<std::string> differing;
  std::size_t compared = 0;
  for (const std::string& tape : tapes) {
    if (Agree(tape, &differing)) ++compared;
  }
  std::printf("%zu of %zu tapes of %s compared (the rest tapeconv does not convert), %zu differ\n",
              compared, tapes.size(), folder.c_str(), differing.size());
  EXPECT_GT(compared, 0u);
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
}

}  // namespace
