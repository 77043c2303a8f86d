#include "tapedisk/collection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "basic/program.h"
#include "tapedisk/messages.h"
#include "tapedisk/snapshot_disk.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"
#include "trdos/boot.h"
#include "trdos/layout.h"
#include "trdos/names.h"

namespace tapedisk {
namespace {

constexpr std::size_t kScreenWidth = 32;
constexpr std::size_t kOneColumn = 20;  // entries in one column: rows 2 to 21
constexpr std::size_t kColumnWidth = 16;
constexpr uint16_t kMenuLine = 10;
constexpr uint16_t kKeyLine = 20;
constexpr uint16_t kGoLine = 30;  // the entries' lines follow it: 31 the first

// Whether no file of `taken`, nor the menu, is one to TR-DOS with `d`.
bool Free(const trdos::Descriptor& d, const std::vector<trdos::Descriptor>& taken) {
  if (trdos::IsBoot(d)) return false;
  return std::none_of(taken.begin(), taken.end(),
                      [&](const trdos::Descriptor& t) { return trdos::SameFile(t, d); });
}

// The text of the first line of `program`.
std::vector<uint8_t> StartLine(const basic::Program& program) {
  return program.lines.empty() ? std::vector<uint8_t>{} : program.lines.front().text;
}

uint32_t SectorsOf(const std::vector<trdos::DiskFile>& files) {
  uint32_t sectors = 0;
  for (const trdos::DiskFile& f : files) sectors += f.file.sectors;
  return sectors;
}

// The files route: the tape's disk made to run beside the taken files, its
// files but trdboot's boot, whose line starts the entry.
bool FilesEntry(const Outcome& outcome, const std::vector<trdos::Descriptor>& taken,
                std::size_t index, Entry* entry, std::string* why) {
  trdboot::Beside beside;
  beside.files = taken;
  beside.mark = EntryKey(index);
  const std::vector<uint8_t>& tape_disk = outcome.tape_disk;
  const trdboot::Outcome run = trdboot::MakeDiskRun(tape_disk.data(), tape_disk.size(), beside);
  if (run.status != trdboot::Outcome::kChanged && run.status != trdboot::Outcome::kAlreadyRuns) {
    *why = "trdboot: " + trdboot::RefusalText(run);
    return false;
  }
  const std::vector<uint8_t>& image = run.status == trdboot::Outcome::kChanged ? run.image
                                                                               : tape_disk;
  const trdos::CatalogueRead read = trdos::ReadCatalogue(image.data(), image.size());
  if (read.fault != trdos::CatalogueFault::kNone) {
    *why = "trdboot: " + std::string(trdboot::CatalogueFaultText(read.fault));
    return false;
  }
  const trdos::CatalogueEntry* first = nullptr;  // the first program, where there is no boot
  for (const trdos::CatalogueEntry& e : read.catalogue.entries) {
    if (e.file.name[0] == trdos::kDeletedMark) continue;
    const std::size_t at = static_cast<std::size_t>(trdos::LinearSector(e.first)) *
                           trdos::kSectorSize;
    const std::size_t size = std::size_t{e.file.sectors} * trdos::kSectorSize;
    // Beside other files every BASIC file named boot takes another name:
    // the one left is trdboot's boot.
    if (trdos::IsBoot(e.file)) {
      const basic::ReadOutcome boot = basic::ReadProgram(image.data() + at, e.file.length,
                                                         std::min<std::size_t>(e.file.start, size));
      entry->start = StartLine(boot.program);
      continue;
    }
    if (first == nullptr && e.file.type == trdos::kBasicType) first = &e;
    trdos::DiskFile file;
    file.file = e.file;
    file.bytes.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                      image.begin() + static_cast<std::ptrdiff_t>(at + size));
    entry->files.push_back(std::move(file));
  }
  // No boot (a disk that runs from TR-DOS already and wants none): RUN
  // starts its first program.
  if (entry->start.empty() && first != nullptr) {
    entry->start = StartLine(trdos::BootProgram(trdos::QuotedName(first->file.name), true));
  }
  if (entry->start.empty()) {
    *why = "trdboot: no program to start";
    return false;
  }
  entry->account = EntryFilesAccount(run);
  return true;
}

// The snapshot route: the magic set named after the stem, else after its
// first characters and the entry's key (and a letter), as morvane names a
// set: 8 characters, 6 in the 128 form, one less for interrupt mode 2.
bool SnapshotEntry(const Outcome& outcome, const std::string& stem,
                   const std::vector<trdos::Descriptor>& taken, std::size_t index, Entry* entry,
                   std::string* why) {
  const std::string base = MagicBase(stem);
  std::size_t limit = outcome.model == machine48::Model::k128 ? 6 : 8;
  if (outcome.im == 2) --limit;
  const char key = static_cast<char>(EntryKey(index));
  for (int letter = -1; letter <= 26; ++letter) {
    std::string name = base;
    if (letter == 0) name = base.substr(0, limit - 1) + key;
    if (letter > 0) name = base.substr(0, limit - 2) + key + static_cast<char>('A' + letter - 1);
    MagicFiles set = MakeMagicFiles(outcome.z80, name);
    if (!set.made) {
      *why = set.refusal;
      return false;
    }
    if (set.loader < 0) {
      *why = "morvane: no loader in the magic set";
      return false;
    }
    const bool free = std::all_of(set.files.begin(), set.files.end(),
                                  [&](const trdos::DiskFile& f) { return Free(f.file, taken); });
    if (!free) continue;
    const trdos::Descriptor& loader = set.files[static_cast<std::size_t>(set.loader)].file;
    entry->start = StartLine(trdos::BootProgram(trdos::QuotedName(loader.name), true));
    entry->files = std::move(set.files);
    entry->account = outcome.account;
    return true;
  }
  *why = "no free name for the magic set";
  return false;
}

// A title as the menu prints it: printable characters, a quote made an
// apostrophe, cut to `width`.
std::string Shown(const std::string& title, std::size_t width) {
  std::string text;
  for (char c : title) {
    if (text.size() == width) break;
    text.push_back(c == '"' ? '\'' : c >= ' ' && c < 0x7F ? c : '?');
  }
  return text;
}

std::string Cell(std::size_t index, const std::vector<Entry>& entries, std::size_t width) {
  std::string cell(1, static_cast<char>(EntryKey(index)));
  cell += " " + Shown(entries[index].title, width - 2);
  return cell;
}

basic::Line MakeLine(uint16_t number, std::vector<uint8_t> text) {
  basic::Line line;
  line.number = number;
  line.text = std::move(text);
  return line;
}

}  // namespace

uint8_t EntryKey(std::size_t index) {
  return static_cast<uint8_t>(index < 9 ? '1' + index : 'A' + (index - 9));
}

bool MakeEntry(const Outcome& outcome, const std::string& stem,
               const std::vector<trdos::Descriptor>& taken, std::size_t index, Entry* entry,
               std::string* why) {
  *entry = Entry{};
  bool made = false;
  switch (outcome.route) {
    case Route::kFiles:
      made = FilesEntry(outcome, taken, index, entry, why);
      break;
    case Route::kSnapshot:
      made = SnapshotEntry(outcome, stem, taken, index, entry, why);
      break;
    case Route::kNone:
      *why = outcome.account;
      break;
  }
  entry->sectors = SectorsOf(entry->files);
  return made;
}

basic::Program MenuProgram(const std::string& heading, const std::vector<Entry>& entries) {
  // A row of 32 characters moves the print position on by itself: rows are
  // kept to 31, and each ends with an apostrophe.
  std::string print = "CLS: PRINT \"" + Shown(heading, kScreenWidth - 1) + "\"'";
  const std::size_t n = entries.size();
  const std::size_t rows = n <= kOneColumn ? n : (n + 1) / 2;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string row;
    if (n <= kOneColumn) {
      row = Cell(r, entries, kScreenWidth - 1);
    } else {
      row = Cell(r, entries, kColumnWidth - 1);
      if (r + rows < n) {
        row.resize(kColumnWidth, ' ');
        row += Cell(r + rows, entries, kColumnWidth - 1);
      }
    }
    print += "'\"" + row + "\"";
  }
  basic::Program program;
  program.lines.push_back(MakeLine(kMenuLine, basic::Tokenise(print)));
  // PAUSE 0 and LAST K: the key as the keyboard gave it, a letter in
  // either case or as the keyword it stands for in K mode (NEW to COPY are
  // A to Z); any other key is waited past.
  const std::string key =
      "PAUSE 0: LET k=PEEK 23560: LET k=k-32*(k>96 AND k<123)-165*(k>229): "
      "LET k=(k-48)*(k>48 AND k<58)+(k-55)*(k>64 AND k<91): IF k<1 OR k>" +
      std::to_string(n) + " THEN GO TO " + std::to_string(kKeyLine);
  program.lines.push_back(MakeLine(kKeyLine, basic::Tokenise(key)));
  program.lines.push_back(
      MakeLine(kGoLine, basic::Tokenise("CLS: GO TO " + std::to_string(kGoLine) + "+k")));
  for (std::size_t k = 0; k < n; ++k) {
    program.lines.push_back(MakeLine(static_cast<uint16_t>(kGoLine + 1 + k), entries[k].start));
  }
  for (basic::Line& line : program.lines) {
    if (line.text.empty() || line.text.back() != basic::kEndOfLine) {
      line.text.push_back(basic::kEndOfLine);
    }
  }
  return program;
}

CollectionDisk MakeCollectionDisk(const std::string& name, int number,
                                  const std::vector<Entry>& entries) {
  CollectionDisk disk;
  if (entries.size() > kMostEntries) return disk;
  const std::string file = CollectionDiskName(name, number);
  std::vector<trdos::DiskFile> files;
  for (const Entry& e : entries) files.insert(files.end(), e.files.begin(), e.files.end());
  files.push_back(trdos::BootFile(MenuProgram(file.substr(0, file.size() - 4), entries)));
  uint8_t label[trdos::kNameSize];
  std::memset(label, ' ', sizeof label);
  std::memcpy(label, name.data(), std::min(name.size(), sizeof label));
  trdos::Geometry geometry;
  trdos::GeometryOf(trdos::kDiskType80Double, &geometry);
  if (trdos::MakeDiskImage(geometry, label, files, &disk.image) != trdos::PlaceFault::kNone) {
    disk.image.clear();
    return disk;
  }
  disk.fits = true;
  disk.entries = static_cast<int>(entries.size());
  disk.used = static_cast<int32_t>(SectorsOf(files));
  disk.free = trdos::TotalSectors(geometry) - trdos::kSectorsPerTrack - disk.used;
  return disk;
}

std::string CollectionDiskName(const std::string& name, int number) {
  return number == 1 ? name + ".trd" : name + "-" + std::to_string(number) + ".trd";
}

}  // namespace tapedisk
