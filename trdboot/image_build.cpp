// Whether anything changes, and the new image.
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

// Whether anything is left to do: a name, a tape load, a start line or
// the boot file where there is room for it.
bool DiskWork::NeedsChange() const {
  // RewriteProgram sets this once it has rewritten a program, so the tests below decide only while
  // nothing has been rewritten.
  if (changed_) return true;
  if (!boot_ok_ && boot_wanted_) {
    // The files as they stand, packed from track 1 as the new image packs
    // them (entries that share sectors may take more than the disk has).
    trdos::Layout layout = trdos::EmptyLayout(catalogue_.geometry);
    // One file that does not fit settles it: the && below then skips the remaining Place calls,
    // and the boot is not tried either.
    bool fits = true;
    for (const trdos::CatalogueEntry& e : entries_) {
      fits = fits && trdos::Place(&layout, e.file, e.file.sectors) == trdos::PlaceFault::kNone;
    }
    basic::Program program;
    const Piece boot = BootPiece(&program);
    if (fits && trdos::Place(&layout, boot.file, boot.file.sectors) == trdos::PlaceFault::kNone) {
      return true;
    }
  }
  // A program without lines is left as it is (RewriteProgram), its
  // autostart line too.
  for (const BasicFile& file : basic_) {
    if (file.program.lines.empty() || file.runs_from_trdos) continue;
    if (!file.analysis.loads.empty() || !file.analysis.relocations.empty() ||
        (file.autostart == 0 && file.entry != first_)) {
      return true;
    }
  }
  if (basic_.front().program.lines.empty() || basic_.front().runs_from_trdos) return false;
  const EntryPlan::Where where = entry_plan_.where;
  // The first program also needs work when it was saved without an autostart line, or when its
  // entry plan asks for something not yet there.
  return basic_.front().autostart >= trdos::kNoAutostart ||
         (where != EntryPlan::kNone && where != EntryPlan::kThere);
}

// Turns the catalogue entries into pieces in their old order, lays them out on an empty disk, adds
// the boot if it still fits and writes the image. A program that has grown too long stops this
// before anything is written, while a boot without room only leaves a note in outcome_.
Stop DiskWork::Build() {
  std::vector<Piece> pieces;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const int entry = static_cast<int>(k);
    Piece piece;
    piece.file = entries_[k].file;
    const BasicFile* basic = BasicAt(entry);
    if (basic != nullptr && basic->rewritten) {
      const std::vector<uint8_t> lines = basic::WriteLines(basic->new_program);
      const std::vector<uint8_t> all = basic::WriteProgram(basic->new_program);
      if (!BasicPiece(lines.size(), all, basic->new_autostart, &piece)) {
        return Stop{Reason::kProgramTooLong, Index(*basic), -1};
      }
    } else {
      // An unchanged file is copied by whole sectors, so what follows its data in the last sector
      // comes along.
      piece.bytes.assign(DataOf(entry), DataOf(entry) + SectorBytes(entry));
    }
    pieces.push_back(std::move(piece));
  }
  trdos::Layout layout = trdos::EmptyLayout(catalogue_.geometry);
  for (const Piece& piece : pieces) {
    if (trdos::Place(&layout, piece.file, piece.file.sectors) != trdos::PlaceFault::kNone) {
      // The files fail together here, so no single one is named.
      return Stop{Reason::kProgramTooLong, -1, -1};
    }
  }
  if (!boot_ok_ && boot_wanted_) {
    basic::Program program;
    Piece boot = BootPiece(&program);
    if (trdos::Place(&layout, boot.file, boot.file.sectors) == trdos::PlaceFault::kNone) {
      Change change;
      change.kind = Change::kBoot;
      change.after.push_back(basic::ListLine(program.lines.front()));
      outcome_.changes.push_back(change);
      pieces.push_back(std::move(boot));
    } else {
      outcome_.changes.push_back(NoRoomForBoot());
    }
  }
  // Pieces and layout must hold the same files in the same order, since the writer is given bytes
  // without an index.
  WriteImage(layout, pieces);
  return Stop{};
}

// Fills in the sizes, bytes and trailer; the caller sets name and type. The start field takes the
// length with variables, the length field that of the lines alone: 500 bytes of lines and 20 of
// variables give start 520 and length 500.
bool DiskWork::BasicPiece(std::size_t lines_length, const std::vector<uint8_t>& all,
                          uint16_t autostart, Piece* piece) {
  // Both limits are tested before the sizes are narrowed for the descriptor, and a failure leaves
  // the piece untouched.
  if (all.size() > kMaxFileLength) return false;
  const uint32_t sectors = trdos::FileSectors(static_cast<uint32_t>(all.size()), true);
  if (sectors > trdos::kMaxFileSectors) return false;
  piece->file.start = static_cast<uint16_t>(all.size());
  piece->file.length = static_cast<uint16_t>(lines_length);
  piece->file.sectors = static_cast<uint8_t>(sectors);
  piece->bytes = all;
  piece->trailer = trdos::BasicTrailer(autostart);
  return true;
}

DiskWork::Piece DiskWork::BootPiece(basic::Program* program) const {
  *program = BootProgram(trdos::QuotedName(entries_[static_cast<std::size_t>(first_)].file.name),
                         boot_runs_);
  Piece boot;
  std::memcpy(boot.file.name, kBootName, trdos::kNameSize);
  boot.file.type = trdos::kBasicType;
  const std::vector<uint8_t> all = basic::WriteProgram(*program);
  // The boot has no variables, so both lengths are the same.
  BasicPiece(all.size(), all, kBootLine, &boot);
  return boot;
}

Change DiskWork::NoRoomForBoot() const {
  Change change;
  change.kind = Change::kNoRoomForBoot;
  change.file = ListName(entries_[static_cast<std::size_t>(first_)].file.name);
  return change;
}

void DiskWork::WriteImage(const trdos::Layout& layout, const std::vector<Piece>& pieces) {
  trdos::MemorySink sink;
  sink.bytes().reserve(size_);
  trdos::ImageWriter writer(layout, sink);
  writer.WriteSystemTrack(image_, catalogue_.info);
  for (const Piece& piece : pieces) {
    writer.WriteFile(piece.bytes.data(), piece.bytes.size(), piece.trailer);
  }
  // Fills the rest up to size_, counted in whole sectors.
  writer.WriteFreeSectors(static_cast<int32_t>(size_ / zx::kSectorSize));
  outcome_.image = std::move(sink.bytes());
}

}  // namespace trdboot
