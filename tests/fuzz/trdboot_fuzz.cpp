// A disk image through trdboot's core and its report. An image it refuses,
// finds damaged, or finds running already gets no new image; the report is
// printable text in whole lines, on standard output for an image that runs
// now, on standard error for one that does not. A rewritten image is one
// TR-DOS can trust: its catalogue reads without a fault, every BASIC file
// reads back whole with its trailer (or is a loader with TR-DOS commands and
// no trailer, kept as it was), and the core run on it again finds it running
// already and changes nothing. The same holds beside a disk of the same
// files, whose names none of the disk's then takes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/program.h"
#include "disk_input.h"
#include "fuzz_check.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"
#include "trdos/catalogue.h"

namespace {

void CheckText(const std::string& text) {
  FUZZ_CHECK(text.empty() || text.back() == '\n');
  for (char c : text) FUZZ_CHECK(c == '\n' || (c >= 0x20 && c <= 0x7E));
}

void CheckReport(const trdboot::Outcome& outcome) {
  const trdboot::Report report = trdboot::FormatOutcome("disk.trd", outcome);
  CheckText(report.out);
  CheckText(report.err);
  const bool failed = outcome.status != trdboot::Outcome::kChanged &&
                      outcome.status != trdboot::Outcome::kAlreadyRuns;
  FUZZ_CHECK(failed ? !report.err.empty() : !report.out.empty());
}

// Whether a BASIC file of the disk before held the `room` bytes at `sectors`.
bool KeptFrom(const zxfuzz::DiskImage& before, const uint8_t* sectors, std::size_t room) {
  const trdos::CatalogueRead read = trdos::ReadCatalogue(before.data(), before.size());
  for (const trdos::CatalogueEntry& e : read.catalogue.entries) {
    if (e.file.name[0] == trdos::kDeletedMark || e.file.type != trdos::kBasicType) continue;
    const std::size_t at = static_cast<std::size_t>(trdos::LinearSector(e.first)) *
                           trdos::kSectorSize;
    if (std::size_t{e.file.sectors} * trdos::kSectorSize == room && at + room <= before.size() &&
        std::equal(sectors, sectors + room, before.data() + at)) {
      return true;
    }
  }
  return false;
}

void CheckRewritten(const zxfuzz::DiskImage& before, const std::vector<uint8_t>& image) {
  FUZZ_CHECK(image.size() >= before.size());
  const trdos::CatalogueRead read = trdos::ReadCatalogue(image.data(), image.size());
  FUZZ_CHECK(read.fault == trdos::CatalogueFault::kNone);
  bool program = false;
  for (const trdos::CatalogueEntry& e : read.catalogue.entries) {
    if (e.file.name[0] == trdos::kDeletedMark || e.file.type != trdos::kBasicType) continue;
    program = true;
    const std::size_t at = static_cast<std::size_t>(trdos::LinearSector(e.first)) *
                           trdos::kSectorSize;
    const std::size_t room = static_cast<std::size_t>(e.file.sectors) * trdos::kSectorSize;
    FUZZ_CHECK(e.file.length <= e.file.start && e.file.start + trdos::kTrailerSize <= room);
    const basic::ReadOutcome lines =
        basic::ReadProgram(image.data() + at, e.file.length, e.file.start);
    FUZZ_CHECK(lines.fault == basic::ReadFault::kNone);
    uint16_t autostart = 0;
    // A program that loads with TR-DOS commands may lack the trailer (an
    // SCL archive's loader): kept as it was, renamed or moved at most.
    FUZZ_CHECK(trdos::DecodeBasicTrailer(image.data() + at + e.file.start, &autostart) ||
               KeptFrom(before, image.data() + at, room));
  }
  FUZZ_CHECK(program);

  const trdboot::Outcome again = trdboot::MakeDiskRun(image.data(), image.size());
  FUZZ_CHECK(again.status == trdboot::Outcome::kAlreadyRuns);
  FUZZ_CHECK(again.image.empty() && again.changes.empty());
}

// The disk made to run beside a disk of the same files (as a collection's
// next entry of the same tape): where it is, no file of it but the boot it
// adds is one to TR-DOS with a file beside it, and it is a disk TR-DOS trusts.
void CheckBeside(const zxfuzz::DiskImage& disk) {
  const trdos::CatalogueRead read = trdos::ReadCatalogue(disk.data(), disk.size());
  if (read.fault != trdos::CatalogueFault::kNone) return;
  trdboot::Beside beside;
  beside.mark = '7';
  for (const trdos::CatalogueEntry& e : read.catalogue.entries) {
    if (e.file.name[0] != trdos::kDeletedMark) beside.files.push_back(e.file);
  }
  const trdboot::Outcome outcome = trdboot::MakeDiskRun(disk.data(), disk.size(), beside);
  CheckReport(outcome);
  if (outcome.status != trdboot::Outcome::kChanged) return;
  CheckRewritten(disk, outcome.image);
  const trdos::CatalogueRead made =
      trdos::ReadCatalogue(outcome.image.data(), outcome.image.size());
  int boots = 0;
  for (const trdos::CatalogueEntry& e : made.catalogue.entries) {
    if (e.file.name[0] == trdos::kDeletedMark) continue;
    if (e.file.type == trdos::kBasicType &&
        std::equal(e.file.name, e.file.name + trdos::kNameSize, trdos::kBootName)) {
      ++boots;
      continue;
    }
    for (const trdos::Descriptor& other : beside.files) FUZZ_CHECK(!trdos::SameFile(other, e.file));
  }
  FUZZ_CHECK(boots <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static zxfuzz::DiskImage disk;
  disk.Load(data, size);
  const trdboot::Outcome outcome = trdboot::MakeDiskRun(disk.data(), disk.size());
  CheckReport(outcome);
  CheckBeside(disk);
  if (outcome.status != trdboot::Outcome::kChanged) {
    FUZZ_CHECK(outcome.image.empty());
    if (outcome.status != trdboot::Outcome::kAlreadyRuns) FUZZ_CHECK(outcome.changes.empty());
    return 0;
  }
  FUZZ_CHECK(!outcome.changes.empty());
  CheckRewritten(disk, outcome.image);
  return 0;
}
