// tapedisk: tapes to TR-DOS disk images that run them, one image per tape in
// the current directory.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "machine48/machine.h"
#include "quillet/trd_image.h"
#include "tape/tape_reader.h"
#include "tapedisk/messages.h"
#include "tapedisk/route.h"
#include "tapesnap/files.h"

#ifndef ZX_VERSION
#define ZX_VERSION "unknown"
#endif
#ifndef ZX_TAPESNAP_LIMIT_SECONDS
#define ZX_TAPESNAP_LIMIT_SECONDS 0
#endif

namespace {

void Err(const std::string& text) { std::fputs(text.c_str(), stderr); }

// The ROM of --rom, else of the first usual place that has a file, read
// when the first tape takes the snapshot route and kept for the others.
class RomFile : public tapedisk::RomSource {
 public:
  explicit RomFile(const std::string& given) : given_(given) {}

  const uint8_t* Rom(std::string* why) override {
    if (!tried_) Load();
    tried_ = true;
    if (rom_.empty()) {
      *why = why_;
      return nullptr;
    }
    return rom_.data();
  }

 private:
  void Load() {
    std::string path = given_;
    if (path.empty()) {
      for (const std::string& place : tapesnap::RomPlaces()) {
        if (access(place.c_str(), F_OK) == 0) {
          path = place;
          break;
        }
      }
      if (path.empty()) {
        why_ = tapedisk::NoRomText(tapesnap::RomPlaces());
        return;
      }
    }
    std::vector<uint8_t> rom;
    bool too_long = false;
    if (!zx::ReadWholeFile(path.c_str(), machine48::kRomSize, &rom, &too_long)) {
      why_ = path + ": " + std::strerror(errno);
      return;
    }
    if (too_long || rom.size() != machine48::kRomSize) {
      why_ = tapedisk::RomSizeText(path, too_long, rom.size());
      return;
    }
    rom_.swap(rom);
  }

  std::string given_;
  bool tried_ = false;
  std::vector<uint8_t> rom_;
  std::string why_;
};

// One tape; true when its disk stands written.
bool MakeDisk(const std::string& tape, RomFile& rom, const tapedisk::Options& options) {
  std::vector<uint8_t> bytes;
  bool too_long = false;
  if (!zx::ReadWholeFile(tape.c_str(), tape::kMostTapeBytes, &bytes, &too_long)) {
    Err(tapedisk::FormatFileError(tape, std::strerror(errno)));
    return false;
  }
  if (too_long) {
    Err(tapedisk::FormatTooLong(tape));
    return false;
  }
  // The disk is named as quillet names the disk of the tape.
  const std::string disk = quillet::MakeImageName(tape.c_str());
  const std::string stem = disk.substr(0, disk.size() - 4);
  const tapedisk::Outcome outcome =
      tapedisk::MakeTapeDisk(bytes.data(), bytes.size(), tape.c_str(), stem, rom, options);
  Err(outcome.warnings);
  if (outcome.route == tapedisk::Route::kNone) {
    Err(tapedisk::FormatNoDisk(tape, outcome.account));
    return false;
  }
  zx::OutputFile out;
  if (!out.Open(disk.c_str(), "wb", zx::kUnbuffered) ||
      !out.Write(outcome.image.data(), outcome.image.size()) || !out.CommitDurably()) {
    Err(tapedisk::FormatFileError(disk, std::strerror(errno)));
    return false;
  }
  std::fputs(tapedisk::FormatWritten(tape, disk, outcome.account).c_str(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const zx::CommandLine line = zx::ReadCommandLine(argc, argv, {"--rom"}, {"--snapshot"});
  switch (line.action) {
    case zx::CommandLine::Action::kHelp:
      std::fputs(tapedisk::kHelp, stdout);
      return line.status();
    case zx::CommandLine::Action::kVersion:
      std::fputs(tapedisk::FormatVersion(ZX_VERSION).c_str(), stdout);
      return line.status();
    case zx::CommandLine::Action::kNoFiles:
      std::fputs(tapedisk::kUsage, stderr);
      return line.status();
    case zx::CommandLine::Action::kBadUsage:
      Err(tapedisk::FormatBadUsage(line.error));
      return line.status();
    case zx::CommandLine::Action::kRun:
      break;
  }
  tapedisk::Options options;
  options.snapshot = line.flags[0];
#if ZX_TAPESNAP_LIMIT_SECONDS > 0
  // A build for fuzzing gives every tape a bounded emulated time.
  options.machine.max_tstates = uint64_t{ZX_TAPESNAP_LIMIT_SECONDS} * machine48::kTStatesPerSecond;
#endif
  RomFile rom(line.values[0]);
  bool all = true;
  for (const std::string& tape : line.files) {
    if (!MakeDisk(tape, rom, options)) all = false;
  }
  return all ? 0 : 1;
}
