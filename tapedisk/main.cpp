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
#include "tapedisk/collection.h"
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

// A tape read and taken by its route: false where it has no disk (said).
bool RouteTape(const std::string& tape, RomFile& rom, const tapedisk::Options& options,
               std::vector<uint8_t>* bytes, std::string* stem, tapedisk::Outcome* outcome) {
  bool too_long = false;
  if (!zx::ReadWholeFile(tape.c_str(), tape::kMostTapeBytes, bytes, &too_long)) {
    Err(tapedisk::FormatFileError(tape, std::strerror(errno)));
    return false;
  }
  if (too_long) {
    Err(tapedisk::FormatTooLong(tape));
    return false;
  }
  // The disk is named as quillet names the disk of the tape.
  const std::string disk = quillet::MakeImageName(tape.c_str());
  *stem = disk.substr(0, disk.size() - 4);
  *outcome =
      tapedisk::MakeTapeDisk(bytes->data(), bytes->size(), tape.c_str(), *stem, rom, options);
  Err(outcome->warnings);
  if (outcome->route == tapedisk::Route::kNone) {
    Err(tapedisk::FormatNoDisk(tape, outcome->account));
    return false;
  }
  return true;
}

// Writes `image` as `disk`, under a temporary name until it is whole.
bool WriteImage(const std::string& disk, const std::vector<uint8_t>& image) {
  zx::OutputFile out;
  if (!out.Open(disk.c_str(), "wb", zx::kUnbuffered) || !out.Write(image.data(), image.size()) ||
      !out.CommitDurably()) {
    Err(tapedisk::FormatFileError(disk, std::strerror(errno)));
    return false;
  }
  return true;
}

// One tape; true when its disk stands written.
bool MakeDisk(const std::string& tape, RomFile& rom, const tapedisk::Options& options) {
  std::vector<uint8_t> bytes;
  std::string stem;
  tapedisk::Outcome outcome;
  if (!RouteTape(tape, rom, options, &bytes, &stem, &outcome)) return false;
  const std::string disk = stem + ".trd";
  if (!WriteImage(disk, outcome.image)) return false;
  std::fputs(tapedisk::FormatWritten(tape, disk, outcome.account).c_str(), stdout);
  std::fflush(stdout);
  return true;
}

// The disk of a collection being filled: its entries, the files they
// hold, and their tapes.
struct OpenDisk {
  std::vector<tapedisk::Entry> entries;
  std::vector<trdos::Descriptor> taken;
  std::vector<std::string> tapes;
};

// Writes disk `number` of the collection, then each of its tapes' lines
// and its own; true when it stands written.
bool WriteCollectionDisk(const std::string& name, int number, const OpenDisk& open) {
  const std::string disk = tapedisk::CollectionDiskName(name, number);
  const tapedisk::CollectionDisk made = tapedisk::MakeCollectionDisk(name, number, open.entries);
  if (!made.fits || !WriteImage(disk, made.image)) return false;
  for (std::size_t k = 0; k < open.entries.size(); ++k) {
    std::fputs(tapedisk::FormatEntryWritten(open.tapes[k], disk, tapedisk::EntryKey(k),
                                            open.entries[k].account)
                   .c_str(),
               stdout);
  }
  std::fputs(tapedisk::FormatCollectionDisk(disk, made).c_str(), stdout);
  std::fflush(stdout);
  return true;
}

// Whether the tape's entry joins `open`, disk `number`, within TR-DOS's
// limits: `entry`, else why not.
bool TryEntry(const std::string& name, int number, const OpenDisk& open,
              const tapedisk::Outcome& outcome, const std::string& stem, tapedisk::Entry* entry,
              std::string* why) {
  if (open.entries.size() >= tapedisk::kMostEntries) return false;
  if (!tapedisk::MakeEntry(outcome, stem, open.taken, open.entries.size(), entry, why)) {
    return false;
  }
  std::vector<tapedisk::Entry> trial = open.entries;
  trial.push_back(*entry);
  if (tapedisk::MakeCollectionDisk(name, number, trial).fits) return true;
  *why = tapedisk::NoRoomText(*entry);
  return false;
}

// The tapes onto the collection `name`'s disks, in order: each on the disk
// being filled where it fits there, else on the next; true when every tape
// stands on a written disk.
bool MakeCollection(const std::string& name, const std::vector<std::string>& tapes, RomFile& rom,
                    const tapedisk::Options& options) {
  bool all = true;
  int number = 1;
  OpenDisk open;
  for (const std::string& tape : tapes) {
    std::vector<uint8_t> bytes;
    std::string stem;
    tapedisk::Outcome outcome;
    if (!RouteTape(tape, rom, options, &bytes, &stem, &outcome)) {
      all = false;
      continue;
    }
    tapedisk::Entry entry;
    std::string why;
    bool placed = TryEntry(name, number, open, outcome, stem, &entry, &why);
    if (!placed && !open.entries.empty()) {
      // Where it fits on an empty disk the open one is full: it is written
      // and the tape starts the next; else the tape has no place at all.
      if (TryEntry(name, number + 1, OpenDisk{}, outcome, stem, &entry, &why)) {
        if (!WriteCollectionDisk(name, number, open)) all = false;
        ++number;
        open = OpenDisk{};
        placed = true;
      }
    }
    if (!placed) {
      Err(tapedisk::FormatNoPlace(tape, why));
      all = false;
      continue;
    }
    entry.title = tape::TapeTitle(bytes.data(), bytes.size(), tape.c_str());
    if (entry.title.empty()) entry.title = stem;
    for (const trdos::DiskFile& f : entry.files) open.taken.push_back(f.file);
    open.entries.push_back(std::move(entry));
    open.tapes.push_back(tape);
  }
  if (!open.entries.empty() && !WriteCollectionDisk(name, number, open)) all = false;
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const zx::CommandLine line =
      zx::ReadCommandLine(argc, argv, {"--rom", "--collection"}, {"--snapshot"});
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
  const std::string& collection = line.values[1];
  // The disks go into the current directory: the name is a file's, no path.
  if (collection.find('/') != std::string::npos) {
    Err(tapedisk::FormatBadUsage(tapedisk::CollectionPathText(collection)));
    return 2;
  }
  tapedisk::Options options;
  options.snapshot = line.flags[0];
#if ZX_TAPESNAP_LIMIT_SECONDS > 0
  // A build for fuzzing gives every tape a bounded emulated time.
  options.machine.max_tstates = uint64_t{ZX_TAPESNAP_LIMIT_SECONDS} * machine48::kTStatesPerSecond;
#endif
  RomFile rom(line.every_value[0]);
  if (!collection.empty()) return MakeCollection(collection, line.files, rom, options) ? 0 : 1;
  bool all = true;
  for (const std::string& tape : line.files) {
    if (!MakeDisk(tape, rom, options)) all = false;
  }
  return all ? 0 : 1;
}
