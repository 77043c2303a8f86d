// tapesnap: loads tapes on an emulated 48K Spectrum (or 128) and writes each
// machine, once its tape has been read, as a Z80 snapshot beside the tape.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "tape/tape_reader.h"
#include "tapesnap/files.h"
#include "tapesnap/messages.h"
#include "tapesnap/session.h"

#ifndef ZX_TAPESNAP_LIMIT_SECONDS
#define ZX_TAPESNAP_LIMIT_SECONDS 0
#endif
#ifndef ZX_VERSION
#define ZX_VERSION "unknown"
#endif

namespace {

void Err(const std::string& text) { std::fputs(text.c_str(), stderr); }

// Says why the model's ROM could not be had.
void SayRomFault(const tapesnap::RomFault& fault, machine48::Model model) {
  switch (fault.kind) {
    case tapesnap::RomFault::kNotFound:
      Err(model == machine48::Model::k128 ? tapesnap::FormatNoRom128(tapesnap::Rom128Places())
                                          : tapesnap::FormatNoRom(tapesnap::RomPlaces()));
      break;
    case tapesnap::RomFault::kUnreadable:
      Err(tapesnap::FormatFileError(fault.path, std::strerror(fault.error)));
      break;
    case tapesnap::RomFault::kWrongSize:
      Err(fault.half ? tapesnap::FormatRomHalfSize(fault.path, fault.longer, fault.size)
                     : tapesnap::FormatRomSize(fault.path, fault.longer, fault.size, model));
      break;
    case tapesnap::RomFault::kNone:
      break;
  }
}

// The model's ROM: for the 48K the file given, for the 128 the 32 KB image
// given or its two halves given (ROM 0 first); else the first of the usual
// places that holds it. Empty with the message printed when there is none
// fit to use.
std::vector<uint8_t> LoadRom(machine48::Model model, const std::vector<std::string>& given) {
  std::vector<uint8_t> rom;
  tapesnap::RomFault fault;
  bool read = false;
  if (given.empty()) {
    read = tapesnap::FindRom(model, &rom, &fault);
  } else if (model == machine48::Model::k128 && given.size() == 2) {
    read = tapesnap::ReadRomHalves({given[0], given[1]}, &rom, &fault);
  } else {
    const std::size_t size = model == machine48::Model::k128 ? machine48::kRom128Size
                                                             : machine48::kRomSize;
    read = tapesnap::ReadRomFile(given.back(), size, &rom, &fault);
  }
  if (!read) SayRomFault(fault, model);
  return rom;
}

// The progress line on a terminal, rewritten in place.
class TerminalProgress : public tapesnap::Progress {
 public:
  explicit TerminalProgress(const std::string& tape) : tape_(tape) {}
  ~TerminalProgress() override {
    if (width_ > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
  }
  void Show(int blocks_read, int blocks, uint64_t tstates) override {
    // A tape done within half a second shows nothing; then a line at most
    // every tenth of a second.
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::milliseconds(500) ||
        now - shown_ < std::chrono::milliseconds(100)) {
      return;
    }
    shown_ = now;
    const std::string text = tapesnap::FormatProgress(tape_, blocks_read, blocks, tstates);
    std::fprintf(stderr, "\r%s", text.c_str());
    if (text.size() < width_)
      std::fprintf(stderr, "%*s", static_cast<int>(width_ - text.size()), "");
    if (text.size() > width_) width_ = text.size();
    std::fflush(stderr);
  }

 private:
  std::string tape_;
  std::size_t width_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown_;
};

enum class TapeEnd { kWritten, kFailed, kBadRom };

TapeEnd Snap(machine48::Model model, const std::vector<uint8_t>& rom, const std::string& rom_name,
             const std::string& tape) {
  // A tape named *.z80 keeps its name: its snapshot would replace it.
  if (tapesnap::SnapshotPath(tape) == tape) {
    Err(tapesnap::FormatSameName(tape));
    return TapeEnd::kFailed;
  }
  std::vector<uint8_t> bytes;
  bool too_long = false;
  if (!zx::ReadWholeFile(tape.c_str(), tape::kMostTapeBytes, &bytes, &too_long)) {
    Err(tapesnap::FormatFileError(tape, std::strerror(errno)));
    return TapeEnd::kFailed;
  }
  if (too_long) {
    Err(tapesnap::FormatTooLong(tape));
    return TapeEnd::kFailed;
  }
  tapesnap::Options options;
  options.model = model;
#if ZX_TAPESNAP_LIMIT_SECONDS > 0
  // A build for fuzzing gives every tape a bounded emulated time.
  options.max_tstates = uint64_t{ZX_TAPESNAP_LIMIT_SECONDS} * machine48::kTStatesPerSecond;
#endif
  TerminalProgress progress(tape);
  if (isatty(STDERR_FILENO)) options.progress = &progress;
  const tapesnap::Result result =
      tapesnap::LoadTape(rom.data(), bytes.data(), bytes.size(), tape.c_str(), options);
  switch (result.stop) {
    case tapesnap::Stop::kBadTape:
      Err(tapesnap::FormatBadTape(tape, result.tape_error));
      return TapeEnd::kFailed;
    case tapesnap::Stop::kNoKeyWait:
      Err(tapesnap::FormatNotBasicRom(rom_name, model));
      return TapeEnd::kBadRom;
    case tapesnap::Stop::kReset:
      Err(tapesnap::FormatReset(tape, result));
      return TapeEnd::kFailed;
    case tapesnap::Stop::kReport:
      Err(tapesnap::FormatReport(tape, result));
      return TapeEnd::kFailed;
    case tapesnap::Stop::kTimeUp:
      Err(tapesnap::FormatTimeUp(tape, result));
      return TapeEnd::kFailed;
    case tapesnap::Stop::kInterrupt:
    case tapesnap::Stop::kKeyWait:
    case tapesnap::Stop::kTapeWait:
      break;
  }
  std::vector<uint8_t> z80;
  std::string error;
  const std::string out_path = tapesnap::SnapshotPath(tape);
  const bool written = tapesnap::WriteSnapshot(result, &z80, &error);
  if (!written) {
    Err(tapesnap::FormatFileError(out_path, error.c_str()));
    return TapeEnd::kFailed;
  }
  zx::OutputFile out;
  if (!out.Open(out_path.c_str(), "wb", zx::kUnbuffered) || !out.Write(z80.data(), z80.size()) ||
      !out.CommitDurably()) {
    Err(tapesnap::FormatFileError(out_path, std::strerror(errno)));
    return TapeEnd::kFailed;
  }
  std::fputs(tapesnap::FormatDone(tape, out_path, result).c_str(), stdout);
  std::fflush(stdout);
  return TapeEnd::kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  const zx::CommandLine line = zx::ReadCommandLine(argc, argv, {"--rom", "--machine"});
  switch (line.action) {
    case zx::CommandLine::Action::kHelp:
      std::fputs(tapesnap::kHelp, stdout);
      return line.status();
    case zx::CommandLine::Action::kVersion:
      std::fputs(tapesnap::FormatVersion(ZX_VERSION).c_str(), stdout);
      return line.status();
    case zx::CommandLine::Action::kNoFiles:
      std::fputs(tapesnap::kUsage, stderr);
      return line.status();
    case zx::CommandLine::Action::kBadUsage:
      Err(tapesnap::FormatBadUsage(line.error));
      return line.status();
    case zx::CommandLine::Action::kRun:
      break;
  }
  const std::string& machine = line.values[1];
  if (!machine.empty() && machine != "48" && machine != "128") {
    Err(tapesnap::FormatBadMachine(machine));
    return 2;
  }
  const machine48::Model model = machine == "128" ? machine48::Model::k128 : machine48::Model::k48;
  const std::vector<std::string>& roms = line.every_value[0];
  if (model == machine48::Model::k128 && roms.size() > 2) {
    Err(tapesnap::FormatBadUsage("option '--rom' given " + std::to_string(roms.size()) +
                                 " times: the 128's ROM is one file or its two halves"));
    return 2;
  }
  const std::vector<uint8_t> rom = LoadRom(model, roms);
  if (rom.empty()) return 1;
  const std::string rom_name = roms.empty()       ? "ROM"
                               : roms.size() == 2 ? roms[0] + " with " + roms[1]
                                                  : line.values[0];
  bool all = true;
  for (const std::string& tape : line.files) {
    const TapeEnd end = Snap(model, rom, rom_name, tape);
    if (end == TapeEnd::kBadRom) return 1;
    if (end != TapeEnd::kWritten) all = false;
  }
  return all ? 0 : 1;
}
