// Reading the disk: its files, the BASIC ones read and analysed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/listing.h"
#include "basic/number.h"
#include "common/bytes.h"
#include "trdboot/disk_work.h"
#include "trdos/command.h"
#include "trdos/names.h"

namespace trdboot {

// Whether a program loads with TR-DOS commands and never from the tape.
bool DiskWork::RunsFromTrdos(const Analysis& analysis) {
  // `loads` holds reachable loads only, so a tape LOAD that control cannot reach does not count
  // against the program.
  return analysis.trdos_commands && analysis.loads.empty();
}

// Found by pointer distance: `file` must be an element of basic_ itself, since a copy would give a
// meaningless index.
int DiskWork::Index(const BasicFile& file) const { return static_cast<int>(&file - basic_.data()); }

bool DiskWork::Live(int entry) const {
  // A deleted file keeps its catalogue entry, with the mark over its name's first byte, so loops
  // over the entries must skip it.
  return entries_[static_cast<std::size_t>(entry)].file.name[0] != trdos::kDeletedMark;
}

const uint8_t* DiskWork::DataOf(int entry) const {
  const trdos::CatalogueEntry& e = entries_[static_cast<std::size_t>(entry)];
  return image_ + static_cast<std::size_t>(trdos::LinearSector(e.first)) * zx::kSectorSize;
}

// The room in whole sectors, which can be more than the bytes the file uses.
std::size_t DiskWork::SectorBytes(int entry) const {
  return static_cast<std::size_t>(entries_[static_cast<std::size_t>(entry)].file.sectors) *
         zx::kSectorSize;
}

Stop DiskWork::ReadBasicFiles() {
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const int entry = static_cast<int>(k);
    const trdos::Descriptor& d = entries_[k].file;
    if (!Live(entry) || d.type != trdos::kBasicType) continue;
    BasicFile file;
    file.entry = entry;
    const std::size_t total = d.start;
    // For a BASIC file `start` holds the length of program and variables together, and `length`
    // that of the program alone. The trailer stands right after the variables, so it must fit in
    // the sectors too. This check comes before the reads below, which rely on both lengths.
    if (total + trdos::kTrailerSize > SectorBytes(entry) || d.length > total) {
      outcome_.status = Outcome::kDamaged;
      outcome_.sectors_short = true;
      outcome_.entry = entry;
      outcome_.file = ListName(d.name);
      // Damage is told through outcome_ alone: this Stop has reason kNone, so the caller must look
      // at the status as well.
      return Stop{};
    }
    const basic::ReadOutcome program = basic::ReadProgram(DataOf(entry), d.length, total);
    if (program.fault != basic::ReadFault::kNone) {
      outcome_.status = Outcome::kDamaged;
      outcome_.program_fault = program.fault;
      outcome_.entry = entry;
      outcome_.file = ListName(d.name);
      // The fault may have no line, or one that is not among the lines read; a number is given
      // only for a line that is there.
      if (program.line_index >= 0 &&
          program.line_index < static_cast<int>(program.program.lines.size())) {
        outcome_.has_line = true;
        outcome_.line_number = program.program.lines[program.line_index].number;
      }
      return Stop{};
    }
    file.program = program.program;
    // A program that loads with TR-DOS commands may lack the trailer, as
    // an SCL archive's loader does: it is never rewritten.
    if (!trdos::DecodeBasicTrailer(DataOf(entry) + total, &file.autostart) &&
        !RunsFromTrdos(AnalyseProgram(file.program, trdos::kNoAutostart))) {
      Stop stop;
      stop.reason = Reason::kNoTrailer;
      stop.entry = entry;
      return stop;
    }
    // Added in catalogue order, so basic_.front() is the disk's first program, as PlanNames takes
    // it to be.
    basic_.push_back(std::move(file));
  }
  return Stop{};
}

// Null for an entry that is deleted or not BASIC. The pointer goes into basic_, so it holds only
// until that vector grows.
const BasicFile* DiskWork::BasicAt(int entry) const {
  for (const BasicFile& file : basic_) {
    if (file.entry == entry) return &file;
  }
  return nullptr;
}

bool DiskWork::Headerless(int k) const {
  // Taken from catalogue_, not entries_, whose names PlanNames may already have changed.
  const trdos::Descriptor& d = catalogue_.entries[static_cast<std::size_t>(k)].file;
  if (d.type != trdos::kCodeType) return false;
  const bool screen = std::memcmp(d.name, "screen", 6) == 0;
  const std::size_t digits_at = screen ? 6 : 4;
  if (!screen && std::memcmp(d.name, "code", 4) != 0) return false;
  // "code01" passes with 0 and 1 at places 4 and 5 and blanks after them; "code1" fails, as the
  // blank at place 5 is no digit. Letters count in upper case only: "code0A" passes, "code0a" does
  // not.
  for (std::size_t c = 0; c < trdos::kNameSize; ++c) {
    const uint8_t byte = d.name[c];
    const bool hex = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
    if (c >= digits_at && c < digits_at + 2 && !hex) return false;
    if (c >= digits_at + 2 && byte != ' ') return false;
  }
  return screen ? d.start == kScreenStart && d.length == kScreenLength : d.start == 0;
}

// Each program worked out; the analysis refuses what it cannot prove safe,
// but not in a program that TR-DOS runs already, which stays as it is.
Stop DiskWork::AnalysePrograms() {
  for (BasicFile& file : basic_) {
    file.analysis = AnalyseProgram(file.program, file.autostart);
    file.runs_from_trdos = RunsFromTrdos(file.analysis);
    trdos_commands_ = trdos_commands_ || file.runs_from_trdos;
    if (file.analysis.refusal.reason != Reason::kNone && !file.runs_from_trdos) {
      // The first refusal ends the loop, so the programs after it are left without an analysis.
      return Stop{file.analysis.refusal.reason, Index(file), file.analysis.refusal.node};
    }
  }
  return Stop{};
}

}  // namespace trdboot
