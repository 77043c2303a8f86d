#include "tapedisk/route.h"

#include "quillet/memory_disk.h"
#include "tapedisk/messages.h"
#include "tapedisk/snapshot_disk.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"

namespace tapedisk {
namespace {

// The first line of a text, without its newline.
std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// The files route: the disk when trdboot takes quillet's, else why not.
bool FilesRoute(const uint8_t* tape, std::size_t length, const char* name, Outcome* outcome,
                std::string* why) {
  const quillet::MemoryDisk disk = quillet::ConvertInMemory(tape, length, name);
  if (!disk.written) {
    const std::string fault = FirstLine(disk.err);
    *why = "quillet: " + (fault.empty() ? std::string("no tape file on the tape") : fault);
    return false;
  }
  const trdboot::Outcome run = trdboot::MakeDiskRun(disk.image.data(), disk.image.size());
  if (run.status != trdboot::Outcome::kChanged && run.status != trdboot::Outcome::kAlreadyRuns) {
    *why = "trdboot: " + trdboot::RefusalText(run);
    return false;
  }
  outcome->route = Route::kFiles;
  outcome->image = run.status == trdboot::Outcome::kChanged ? run.image : disk.image;
  outcome->account = FilesAccount(run);
  outcome->warnings = disk.err;
  return true;
}

// The snapshot route: the disk of the machine once it has loaded the tape,
// else why not.
bool SnapshotRoute(const uint8_t* tape, std::size_t length, const char* name,
                   const std::string& stem, RomSource& rom_source, const Options& options,
                   const std::string& files_why, Outcome* outcome, std::string* why) {
  const uint8_t* rom = rom_source.Rom(why);
  if (rom == nullptr) return false;
  const tapesnap::Result result = tapesnap::LoadTape(rom, tape, length, name, options.machine);
  switch (result.stop) {
    case tapesnap::Stop::kInterrupt:
    case tapesnap::Stop::kKeyWait:
    case tapesnap::Stop::kTapeWait:
      break;
    default:
      *why = NoSnapshotText(result);
      return false;
  }
  std::vector<uint8_t> z80;
  std::string error;
  if (!tapesnap::WriteSnapshot(result, &z80, &error)) {
    *why = "the snapshot: " + error;
    return false;
  }
  SnapshotDisk disk = MakeSnapshotDisk(z80, stem);
  if (!disk.made) {
    *why = disk.refusal;
    return false;
  }
  outcome->route = Route::kSnapshot;
  outcome->image.swap(disk.image);
  outcome->account = SnapshotAccount(result, files_why);
  return true;
}

}  // namespace

Outcome MakeTapeDisk(const uint8_t* tape, std::size_t length, const char* name,
                     const std::string& stem, RomSource& rom, const Options& options) {
  Outcome outcome;
  std::string files_why = "--snapshot";
  if (!options.snapshot && FilesRoute(tape, length, name, &outcome, &files_why)) return outcome;
  std::string snapshot_why;
  if (SnapshotRoute(tape, length, name, stem, rom, options, files_why, &outcome, &snapshot_why)) {
    return outcome;
  }
  outcome.account = NoDiskAccount(files_why, snapshot_why);
  return outcome;
}

}  // namespace tapedisk
