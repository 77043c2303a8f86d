// The disk's names: made distinct and quotable, the boot file found.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/listing.h"
#include "basic/number.h"
#include "common/bytes.h"
#include "trdboot/disk_work.h"
#include "trdos/boot.h"
#include "trdos/command.h"
#include "trdos/names.h"

namespace trdboot {

// The disk names: later files that TR-DOS cannot tell from an earlier
// one get a digit at the end; a BASIC file named boot that is not the
// disk's first program, nor the boot this program wrote, is renamed too.
Stop DiskWork::PlanNames() {
  first_ = basic_.front().entry;
  std::vector<bool> rename(entries_.size(), false);
  // A name that cannot stand between quotes: its bad bytes made '_'.
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (!Live(static_cast<int>(k)) ||
        trdos::NameFits(entries_[k].file.name, trdos::NameUse::kCommand)) {
      continue;
    }
    trdos::FitName(entries_[k].file.name, trdos::NameUse::kCommand);
    rename[k] = true;
  }
  const std::vector<uint8_t> first_name = trdos::QuotedName(entries_[first_].file.name);
  const BasicFile& first = basic_.front();
  boot_runs_ = first.autostart >= trdos::kNoAutostart || first.autostart == 0;
  const std::vector<uint8_t> load_boot = basic::WriteProgram(BootProgram(first_name, false));
  const std::vector<uint8_t> run_boot = basic::WriteProgram(BootProgram(first_name, true));
  boot_ok_ = false;
  // The boot's LOAD starts a program at its autostart line, as RUN "name"
  // does; one saved without it RUN would start, LOAD would not.
  boot_wanted_ = !basic_.front().runs_from_trdos || basic_.front().autostart < trdos::kNoAutostart;
  // Beside other disks' files, boot is theirs, and a name they hold is
  // taken.
  const bool beside = beside_.mark != 0;
  std::vector<bool> marked(entries_.size(), false);
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const int entry = static_cast<int>(k);
    if (!Live(entry)) continue;
    const trdos::Descriptor& d = entries_[k].file;
    if (beside && TakenBeside(d)) {
      rename[k] = true;
      marked[k] = true;
      continue;
    }
    if (trdos::IsBoot(d)) {
      if (entry == first_) {
        boot_ok_ = true;
      } else if (!boot_ok_ && (Holds(entry, load_boot) || Holds(entry, run_boot))) {
        boot_ok_ = true;
        own_boot_ = entry;
        found_boot_runs_ = Holds(entry, run_boot);
      } else {
        rename[k] = true;
      }
      continue;
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (Live(static_cast<int>(j)) && trdos::SameFile(entries_[j].file, d)) rename[k] = true;
    }
  }
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (!rename[k]) continue;
    // A program's own TR-DOS commands are left as they are: none may name
    // a file that takes a new name beside the other disks' files.
    if (marked[k] && trdos_commands_) {
      return Stop{Reason::kCommandsBeside, -1, -1, -1, static_cast<int>(k)};
    }
    if (marked[k] ? !MarkedName(k) : !Unique(k) && !NewName(k)) {
      return Stop{Reason::kBadName, -1, -1, static_cast<int>(k)};
    }
    Change change;
    change.kind = Change::kRename;
    change.from = ListName(catalogue_.entries[k].file.name);
    change.file = ListName(entries_[k].file.name);
    outcome_.changes.push_back(change);
    changed_ = true;
  }
  // A line of its own for the tape's message before a first line 1 is line
  // 0, where only RUN "name" starts the program.
  entry_plan_ = PlanEntryMessage(first);
  const Analysis& a = first.analysis;
  if (entry_plan_.where == EntryPlan::kOwnLine &&
      a.nodes[static_cast<std::size_t>(a.entry)].line == 0 && first.program.lines[0].number == 1) {
    boot_runs_ = true;
  }
  return Stop{};
}

bool DiskWork::Holds(int k, const std::vector<uint8_t>& boot) const {
  const trdos::Descriptor& d = entries_[static_cast<std::size_t>(k)].file;
  return d.start == boot.size() && d.length == boot.size() &&
         std::memcmp(DataOf(k), boot.data(), boot.size()) == 0;
}

bool DiskWork::Unique(std::size_t k) const { return !Taken(entries_[k].file, k); }

bool DiskWork::Taken(const trdos::Descriptor& d, std::size_t k) const {
  if (trdos::IsBoot(d)) {
    return true;
  }
  for (std::size_t j = 0; j < entries_.size(); ++j) {
    if (j != k && Live(static_cast<int>(j)) && trdos::SameFile(entries_[j].file, d)) return true;
  }
  return beside_.mark != 0 && TakenBeside(d);
}

bool DiskWork::TakenBeside(const trdos::Descriptor& d) const {
  if (trdos::IsBoot(d)) {
    return true;
  }
  for (const trdos::Descriptor& other : beside_.files) {
    if (trdos::SameFile(other, d)) return true;
  }
  return false;
}

bool DiskWork::MarkedName(std::size_t k) {
  trdos::Descriptor& d = entries_[k].file;
  std::size_t length = trdos::kNameSize;
  while (length > 0 && IsWhite(d.name[length - 1])) --length;
  // The mark alone, then the mark and a letter.
  for (int letter = 0; letter <= 26; ++letter) {
    trdos::Descriptor candidate = d;
    std::memset(candidate.name, ' ', trdos::kNameSize);
    const std::size_t tail = letter == 0 ? 1 : 2;
    const std::size_t keep = std::min(length, trdos::kNameSize - tail);
    std::memcpy(candidate.name, d.name, keep);
    candidate.name[keep] = beside_.mark;
    if (letter > 0) candidate.name[keep + 1] = static_cast<uint8_t>('A' + letter - 1);
    if (!Taken(candidate, k)) {
      std::memcpy(d.name, candidate.name, trdos::kNameSize);
      return true;
    }
  }
  return false;
}

bool DiskWork::NewName(std::size_t k) {
  trdos::Descriptor& d = entries_[k].file;
  std::size_t length = trdos::kNameSize;
  while (length > 0 && IsWhite(d.name[length - 1])) --length;
  for (unsigned n = 1; n < 1000; ++n) {
    char suffix[4];
    const std::size_t digits =
        static_cast<std::size_t>(std::snprintf(suffix, sizeof suffix, "%u", n));
    trdos::Descriptor candidate = d;
    std::memset(candidate.name, ' ', trdos::kNameSize);
    const std::size_t keep = std::min(length, trdos::kNameSize - digits);
    std::memcpy(candidate.name, d.name, keep);
    std::memcpy(candidate.name + keep, suffix, digits);
    if (!Taken(candidate, k)) {
      std::memcpy(d.name, candidate.name, trdos::kNameSize);
      return true;
    }
  }
  return false;
}

}  // namespace trdboot
