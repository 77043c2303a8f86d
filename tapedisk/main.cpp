// tapedisk: tapes to TR-DOS disk images that run them, one image per tape in
// the current directory.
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
#include "tapesnap/messages.h"

#ifndef ZX_VERSION
#define ZX_VERSION "unknown"
#endif
#ifndef ZX_TAPESNAP_LIMIT_SECONDS
#define ZX_TAPESNAP_LIMIT_SECONDS 0
#endif

namespace {

void Err(const std::string& text) { std::fputs(text.c_str(), stderr); }

// The ROMs of --rom, each told by its size, else the first of each model's
// usual places that holds it: each read when the first tape needs that
// model and kept for the others.
class RomFile : public tapedisk::RomSource {
 public:
  explicit RomFile(const std::vector<std::string>& given) : given_(given) {}

  const uint8_t* Rom(machine48::Model model, std::string* why) override {
    Slot& m = model == machine48::Model::k128 ? rom128_ : rom48_;
    if (!m.tried) Load(model, &m);
    m.tried = true;
    if (m.rom.empty()) {
      *why = m.why;
      return nullptr;
    }
    return m.rom.data();
  }

 private:
  struct Slot {
    bool tried = false;
    std::vector<uint8_t> rom;
    std::string why;
  };

  // The --rom files are read in order until one is the model's; a file of
  // neither size ends the search with its fault.
  void Load(machine48::Model model, Slot* m) {
    const std::size_t size = model == machine48::Model::k128 ? machine48::kRom128Size
                                                             : machine48::kRomSize;
    if (!m->rom.empty()) return;  // met while looking for the other's
    tapesnap::RomFault fault;
    for (; next_ < given_.size(); ++next_) {
      std::vector<uint8_t> rom;
      if (!tapesnap::ReadRomFile(given_[next_], 0, &rom, &fault)) {
        m->why = Why(model, fault);
        return;
      }
      Slot& of = rom.size() == machine48::kRom128Size ? rom128_ : rom48_;
      if (of.rom.empty() && !of.tried) of.rom.swap(rom);
      if (of.rom.size() == size && &of == m) {
        ++next_;
        return;
      }
    }
    if (!m->rom.empty()) return;
    if (!tapesnap::FindRom(model, &m->rom, &fault)) m->why = Why(model, fault);
  }

  static std::string Why(machine48::Model model, const tapesnap::RomFault& fault) {
    switch (fault.kind) {
      case tapesnap::RomFault::kNotFound:
        return model == machine48::Model::k128 ? tapesnap::NoRom128Text(tapesnap::Rom128Places())
                                               : tapesnap::NoRomText(tapesnap::RomPlaces());
      case tapesnap::RomFault::kUnreadable:
        return fault.path + ": " + std::strerror(fault.error);
      case tapesnap::RomFault::kWrongSize:
        return tapedisk::RomSizeText(fault.path, fault.longer, fault.size, fault.expected,
                                     fault.half);
      case tapesnap::RomFault::kNone:
        break;
    }
    return "";
  }

  std::vector<std::string> given_;
  std::size_t next_ = 0;  // the first --rom file not yet read
  Slot rom48_;
  Slot rom128_;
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
  RomFile rom(line.every_value[0]);
  bool all = true;
  for (const std::string& tape : line.files) {
    if (!MakeDisk(tape, rom, options)) all = false;
  }
  return all ? 0 : 1;
}
