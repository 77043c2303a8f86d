#include "trdboot/rewrite.h"

#include <algorithm>
#include <cstring>

#include "basic/keywords.h"
#include "basic/listing.h"
#include "basic/number.h"
#include "common/bytes.h"
#include "trdos/command.h"
#include "trdos/image_writer.h"
#include "trdos/layout.h"
#include "trdos/names.h"

namespace trdboot {

namespace {

namespace tk = basic::token;

constexpr uint8_t kQuote = '"';
constexpr uint16_t kLastLineNumber = 9999;
constexpr std::size_t kMaxFileLength = 65535;
constexpr uint16_t kScrollCount = 23692;  // SCR CT
constexpr uint16_t kTapeScrollCount = 3;  // what the tape sets before each header's line
constexpr uint8_t kProgramMessage[] = "Program: ";
constexpr uint8_t kBytesMessage[] = "Bytes: ";
constexpr uint8_t kNumberArrayMessage[] = "Number array: ";
constexpr uint8_t kCharArrayMessage[] = "Character array: ";
constexpr std::size_t kTapeNameSize = 10;  // a tape header's name field
constexpr uint32_t kArrayHeadSize = 3;     // an array variable's name byte and length

// A BASIC file of the disk, read.
struct BasicFile {
  int entry = 0;
  basic::Program program;
  uint16_t autostart = trdos::kNoAutostart;
  Analysis analysis;
  std::vector<int> load_files;  // by load: the entry it reads
  bool rewritten = false;
  basic::Program new_program;
  uint16_t new_autostart = trdos::kNoAutostart;
  uint32_t new_total = 0;
  // Its loads are TR-DOS commands already: it is left as it is.
  bool runs_from_trdos = false;
};

// A refusal raised while the disk is worked out.
struct Stop {
  Reason reason = Reason::kNone;
  int file = -1;  // index in the BASIC files
  int node = -1;
  int other_entry = -1;
};

bool IsWhite(uint8_t byte) { return byte == ' '; }

void AppendNumber(std::vector<uint8_t>& out, uint16_t value, bool hidden) {
  char digits[8];
  const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  out.insert(out.end(), digits, digits + n);
  if (!hidden) return;
  out.push_back(basic::kNumberMark);
  const basic::NumberForm form = basic::EncodeNumber(value);
  out.insert(out.end(), form.begin(), form.end());
}

// POKE 23692,3: PRINT '"Program: other"'"Bytes: name": what the tape does
// for the headers it passes on its way to the file a load reads: the scroll
// count set to 3, each header's kind and name printed on a new line. So the
// program finds the screen as the tape left it. Ends in ':'; none for none.
std::vector<uint8_t> TapeMessages(const std::vector<std::vector<uint8_t>>& lines) {
  std::vector<uint8_t> out;
  if (lines.empty()) return out;
  out.push_back(tk::kPoke);
  AppendNumber(out, kScrollCount, true);
  out.push_back(',');
  AppendNumber(out, kTapeScrollCount, true);
  out.insert(out.end(), {':', tk::kPrint});
  for (const std::vector<uint8_t>& line : lines) {
    out.insert(out.end(), {'\'', kQuote});
    for (uint8_t byte : line) {
      if (byte == kQuote) out.push_back(kQuote);
      out.push_back(byte < ' ' ? static_cast<uint8_t>('?') : byte);
    }
    out.push_back(kQuote);
  }
  out.push_back(':');
  return out;
}

// A header's name as the ROM prints it after the kind, all 10 characters:
// the disk keeps the first 8, and a tape name of 8 or fewer has blanks for
// the rest. On a loading screen the blanks show.
void AppendTapeName(std::vector<uint8_t>& line, const uint8_t* name) {
  line.insert(line.end(), name, name + trdos::kNameSize);
  line.insert(line.end(), kTapeNameSize - trdos::kNameSize, ' ');
}

// [PRINT ...:] RANDOMIZE USR 15619: REM : LOAD "name" and what follows it;
// after the REM numbers are plain digits, as TR-DOS reads them.
std::vector<uint8_t> TrdosLoad(const std::vector<uint8_t>& messages,
                               const std::vector<uint8_t>& name, const TapeLoad& load,
                               uint16_t file_start) {
  std::vector<uint8_t> out = messages;
  const std::vector<uint8_t> command = trdos::CommandStart();
  out.insert(out.end(), command.begin(), command.end());
  out.insert(out.end(), {tk::kLoad, kQuote});
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(kQuote);
  switch (load.kind) {
    case LoadKind::kProgram:
      break;
    case LoadKind::kScreen:
      out.push_back(tk::kCode);
      AppendNumber(out, kScreenStart, false);
      break;
    case LoadKind::kCode:
      out.push_back(tk::kCode);
      if (load.has_address && load.address != file_start) AppendNumber(out, load.address, false);
      break;
    case LoadKind::kNumberArray:
    case LoadKind::kCharArray:
      out.push_back(tk::kData);
      out.insert(out.end(), load.array.begin(), load.array.end());
      out.insert(out.end(), {'(', ')'});
      break;
  }
  return out;
}

basic::Line MakeLine(uint16_t number, std::vector<uint8_t> text) {
  basic::Line line;
  line.number = number;
  line.text = std::move(text);
  line.text.push_back(basic::kEndOfLine);
  return line;
}

// The line before a program saved without an autostart line, `first` its
// first line: RUN first, as typed after the tape's LOAD "".
basic::Line RunLine(uint16_t first) {
  std::vector<uint8_t> run = {tk::kRun};
  AppendNumber(run, first, true);
  return MakeLine(static_cast<uint16_t>(first - 1), run);
}

// The boot program: one line that loads the first program by name.
basic::Program BootProgram(const std::vector<uint8_t>& first_name) {
  basic::Program program;
  program.lines.push_back(MakeLine(kBootLine, TrdosLoad({}, first_name, TapeLoad(), 0)));
  return program;
}

bool HasSignificantBytes(const std::vector<uint8_t>& text, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    if (!IsWhite(text[k])) return true;
  }
  return false;
}

class DiskWork {
 public:
  DiskWork(const uint8_t* image, std::size_t size) : image_(image), size_(size) {}

  Outcome Run() {
    const trdos::CatalogueRead read = trdos::ReadCatalogue(image_, size_);
    if (read.fault != trdos::CatalogueFault::kNone) {
      outcome_.status = Outcome::kDamaged;
      outcome_.catalogue_fault = read.fault;
      outcome_.entry = read.entry;
      if (read.entry >= 0 && read.entry < static_cast<int>(read.catalogue.entries.size())) {
        outcome_.file = ListName(read.catalogue.entries[read.entry].file.name);
      }
      return outcome_;
    }
    catalogue_ = read.catalogue;
    entries_ = catalogue_.entries;
    if (!ReadBasicFiles()) return outcome_;
    if (basic_.empty()) {
      outcome_.status = Outcome::kNoProgram;
      return outcome_;
    }
    for (BasicFile& file : basic_) {
      file.analysis = AnalyseProgram(file.program, file.autostart);
      file.runs_from_trdos = RunsFromTrdos(file.analysis);
      trdos_commands_ = trdos_commands_ || file.runs_from_trdos;
      if (file.analysis.refusal.reason != Reason::kNone && !file.runs_from_trdos) {
        return Refused(Stop{file.analysis.refusal.reason, Index(file), file.analysis.refusal.node});
      }
    }
    Stop stop = PlanNames();
    const BasicFile& first = basic_.front();
    if (stop.reason == Reason::kNone && !first.runs_from_trdos &&
        first.autostart < trdos::kNoAutostart &&
        PlanEntryMessage(first).where == EntryPlan::kNone && first.analysis.stops_uncleared) {
      return Refused(Stop{Reason::kScreenDiffers, 0, first.analysis.entry});
    }
    if (stop.reason == Reason::kNone && !NeedsChange()) {
      outcome_.status = Outcome::kAlreadyRuns;
      if (!boot_ok_ && boot_wanted_) outcome_.changes.push_back(NoRoomForBoot());
      return outcome_;
    }
    if (stop.reason == Reason::kNone) stop = MapLoads();
    if (stop.reason == Reason::kNone) stop = CheckLeftOver();
    if (stop.reason == Reason::kNone) stop = RewritePrograms();
    if (stop.reason == Reason::kNone) stop = CheckMemory();
    if (stop.reason != Reason::kNone) return Refused(stop);
    stop = Build();
    if (stop.reason != Reason::kNone) return Refused(stop);
    outcome_.status = Outcome::kChanged;
    return outcome_;
  }

 private:
  // Whether a program loads with TR-DOS commands and never from the tape.
  static bool RunsFromTrdos(const Analysis& analysis) {
    return analysis.trdos_commands && analysis.loads.empty();
  }

  int Index(const BasicFile& file) const { return static_cast<int>(&file - basic_.data()); }

  bool Live(int entry) const {
    return entries_[static_cast<std::size_t>(entry)].file.name[0] != trdos::kDeletedMark;
  }

  const uint8_t* DataOf(int entry) const {
    const trdos::CatalogueEntry& e = entries_[static_cast<std::size_t>(entry)];
    return image_ + static_cast<std::size_t>(trdos::LinearSector(e.first)) * zx::kSectorSize;
  }

  std::size_t SectorBytes(int entry) const {
    return static_cast<std::size_t>(entries_[static_cast<std::size_t>(entry)].file.sectors) *
           zx::kSectorSize;
  }

  bool ReadBasicFiles() {
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      const int entry = static_cast<int>(k);
      const trdos::Descriptor& d = entries_[k].file;
      if (!Live(entry) || d.type != trdos::kBasicType) continue;
      BasicFile file;
      file.entry = entry;
      const std::size_t total = d.start;
      if (total + trdos::kTrailerSize > SectorBytes(entry) || d.length > total) {
        outcome_.status = Outcome::kDamaged;
        outcome_.sectors_short = true;
        outcome_.entry = entry;
        outcome_.file = ListName(d.name);
        return false;
      }
      const basic::ReadOutcome program = basic::ReadProgram(DataOf(entry), d.length, total);
      if (program.fault != basic::ReadFault::kNone) {
        outcome_.status = Outcome::kDamaged;
        outcome_.program_fault = program.fault;
        outcome_.entry = entry;
        outcome_.file = ListName(d.name);
        if (program.line_index >= 0 &&
            program.line_index < static_cast<int>(program.program.lines.size())) {
          outcome_.has_line = true;
          outcome_.line_number = program.program.lines[program.line_index].number;
        }
        return false;
      }
      file.program = program.program;
      // A program that loads with TR-DOS commands may lack the trailer, as
      // an SCL archive's loader does: it is never rewritten.
      if (!trdos::DecodeBasicTrailer(DataOf(entry) + total, &file.autostart) &&
          !RunsFromTrdos(AnalyseProgram(file.program, trdos::kNoAutostart))) {
        Refused(Stop{Reason::kNoTrailer, static_cast<int>(basic_.size()), -1});
        outcome_.file = ListName(d.name);
        outcome_.entry = entry;
        return false;
      }
      basic_.push_back(std::move(file));
    }
    return true;
  }

  // The disk names: later files that TR-DOS cannot tell from an earlier
  // one get a digit at the end; a BASIC file named boot that is not the
  // disk's first program, nor the boot this program wrote, is renamed too.
  Stop PlanNames() {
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
    const std::vector<uint8_t> boot = basic::WriteProgram(BootProgram(first_name));
    boot_ok_ = false;
    // The boot's LOAD starts a program at its autostart line, as RUN "name"
    // does; one saved without it RUN would start, LOAD would not.
    boot_wanted_ = !basic_.front().runs_from_trdos ||
                   basic_.front().autostart < trdos::kNoAutostart;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      const int entry = static_cast<int>(k);
      if (!Live(entry)) continue;
      const trdos::Descriptor& d = entries_[k].file;
      if (d.type == trdos::kBasicType && std::memcmp(d.name, kBootName, trdos::kNameSize) == 0) {
        if (entry == first_) {
          boot_ok_ = true;
        } else if (!boot_ok_ && d.start == boot.size() && d.length == boot.size() &&
                   std::memcmp(DataOf(entry), boot.data(), boot.size()) == 0) {
          boot_ok_ = true;
          own_boot_ = entry;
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
      if (!Unique(k) && !NewName(k)) return Stop{Reason::kBadName, -1, -1, static_cast<int>(k)};
      Change change;
      change.kind = Change::kRename;
      change.from = ListName(catalogue_.entries[k].file.name);
      change.file = ListName(entries_[k].file.name);
      outcome_.changes.push_back(change);
      changed_ = true;
    }
    return Stop{};
  }

  // The name with every byte that cannot stand between quotes made '_';
  // "noname" for a name of blanks.
  // Whether no other live file has entry k's name and type, and a BASIC
  // file's name is not boot's.
  bool Unique(std::size_t k) const {
    const trdos::Descriptor& d = entries_[k].file;
    if (d.type == trdos::kBasicType && std::memcmp(d.name, kBootName, trdos::kNameSize) == 0) {
      return false;
    }
    for (std::size_t j = 0; j < entries_.size(); ++j) {
      if (j != k && Live(static_cast<int>(j)) && trdos::SameFile(entries_[j].file, d)) return false;
    }
    return true;
  }

  // A name no other live file of the same type has: the name's first
  // characters and a number 1 to 999 at its end.
  bool NewName(std::size_t k) {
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
      bool taken = std::memcmp(candidate.name, kBootName, trdos::kNameSize) == 0 &&
                   d.type == trdos::kBasicType;
      for (std::size_t j = 0; j < entries_.size() && !taken; ++j) {
        taken = j != k && Live(static_cast<int>(j)) && trdos::SameFile(entries_[j].file, candidate);
      }
      if (!taken) {
        std::memcpy(d.name, candidate.name, trdos::kNameSize);
        return true;
      }
    }
    return false;
  }

  // Whether anything is left to do: a name, a tape load, a start line or
  // the boot file where there is room for it.
  bool NeedsChange() const {
    if (changed_) return true;
    if (!boot_ok_ && boot_wanted_) {
      // The files as they stand, packed from track 1 as the new image packs
      // them (entries that share sectors may take more than the disk has).
      trdos::Layout layout = trdos::EmptyLayout(catalogue_.geometry);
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
          file.autostart == 0) {
        return true;
      }
    }
    if (basic_.front().program.lines.empty() || basic_.front().runs_from_trdos) return false;
    const EntryPlan::Where where = PlanEntryMessage(basic_.front()).where;
    return basic_.front().autostart >= trdos::kNoAutostart ||
           (where != EntryPlan::kNone && where != EntryPlan::kThere);
  }

  const BasicFile* BasicAt(int entry) const {
    for (const BasicFile& file : basic_) {
      if (file.entry == entry) return &file;
    }
    return nullptr;
  }

  // Whether entry k holds a tape block that came without a header: the
  // name made up for it ("code01", "screen01") and no load address of its
  // own (a screen's 16384 and 6912 bytes). A load passes such a block by.
  bool Headerless(int k) const {
    const trdos::Descriptor& d = catalogue_.entries[static_cast<std::size_t>(k)].file;
    if (d.type != trdos::kCodeType) return false;
    const bool screen = std::memcmp(d.name, "screen", 6) == 0;
    const std::size_t digits_at = screen ? 6 : 4;
    if (!screen && std::memcmp(d.name, "code", 4) != 0) return false;
    for (std::size_t c = 0; c < trdos::kNameSize; ++c) {
      const uint8_t byte = d.name[c];
      const bool hex = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
      if (c >= digits_at && c < digits_at + 2 && !hex) return false;
      if (c >= digits_at + 2 && byte != ' ') return false;
    }
    return screen ? d.start == kScreenStart && d.length == kScreenLength : d.start == 0;
  }

  // Whether entry k is what a load asks for: the type, and the name as
  // TR-DOS compares it, the first 8 characters padded with blanks.
  bool Fits(const TapeLoad& load, int k) const {
    const trdos::CatalogueEntry& e = entries_[static_cast<std::size_t>(k)];
    const uint8_t* original = catalogue_.entries[static_cast<std::size_t>(k)].file.name;
    if (!Live(k) || k == own_boot_ || Headerless(k)) return false;
    switch (load.kind) {
      case LoadKind::kProgram:
        if (e.file.type != trdos::kBasicType) return false;
        break;
      case LoadKind::kCode:
      case LoadKind::kScreen:
        if (e.file.type != trdos::kCodeType) return false;
        break;
      case LoadKind::kNumberArray:
      case LoadKind::kCharArray: {
        if (e.file.type != trdos::kDataType) return false;
        const uint8_t* trailer = DataOf(k) + e.file.length;
        if (e.file.length + trdos::kTrailerSize > SectorBytes(k) ||
            trailer[0] != trdos::kTrailerMark0 || trailer[1] != trdos::kTrailerMark1) {
          return false;
        }
        const uint8_t kind = trailer[3] & trdos::kArrayKindMask;
        if (kind != (load.kind == LoadKind::kNumberArray ? trdos::kNumberArrayName
                                                         : trdos::kCharacterArrayName)) {
          return false;
        }
        break;
      }
    }
    if (load.name.empty()) return true;
    for (std::size_t c = 0; c < trdos::kNameSize; ++c) {
      const uint8_t want = c < load.name.size() ? load.name[c] : ' ';
      if (original[c] != want) return false;
    }
    return true;
  }

  // Every load's file: the next one after the file the tape passed last.
  Stop MapLoads() {
    for (BasicFile& file : basic_) {
      const std::vector<TapeLoad>& loads = file.analysis.loads;
      file.load_files.assign(loads.size(), -1);
      for (std::size_t l : MappingOrder(loads)) {
        const TapeLoad& load = loads[l];
        const int after = load.previous < 0 ? file.entry : file.load_files[load.previous];
        int found = -1;
        for (int k = after + 1; k < static_cast<int>(entries_.size()) && found < 0; ++k) {
          if (Fits(load, k)) found = k;
        }
        const Stop here{Reason::kNone, Index(file), load.node, found};
        if (found < 0) return Refuse(here, Reason::kNoFile);
        const std::size_t significant =
            load.name.size() -
            static_cast<std::size_t>(std::count(load.name.begin(), load.name.end(), ' '));
        // A disk name of 8 characters may be a longer tape name cut short:
        // with two files of it, which one the tape meant cannot be told.
        if (load.name.size() >= trdos::kNameSize && significant > 0) {
          for (int k = found + 1; k < static_cast<int>(entries_.size()); ++k) {
            if (Fits(load, k))
              return Refuse(Stop{here.reason, here.file, here.node, k}, Reason::kAmbiguousName);
          }
        }
        const trdos::Descriptor& d = entries_[static_cast<std::size_t>(found)].file;
        if (trdos::QuotedName(d.name).empty()) return Refuse(here, Reason::kBadName);
        if ((load.kind == LoadKind::kCode && load.has_length && d.length > load.length) ||
            (load.kind == LoadKind::kScreen && d.length > kScreenLength)) {
          return Refuse(here, Reason::kLengthTooShort);
        }
        if (load.kind == LoadKind::kProgram) {
          const BasicFile* chained = BasicAt(found);
          if (chained == nullptr || chained->autostart >= trdos::kNoAutostart) {
            return Refuse(here, Reason::kNoAutostartChain);
          }
          // TR-DOS clears the screen that the tape leaves to the program it loads.
          if (chained->analysis.stops_uncleared) return Refuse(here, Reason::kScreenDiffers);
        }
        file.load_files[l] = found;
      }
    }
    return Stop{};
  }

  // The loads in an order in which each comes after the one the tape
  // passes before it.
  static std::vector<std::size_t> MappingOrder(const std::vector<TapeLoad>& loads) {
    std::vector<std::size_t> order;
    std::vector<bool> placed(loads.size(), false);
    while (order.size() < loads.size()) {
      const std::size_t before = order.size();
      for (std::size_t l = 0; l < loads.size(); ++l) {
        const int previous = loads[l].previous;
        if (!placed[l] && (previous < 0 || placed[static_cast<std::size_t>(previous)])) {
          placed[l] = true;
          order.push_back(l);
        }
      }
      if (order.size() == before) break;  // a cycle: the analysis refuses those
    }
    return order;
  }

  static Stop Refuse(Stop stop, Reason reason) {
    stop.reason = reason;
    return stop;
  }

  // The tape's run goes from the first program through the programs it
  // chains; a file after the last one any of them reads is left to
  // machine code, which reads the tape.
  Stop CheckLeftOver() {
    if (trdos_commands_) return Stop{};  // which files TR-DOS commands read is not followed
    std::vector<int> chain = {0};
    int last = first_;
    for (std::size_t c = 0; c < chain.size(); ++c) {
      const BasicFile& file = basic_[static_cast<std::size_t>(chain[c])];
      last = std::max(last, file.entry);
      for (std::size_t l = 0; l < file.load_files.size(); ++l) {
        const int read = file.load_files[l];
        last = std::max(last, read);
        if (file.analysis.loads[l].kind != LoadKind::kProgram) continue;
        for (std::size_t b = 0; b < basic_.size(); ++b) {
          if (basic_[b].entry == read &&
              std::find(chain.begin(), chain.end(), static_cast<int>(b)) == chain.end()) {
            chain.push_back(static_cast<int>(b));
          }
        }
      }
    }
    // A load passes a block without a header by, which machine code reads.
    for (int k = first_ + 1; k < last; ++k) {
      if (Live(k) && Headerless(k)) return Stop{Reason::kHeaderlessBlock, 0, -1, k};
    }
    for (int k = last + 1; k < static_cast<int>(entries_.size()); ++k) {
      if (Live(k) && k != own_boot_) return Stop{Reason::kTapeLeftOver, 0, -1, k};
    }
    return Stop{};
  }

  // Whether a constant jump lands in (low, high].
  static bool TargetIn(const Analysis& analysis, uint32_t low, uint32_t high) {
    for (uint16_t t : analysis.jump_targets) {
      if (t > low && t <= high) return true;
    }
    return false;
  }

  Stop RewritePrograms() {
    for (BasicFile& file : basic_) {
      const Stop stop = RewriteProgram(file);
      if (stop.reason != Reason::kNone) return stop;
      const basic::Program& program = file.rewritten ? file.new_program : file.program;
      file.new_total = static_cast<uint32_t>(basic::WriteProgram(program).size());
      if (!file.rewritten) file.new_autostart = file.autostart;
    }
    return Stop{};
  }

  // Where the first program's PRINT '"Program: name" goes: the tape printed
  // it before the program ran, and TR-DOS clears the screen when it loads a
  // program. On a free line of its own before the entry line, which becomes
  // the autostart line, where no line runs on into it and no jump, RESTORE
  // or LIST can name it (none with a computed line number); else in front
  // of the entry line's statements, where the program never comes back to
  // them; else nowhere.
  struct EntryPlan {
    enum Where { kNone, kThere, kOwnLine, kInLine } where = kNone;
    std::vector<uint8_t> text;  // kInLine: the PRINT and its ':'; kOwnLine: the PRINT
  };

  EntryPlan PlanEntryMessage(const BasicFile& file) const {
    EntryPlan plan;
    const Analysis& analysis = file.analysis;
    if (file.runs_from_trdos || file.entry != first_ || file.autostart >= trdos::kNoAutostart ||
        analysis.entry < 0) {
      return plan;
    }
    const uint8_t* name = catalogue_.entries[static_cast<std::size_t>(file.entry)].file.name;
    std::vector<uint8_t> message(kProgramMessage, kProgramMessage + sizeof kProgramMessage - 1);
    AppendTapeName(message, name);
    std::vector<uint8_t> print = TapeMessages({message});
    print.pop_back();  // its ':'
    const std::size_t line = static_cast<std::size_t>(analysis.nodes[analysis.entry].line);
    const std::vector<uint8_t>& text = file.program.lines[line].text;
    // Written by an earlier run, whatever the name it printed.
    std::vector<uint8_t> head = TapeMessages(
        {std::vector<uint8_t>(kProgramMessage, kProgramMessage + sizeof kProgramMessage - 1)});
    head.resize(head.size() - 2);  // the closing quote and ':'
    if (text.size() > head.size() && std::equal(head.begin(), head.end(), text.begin())) {
      plan.where = EntryPlan::kThere;
      return plan;
    }
    // The RUN line an earlier run put before a program saved without an
    // autostart line: RUN clears the screen, as it did after the tape.
    if (line == 0 && file.program.lines.size() > 1 &&
        RunLine(file.program.lines[1].number).text == text) {
      plan.where = EntryPlan::kThere;
      return plan;
    }
    const uint32_t number = file.program.lines[line].number;
    const uint32_t before = line > 0 ? file.program.lines[line - 1].number : 0;
    // The line before gives the statements after a load of its own the
    // numbers that follow it: the gap may be theirs.
    bool before_splits = false;
    for (const Node& node : analysis.nodes) {
      if (line > 0 && node.line == static_cast<int>(line) - 1 && node.load >= 0) {
        before_splits = true;
      }
    }
    if (number >= 2 && number - 1 > before && !before_splits && !analysis.entry_fallen_into &&
        !analysis.computed_target && !TargetIn(analysis, before, number - 1) &&
        !(line == 0 && (HasTarget(analysis, 0) || analysis.runs_from_start))) {
      plan.where = EntryPlan::kOwnLine;
      plan.text = print;
      return plan;
    }
    if (!analysis.entry_again) {
      plan.where = EntryPlan::kInLine;
      plan.text = print;
      plan.text.push_back(':');
    }
    return plan;
  }

  static bool HasTarget(const Analysis& analysis, uint16_t target) {
    return std::find(analysis.jump_targets.begin(), analysis.jump_targets.end(), target) !=
           analysis.jump_targets.end();
  }

  Stop RewriteProgram(BasicFile& file) {
    const Analysis& analysis = file.analysis;
    if (file.program.lines.empty()) return Stop{};  // nothing runs, from the tape or the disk
    if (file.runs_from_trdos) return Stop{};
    const bool fix_start = file.entry == first_ && file.autostart >= trdos::kNoAutostart;
    // TR-DOS starts no program at line 0: the line or the autostart moves to 1.
    const bool zero_start = file.autostart == 0;
    const EntryPlan entry_plan = PlanEntryMessage(file);
    const std::vector<uint8_t> entry_message =
        entry_plan.where == EntryPlan::kInLine ? entry_plan.text : std::vector<uint8_t>();
    const int entry_line = analysis.entry >= 0 ? analysis.nodes[analysis.entry].line : -1;
    if (analysis.loads.empty() && !fix_start && !zero_start && analysis.relocations.empty() &&
        (entry_plan.where == EntryPlan::kNone || entry_plan.where == EntryPlan::kThere)) {
      return Stop{};
    }
    std::vector<basic::Line> lines = file.program.lines;
    std::vector<bool> relocated(lines.size(), false);
    for (const Relocation& r : analysis.relocations) {
      Relocate(r, lines[static_cast<std::size_t>(r.line)].text);
      relocated[static_cast<std::size_t>(r.line)] = true;
    }
    basic::Program out;
    out.variables = file.program.variables;
    file.new_autostart = file.autostart;
    const Stop here{Reason::kNone, Index(file), -1};
    const bool renumber_first = zero_start && lines.front().number == 0;
    if (zero_start && !renumber_first) file.new_autostart = lines.front().number;
    if (renumber_first) {
      if (analysis.computed_jump) return Refuse(here, Reason::kComputedJump);
      file.new_autostart = 1;
    }
    if (fix_start) {
      // RUN as typed at the tape: from the first line, after a line of its own.
      const uint16_t first = lines.front().number;
      if (first < 2) return Refuse(here, Reason::kNoFirstLine);
      if (analysis.computed_target) return Refuse(here, Reason::kComputedJump);
      for (uint16_t t : analysis.jump_targets) {
        if (t < first) return Refuse(here, Reason::kTargetInGap);
      }
      out.lines.push_back(RunLine(first));
      file.new_autostart = static_cast<uint16_t>(first - 1);
      Change change;
      change.kind = Change::kStartLine;
      change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
      change.after.push_back(basic::ListLine(out.lines.back()));
      outcome_.changes.push_back(change);
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
      std::vector<int> nodes;
      for (std::size_t n = 0; n < analysis.nodes.size(); ++n) {
        if (analysis.nodes[n].line == static_cast<int>(l) && analysis.nodes[n].load >= 0) {
          nodes.push_back(static_cast<int>(n));
        }
      }
      if (entry_plan.where == EntryPlan::kOwnLine && static_cast<int>(l) == entry_line) {
        const uint16_t number = static_cast<uint16_t>(lines[l].number - 1);
        out.lines.push_back(MakeLine(number, entry_plan.text));
        file.new_autostart = number;
        Change change;
        change.kind = Change::kEntryLine;
        change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
        change.after.push_back(basic::ListLine(out.lines.back()));
        outcome_.changes.push_back(change);
      }
      const bool message_here = !entry_message.empty() && static_cast<int>(l) == entry_line;
      const bool renumber = renumber_first && l == 0;
      if (nodes.empty() && !message_here && !renumber && !relocated[l]) {
        out.lines.push_back(lines[l]);
        continue;
      }
      const std::size_t before = out.lines.size();
      const uint16_t number = renumber ? 1 : lines[l].number;
      const Stop stop = SplitAtLoads(file, l, lines[l], number, nodes, out);
      if (stop.reason != Reason::kNone) return stop;
      if (message_here) {
        std::vector<uint8_t>& text = out.lines[before].text;
        text.insert(text.begin(), entry_message.begin(), entry_message.end());
      }
      Change change;
      change.kind = Change::kLine;
      change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
      change.before.push_back(basic::ListLine(file.program.lines[l]));
      for (std::size_t k = before; k < out.lines.size(); ++k) {
        change.after.push_back(basic::ListLine(out.lines[k]));
      }
      outcome_.changes.push_back(change);
    }
    file.new_program = out;
    file.rewritten = true;
    changed_ = true;
    return Stop{};
  }

  // The channel address of a PEEK or POKE, 112 bytes higher, in place: both
  // addresses have five digits. Digits written otherwise (leading zeros, an
  // exponent, none at all before the hidden form) stay as they are and the
  // hidden form alone changes: the interpreter reads that one, and the line
  // keeps its length.
  static void Relocate(const Relocation& r, std::vector<uint8_t>& text) {
    const uint16_t moved = static_cast<uint16_t>(r.value + trdos::kTrdosShift);
    std::vector<uint8_t> bytes;
    AppendNumber(bytes, moved, !r.in_string);
    if (bytes.size() != r.end - r.begin) {
      bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(basic::kNumberFormSize));
    }
    std::copy(bytes.begin(), bytes.end(),
              text.begin() + static_cast<std::ptrdiff_t>(r.end - bytes.size()));
  }

  // Line l with its loads rewritten, numbered `number`: each TR-DOS load
  // ends a line, and what followed it goes on the next free line numbers.
  Stop SplitAtLoads(const BasicFile& file, std::size_t l, const basic::Line& line, uint16_t number,
                    const std::vector<int>& nodes, basic::Program& out) {
    const Analysis& analysis = file.analysis;
    const std::vector<uint8_t>& text = line.text;
    const std::size_t last = text.size() - 1;
    std::vector<std::vector<uint8_t>> pieces;
    std::size_t from = 0;
    for (int n : nodes) {
      const Node& node = analysis.nodes[static_cast<std::size_t>(n)];
      const TapeLoad& load = analysis.loads[static_cast<std::size_t>(node.load)];
      const int read = file.load_files[static_cast<std::size_t>(node.load)];
      const trdos::Descriptor& d = entries_[static_cast<std::size_t>(read)].file;
      std::vector<uint8_t> piece(text.begin() + static_cast<std::ptrdiff_t>(from),
                                 text.begin() + static_cast<std::ptrdiff_t>(node.span.begin));
      const int passed =
          load.previous < 0 ? file.entry : file.load_files[static_cast<std::size_t>(load.previous)];
      const std::vector<uint8_t> load_text = TrdosLoad(TapeMessages(MessagesBetween(passed, read)),
                                                       trdos::QuotedName(d.name), load, d.start);
      piece.insert(piece.end(), load_text.begin(), load_text.end());
      pieces.push_back(piece);
      from = node.span.end < last ? node.span.end + 1 : last;
      if (node.span.conditional && HasSignificantBytes(text, from, last)) {
        return Stop{Reason::kSplitConditional, Index(file), n};
      }
    }
    if (nodes.empty() || HasSignificantBytes(text, from, last)) {
      pieces.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(from),
                          text.begin() + static_cast<std::ptrdiff_t>(last));
    }
    const uint32_t added = static_cast<uint32_t>(pieces.size() - 1);
    const uint32_t limit = l + 1 < file.program.lines.size() ? file.program.lines[l + 1].number - 1u
                                                             : kLastLineNumber;
    const Stop here{Reason::kNone, Index(file), nodes.empty() ? -1 : nodes.back()};
    if (number + added > limit) return Refuse(here, Reason::kNoFreeLine);
    if (number + added > line.number && TargetIn(analysis, line.number, number + added)) {
      return Refuse(here, Reason::kTargetInGap);
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      out.lines.push_back(MakeLine(static_cast<uint16_t>(number + p), pieces[p]));
    }
    return Stop{};
  }

  // What moves when the program starts 112 bytes higher and grows: the
  // addresses it names must stay clear of it, and it must fit below CLEAR.
  Stop CheckMemory() {
    uint32_t high = 0;
    for (const BasicFile& file : basic_) {
      if (file.runs_from_trdos) continue;  // where TR-DOS has it already
      high = std::max<uint32_t>(high, trdos::kDiskProgramStart + file.new_total +
                                          trdos::kRoomAboveProgram + VariableRoom(file));
    }
    for (const BasicFile& file : basic_) {
      if (file.runs_from_trdos) continue;
      const Analysis& a = file.analysis;
      const int index = Index(file);
      for (const Noted<uint16_t>& clear : a.clear_values) {
        if (clear.value < high) return Stop{Reason::kNoRoomBelowClear, index, clear.node};
      }
      for (const Noted<uint16_t>& address : a.addresses) {
        if (address.value >= kFirstPointer && address.value < kPointersEnd) {
          return Stop{Reason::kSystemPointer, index, address.node};
        }
        if (address.value >= trdos::kChannelArea && address.value < high) {
          return Stop{Reason::kAddressInProgram, index, address.node};
        }
      }
      for (const Noted<double>& number : a.numbers) {
        if (number.value >= kFirstPointer && number.value < kPointersEnd) {
          return Stop{Reason::kSystemPointer, index, number.node};
        }
        if (a.computed_address && number.value >= trdos::kChannelArea && number.value < high) {
          return Stop{Reason::kAddressInProgram, index, number.node};
        }
      }
      for (std::size_t l = 0; l < a.loads.size(); ++l) {
        const TapeLoad& load = a.loads[l];
        if (load.kind != LoadKind::kCode && load.kind != LoadKind::kScreen) continue;
        const trdos::Descriptor& d = entries_[static_cast<std::size_t>(file.load_files[l])].file;
        const uint32_t start = load.kind == LoadKind::kScreen ? kScreenStart
                               : load.has_address             ? load.address
                                                              : d.start;
        const uint32_t end = start + d.length;
        if (start < kScreenStart || end > 65536u || (end > kPrinterBuffer && start < high)) {
          return Stop{Reason::kLoadIntoSystem, index, load.node};
        }
      }
    }
    return Stop{};
  }

  // The room a program's variables may take: those it makes, and the
  // arrays it loads (the name byte and the length before the file's bytes),
  // each name counted at its largest.
  uint32_t VariableRoom(const BasicFile& file) const {
    const Analysis& a = file.analysis;
    std::vector<trdboot::VariableRoom> rooms = a.variables;
    for (std::size_t l = 0; l < a.loads.size(); ++l) {
      const TapeLoad& load = a.loads[l];
      if (load.kind != LoadKind::kNumberArray && load.kind != LoadKind::kCharArray) continue;
      const uint32_t bytes = entries_[static_cast<std::size_t>(file.load_files[l])].file.length +
                             kArrayHeadSize;
      auto known =
          std::find_if(rooms.begin(), rooms.end(),
                       [&load](const trdboot::VariableRoom& r) { return r.name == load.array; });
      if (known == rooms.end()) {
        rooms.push_back({load.array, bytes});
      } else {
        known->bytes = std::max(known->bytes, bytes);
      }
    }
    uint32_t room = 0;
    for (const trdboot::VariableRoom& r : rooms) room += r.bytes;
    return room;
  }

  // A file of the new image: its descriptor, and the bytes its sectors
  // begin with (a file left as it was: its sectors whole).
  struct Piece {
    trdos::Descriptor file;
    std::vector<uint8_t> bytes;
    trdos::Trailer trailer;
  };

  // What the tape prints for each header after entry `after` up to entry
  // `read`: the file's kind and its tape name.
  std::vector<std::vector<uint8_t>> MessagesBetween(int after, int read) const {
    std::vector<std::vector<uint8_t>> lines;
    for (int k = after + 1; k <= read; ++k) {
      if (!Live(k) || k == own_boot_ || Headerless(k)) continue;
      const trdos::Descriptor& d = catalogue_.entries[static_cast<std::size_t>(k)].file;
      const uint8_t* kind = nullptr;
      std::size_t size = 0;
      if (d.type == trdos::kBasicType) {
        kind = kProgramMessage;
        size = sizeof kProgramMessage - 1;
      } else if (d.type == trdos::kCodeType) {
        kind = kBytesMessage;
        size = sizeof kBytesMessage - 1;
      } else if (d.type == trdos::kDataType) {
        const bool chars = d.length + trdos::kTrailerSize <= SectorBytes(k) &&
                           (DataOf(k)[d.length + 3] & trdos::kArrayKindMask) ==
                               trdos::kCharacterArrayName;
        kind = chars ? kCharArrayMessage : kNumberArrayMessage;
        size = chars ? sizeof kCharArrayMessage - 1 : sizeof kNumberArrayMessage - 1;
      } else {
        continue;
      }
      std::vector<uint8_t> line(kind, kind + size);
      AppendTapeName(line, d.name);
      lines.push_back(line);
    }
    return lines;
  }

  // The new image: every file in catalogue order, one after the other from
  // track 1, rewritten programs and the boot file in their new lengths.
  Stop Build() {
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
        piece.bytes.assign(DataOf(entry), DataOf(entry) + SectorBytes(entry));
      }
      pieces.push_back(std::move(piece));
    }
    trdos::Layout layout = trdos::EmptyLayout(catalogue_.geometry);
    for (const Piece& piece : pieces) {
      if (trdos::Place(&layout, piece.file, piece.file.sectors) != trdos::PlaceFault::kNone) {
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
    WriteImage(layout, pieces);
    return Stop{};
  }

  // A BASIC file's sectors: program and variables, the trailer, zeros.
  static bool BasicPiece(std::size_t lines_length, const std::vector<uint8_t>& all,
                         uint16_t autostart, Piece* piece) {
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

  // The boot file that runs the disk's first program, and its program.
  Piece BootPiece(basic::Program* program) const {
    *program = BootProgram(trdos::QuotedName(entries_[static_cast<std::size_t>(first_)].file.name));
    Piece boot;
    std::memcpy(boot.file.name, kBootName, trdos::kNameSize);
    boot.file.type = trdos::kBasicType;
    const std::vector<uint8_t> all = basic::WriteProgram(*program);
    BasicPiece(all.size(), all, kBootLine, &boot);
    return boot;
  }

  Change NoRoomForBoot() const {
    Change change;
    change.kind = Change::kNoRoomForBoot;
    change.file = ListName(entries_[static_cast<std::size_t>(first_)].file.name);
    return change;
  }

  // The image of `layout`: track 0 as it was but for the catalogue and the
  // counts of the disk information, the pieces, and zeros after them to the
  // image's old end.
  void WriteImage(const trdos::Layout& layout, const std::vector<Piece>& pieces) {
    trdos::MemorySink sink;
    sink.bytes().reserve(size_);
    trdos::ImageWriter writer(layout, sink);
    writer.WriteSystemTrack(image_, catalogue_.info);
    for (const Piece& piece : pieces) {
      writer.WriteFile(piece.bytes.data(), piece.bytes.size(), piece.trailer);
    }
    writer.WriteFreeSectors(static_cast<int32_t>(size_ / zx::kSectorSize));
    outcome_.image = std::move(sink.bytes());
  }

  Outcome Refused(const Stop& stop) {
    outcome_.status = Outcome::kRefused;
    outcome_.reason = stop.reason;
    if (stop.file >= 0 && stop.file < static_cast<int>(basic_.size())) {
      const BasicFile& file = basic_[static_cast<std::size_t>(stop.file)];
      outcome_.entry = file.entry;
      outcome_.file = ListName(catalogue_.entries[static_cast<std::size_t>(file.entry)].file.name);
      if (stop.node >= 0 && stop.node < static_cast<int>(file.analysis.nodes.size())) {
        const Node& node = file.analysis.nodes[static_cast<std::size_t>(stop.node)];
        const basic::Line& line = file.program.lines[static_cast<std::size_t>(node.line)];
        outcome_.has_line = true;
        outcome_.line_number = line.number;
        outcome_.statement = node.statement + 1;
        basic::Line part;
        part.number = line.number;
        part.text.assign(line.text.begin() + static_cast<std::ptrdiff_t>(node.span.begin),
                         line.text.begin() + static_cast<std::ptrdiff_t>(node.span.end));
        part.text.push_back(basic::kEndOfLine);
        outcome_.statement_text = StatementText(part);
      }
    }
    if (stop.other_entry >= 0 && stop.other_entry < static_cast<int>(entries_.size())) {
      outcome_.other_file =
          ListName(catalogue_.entries[static_cast<std::size_t>(stop.other_entry)].file.name);
    }
    outcome_.changes.clear();
    outcome_.image.clear();
    return outcome_;
  }

  // A statement as listed, without the line number in front.
  static std::string StatementText(const basic::Line& part) {
    std::string text = basic::ListLine(part);
    std::size_t k = 0;
    while (k < text.size() && text[k] == ' ') ++k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    if (k < text.size() && text[k] == ' ') ++k;
    text.erase(0, k);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  const uint8_t* image_;
  std::size_t size_;
  Outcome outcome_;
  trdos::Catalogue catalogue_;
  std::vector<trdos::CatalogueEntry> entries_;  // names as they will be
  std::vector<BasicFile> basic_;
  int first_ = -1;
  int own_boot_ = -1;
  bool boot_ok_ = false;
  bool boot_wanted_ = true;
  bool trdos_commands_ = false;  // a program loads with TR-DOS commands
  bool changed_ = false;
};

}  // namespace

std::string ListName(const uint8_t* name) {
  std::size_t n = trdos::kNameSize;
  while (n > 0 && IsWhite(name[n - 1])) --n;
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    const uint8_t byte = name[k];
    if (byte >= ' ' && byte < 0x7F) {
      text.push_back(static_cast<char>(byte));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
      text += hex;
    }
  }
  return text;
}

Outcome MakeDiskRun(const uint8_t* image, std::size_t size) { return DiskWork(image, size).Run(); }

}  // namespace trdboot
