#include "tapedisk/messages.h"

#include <cstdio>

#include "basic/reports.h"
#include "machine48/machine.h"
#include "tapesnap/messages.h"
#include "trdboot/messages.h"

namespace tapedisk {
namespace {

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// The emulated time at the clock of the run's machine.
std::string Seconds(uint64_t tstates, const tapesnap::Result& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(tstates) / r.tstates_per_second);
  return text;
}

// "1 line rewritten", "2 lines rewritten".
std::string Count(int n, const char* one, const char* many, const char* what) {
  return std::to_string(n) + " " + (n == 1 ? one : many) + " " + what;
}

// The blocks read, and those left on the tape, which the program on the
// disk waits for when it wants them.
std::string DiskBlocks(const tapesnap::Result& r) {
  std::string text = tapesnap::FormatBlocks(r);
  if (r.unread.empty()) return text;
  text.pop_back();
  return text + ": the program waits for the tape when it wants them)";
}

}  // namespace

const char kUsage[] = "usage: tapedisk [--rom FILE] [--snapshot] [--collection NAME] TAPE...\n";
const char kHelp[] =
    "usage: tapedisk [--rom FILE] [--snapshot] [--collection NAME] TAPE...\n"
    "Writes, for each tape (TAP, TZX, PZX, compressed or zipped), a TR-DOS disk image\n"
    "NAME.trd in the current directory that runs the tape's program with RUN: its\n"
    "files with their loaders rewritten where that can be done, else the machine\n"
    "after the tape has loaded on an emulated 48K Spectrum (or a 128, where the tape\n"
    "needs one), as a magic set.\n"
    "  --rom FILE         a ROM, told by its size: the 48K's (16384 bytes) or the\n"
    "                     128's (32768 bytes, ROM 0 then ROM 1); give both with two\n"
    "                     --rom; else each is the first found of its usual places\n"
    "  --snapshot         the snapshot route for every tape\n"
    "  --collection NAME  all the tapes on as few disks as they fill, NAME.trd,\n"
    "                     NAME-2.trd..., each with a boot that is a menu of its tapes\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "  --                 the end of the options\n";

std::string FormatVersion(const char* version) {
  return std::string("tapedisk (zx-trdos-tools) ") + version + "\n";
}

std::string FormatBadUsage(const std::string& error) {
  return "tapedisk: " + error + "\n" + kUsage;
}

std::string FilesAccount(const trdboot::Outcome& outcome) {
  if (outcome.status == trdboot::Outcome::kAlreadyRuns) return "files: runs from TR-DOS already";
  int lines = 0, renamed = 0, started = 0;
  bool message = false, boot = false, no_boot = false;
  for (const trdboot::Change& change : outcome.changes) {
    switch (change.kind) {
      case trdboot::Change::kLine:
        ++lines;
        break;
      case trdboot::Change::kRename:
        ++renamed;
        break;
      case trdboot::Change::kStartLine:
        ++started;
        break;
      case trdboot::Change::kEntryLine:
        message = true;
        break;
      case trdboot::Change::kBoot:
        boot = true;
        break;
      case trdboot::Change::kNoRoomForBoot:
        no_boot = true;
        break;
    }
  }
  std::vector<std::string> parts;
  if (lines > 0) parts.push_back(Count(lines, "line", "lines", "rewritten"));
  if (renamed > 0) parts.push_back(Count(renamed, "file", "files", "renamed"));
  if (started > 0) parts.push_back(Count(started, "program", "programs", "given a start line"));
  if (message) parts.push_back("the tape's message added");
  if (boot) parts.push_back("boot added");
  if (no_boot) parts.push_back("no room for a boot");
  std::string text = "files:";
  for (std::size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? " " : ", ") + parts[k];
  return text;
}

std::string EntryFilesAccount(const trdboot::Outcome& outcome) {
  trdboot::Outcome shown = outcome;
  shown.changes.clear();
  for (const trdboot::Change& change : outcome.changes) {
    if (change.kind != trdboot::Change::kBoot && change.kind != trdboot::Change::kNoRoomForBoot) {
      shown.changes.push_back(change);
    }
  }
  if (shown.status == trdboot::Outcome::kChanged && shown.changes.empty()) {
    return "files: no change";
  }
  return FilesAccount(shown);
}

std::string SnapshotAccount(const tapesnap::Result& r, const std::string& why) {
  std::string at =
      std::string(r.model == machine48::Model::k128 ? "snapshot on the 128" : "snapshot") +
      " at PC=" + Hex4(r.registers.pc);
  if (r.stop == tapesnap::Stop::kKeyWait && r.report != basic::kReportOk) {
    at += " (BASIC stopped with " + tapesnap::ReportAt(r) + " after the tape)";
  }
  return at + ", " + DiskBlocks(r) + ", " + Seconds(r.tstates, r) + " emulated (" + why + ")";
}

std::string NoSnapshotText(const tapesnap::Result& r) {
  switch (r.stop) {
    case tapesnap::Stop::kBadTape:
      return "not a tape: " + r.tape_error;
    case tapesnap::Stop::kNoKeyWait:
      return r.model == machine48::Model::k128
                 ? "no 128 menu and 48 BASIC in the ROM (it never waits for a key)"
                 : "no 48K BASIC in the ROM (it never waits for a key)";
    case tapesnap::Stop::kTimeUp:
      return "the machine never stopped within " + Seconds(r.limit, r) + " " +
             tapesnap::FormatAllowance() + ", at PC=" + Hex4(r.registers.pc) + ", " +
             tapesnap::FormatBlocks(r);
    case tapesnap::Stop::kReset:
      return "the program reset the machine (a jump to 0000 from PC=" + Hex4(r.reset_from) +
             ") while the tape was loading";
    case tapesnap::Stop::kReport:
      return "BASIC stopped with " + tapesnap::ReportAt(r) + " while the tape was loading";
    case tapesnap::Stop::kInterrupt:
    case tapesnap::Stop::kKeyWait:
    case tapesnap::Stop::kTapeWait:
      break;
  }
  return "";
}

std::string NoDiskAccount(const std::string& files, const std::string& snapshot) {
  return "no disk: " + files + "; no snapshot: " + snapshot;
}

std::string FormatWritten(const std::string& tape, const std::string& disk,
                          const std::string& account) {
  return tape + ": " + disk + ": " + account + "\n";
}

std::string FormatNoDisk(const std::string& tape, const std::string& account) {
  return "tapedisk: " + tape + ": " + account + "\n";
}

std::string FormatEntryWritten(const std::string& tape, const std::string& disk, uint8_t key,
                               const std::string& account) {
  return tape + ": " + disk + " key " + static_cast<char>(key) + ": " + account + "\n";
}

std::string FormatCollectionDisk(const std::string& disk, const CollectionDisk& made) {
  return disk + ": " + std::to_string(made.entries) +
         (made.entries == 1 ? " entry, " : " entries, ") + std::to_string(made.used) +
         " sectors used, " + std::to_string(made.free) + " free\n";
}

std::string NoRoomText(const Entry& entry) {
  return std::to_string(entry.files.size()) + (entry.files.size() == 1 ? " file" : " files") +
         " of " + std::to_string(entry.sectors) +
         " sectors: more than a disk holds beside its menu (128 files and 2544 sectors in all)";
}

std::string FormatNoPlace(const std::string& tape, const std::string& why) {
  return "tapedisk: " + tape + ": no place on the collection: " + why + "\n";
}

std::string CollectionPathText(const std::string& name) {
  return "--collection '" + name + "': a name for disks in the current directory, not a path";
}

std::string FormatFileError(const std::string& name, const char* system_text) {
  return "tapedisk: " + name + ": " + system_text + "\n";
}

std::string FormatTooLong(const std::string& tape) {
  return "tapedisk: " + tape + ": too long for a tape\n";
}

std::string RomSizeText(const std::string& path, bool longer, std::size_t size,
                        std::size_t expected, bool half) {
  const std::string most = expected == 0 ? "32768" : std::to_string(expected);
  const char* wanted = half            ? "half of a 128 ROM (16384 bytes)"
                       : expected == 0 ? "a 48K ROM (16384 bytes) nor a 128 ROM (32768 bytes)"
                       : expected == machine48::kRomSize ? "a 48K ROM (16384 bytes)"
                                                         : "a 128 ROM (32768 bytes)";
  return path + ": " + (longer ? "more than " + most : std::to_string(size)) + " bytes, not " +
         wanted;
}

}  // namespace tapedisk
