#include "tapedisk/route.h"

#include <utility>

#include "quillet/memory_disk.h"
#include "tapedisk/messages.h"
#include "tapedisk/snapshot_disk.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"

namespace tapedisk {
namespace {

// BANK_M: the 128's copy of the last byte written to 0x7FFD, in bank 5.
constexpr std::size_t kBankM = 5 * machine48::kBankSize + (0x5B5C - 0x4000);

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
  outcome->tape_disk = disk.image;
  return true;
}

// Whether the machine stopped where tapesnap takes a snapshot.
bool Snapshots(const tapesnap::Result& result) {
  switch (result.stop) {
    case tapesnap::Stop::kInterrupt:
    case tapesnap::Stop::kKeyWait:
    case tapesnap::Stop::kTapeWait:
      return true;
    default:
      return false;
  }
}

// A tape needs a 128 where on the 48K it reset the machine, never stopped,
// or wrote the 128's paging port.
bool Needs128(const tapesnap::Result& result) {
  return result.stop == tapesnap::Stop::kReset || result.stop == tapesnap::Stop::kTimeUp ||
         result.paged;
}

// The tape loaded on the model's machine; false with why when its ROM is
// not to be had.
bool Load(const uint8_t* tape, std::size_t length, const char* name, machine48::Model model,
          RomSource& rom_source, const Options& options, tapesnap::Result* result,
          std::string* why) {
  const uint8_t* rom = rom_source.Rom(model, why);
  if (rom == nullptr) return false;
  tapesnap::Options machine = options.machine;
  machine.model = model;
  *result = tapesnap::LoadTape(rom, tape, length, name, machine);
  return true;
}

// The snapshot route: the disk of the machine once it has loaded the tape,
// else why not. The 48K loads it first; where that run shows the tape needs
// a 128, the 128 loads it again and its snapshot, if it gives one, is the
// disk's, else the 48K's outcome stands.
bool SnapshotRoute(const uint8_t* tape, std::size_t length, const char* name,
                   const std::string& stem, RomSource& rom_source, const Options& options,
                   const std::string& files_why, Outcome* outcome, std::string* why) {
  tapesnap::Result result;
  if (!Load(tape, length, name, machine48::Model::k48, rom_source, options, &result, why)) {
    return false;
  }
  std::string note;  // why the 48K's outcome stands where the 128 was wanted
  if (Needs128(result)) {
    tapesnap::Result on128;
    // Where there is no 128 ROM, `note` says so.
    if (Load(tape, length, name, machine48::Model::k128, rom_source, options, &on128, &note)) {
      if (Snapshots(on128)) {
        result = std::move(on128);
      } else {
        note = "on the 128: " + NoSnapshotText(on128);
      }
    }
  }
  if (!Snapshots(result)) {
    *why = NoSnapshotText(result) + (note.empty() ? "" : "; " + note);
    return false;
  }
  // TR-DOS's magic restore pages the 128's memory as BANK_M says, and a
  // program may write the port without it: the disk's set has it say what
  // the port holds, as the machine stands paged.
  if (result.model == machine48::Model::k128) {
    if (kBankM < result.ram.size()) result.ram[kBankM] = result.port_7ffd;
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
  outcome->account = SnapshotAccount(result, note.empty() ? files_why : files_why + "; " + note);
  outcome->z80.swap(z80);
  outcome->model = result.model;
  outcome->im = result.registers.im;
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
