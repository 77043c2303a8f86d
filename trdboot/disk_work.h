// The work of making one disk run, shared by the files that each do one
// part of it: reading the disk's BASIC files (disk_files), the disk's names
// (disk_names), each load's file and the files no load reads (load_files),
// what the tape printed (tape_messages), the rewritten lines
// (line_rewrite), the memory check (memory_check) and the new image
// (image_build); rewrite.cpp runs the parts in order. Inside trdboot only.
#ifndef ZX_TRDBOOT_DISK_WORK_H
#define ZX_TRDBOOT_DISK_WORK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/keywords.h"
#include "basic/program.h"
#include "trdboot/analysis.h"
#include "trdboot/rewrite.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"
#include "trdos/layout.h"

namespace trdboot {

namespace tk = basic::token;

inline constexpr uint8_t kQuote = '"';
inline constexpr uint16_t kLastLineNumber = 9999;
inline constexpr std::size_t kMaxFileLength = 65535;
inline constexpr uint16_t kScrollCount = 23692;  // SCR CT
inline constexpr uint16_t kTapeScrollCount = 3;  // what the tape sets before each header's line
inline constexpr uint8_t kProgramMessage[] = "Program: ";
inline constexpr uint8_t kBytesMessage[] = "Bytes: ";
inline constexpr uint8_t kNumberArrayMessage[] = "Number array: ";
inline constexpr uint8_t kCharArrayMessage[] = "Character array: ";
inline constexpr std::size_t kTapeNameSize = 10;  // a tape header's name field
inline constexpr uint32_t kArrayHeadSize = 3;     // an array variable's name byte and length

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

// A refusal, as a part of the work returns it: the reason and where.
struct Stop {
  Reason reason = Reason::kNone;
  int file = -1;  // index in the BASIC files
  int node = -1;
  int other_entry = -1;
  int entry = -1;  // the file, by its catalogue entry, where it is no BASIC file read yet
};

inline bool IsWhite(uint8_t byte) { return byte == ' '; }

void AppendNumber(std::vector<uint8_t>& out, uint16_t value, bool hidden);

// POKE 23692,3: PRINT '"Program: other"'"Bytes: name": what the tape does
// for the headers it passes on its way to the file a load reads: the scroll
// count set to 3, each header's kind and name printed on a new line. So the
// program finds the screen as the tape left it. Ends in ':'; none for none.
std::vector<uint8_t> TapeMessages(const std::vector<std::vector<uint8_t>>& lines);

// A header's name as the ROM prints it after the kind, all 10 characters:
// the disk keeps the first 8, and a tape name of 8 or fewer has blanks for
// the rest. On a loading screen the blanks show.
void AppendTapeName(std::vector<uint8_t>& line, const uint8_t* name);

// [PRINT ...:] RANDOMIZE USR 15619: REM : LOAD "name" and what follows it;
// after the REM numbers are plain digits, as TR-DOS reads them.
std::vector<uint8_t> TrdosLoad(const std::vector<uint8_t>& messages,
                               const std::vector<uint8_t>& name, const TapeLoad& load,
                               uint16_t file_start);

basic::Line MakeLine(uint16_t number, std::vector<uint8_t> text);

// The line an earlier run put before a program saved without an autostart
// line, `first` its first line: RUN first.
basic::Line RunLine(uint16_t first);

// The boot program (trdos::BootProgram) loads the first program by name, or
// runs it: RUN "name" starts a program at line 0, LOAD "name" does not.
using trdos::BootProgram;

bool HasSignificantBytes(const std::vector<uint8_t>& text, std::size_t from, std::size_t to);

class DiskWork {
 public:
  DiskWork(const uint8_t* image, std::size_t size, const Beside& beside)
      : image_(image), size_(size), beside_(beside) {}

  Outcome Run();

 private:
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

  // A file of the new image: its descriptor, and the bytes its sectors
  // begin with (a file left as it was: its sectors whole).
  struct Piece {
    trdos::Descriptor file;
    std::vector<uint8_t> bytes;
    trdos::Trailer trailer;
  };

  // disk_files.cpp
  // Whether a program loads with TR-DOS commands and never from the tape.
  static bool RunsFromTrdos(const Analysis& analysis);
  int Index(const BasicFile& file) const;
  bool Live(int entry) const;
  const uint8_t* DataOf(int entry) const;
  std::size_t SectorBytes(int entry) const;
  Stop ReadBasicFiles();
  Stop AnalysePrograms();
  const BasicFile* BasicAt(int entry) const;
  // Whether entry k holds a tape block that came without a header: the
  // name made up for it ("code01", "screen01") and no load address of its
  // own (a screen's 16384 and 6912 bytes). A load passes such a block by.
  bool Headerless(int k) const;

  // disk_names.cpp
  // The disk names: later files that TR-DOS cannot tell from an earlier
  // one get a digit at the end; a BASIC file named boot that is not the
  // disk's first program, nor the boot this program wrote, is renamed too.
  Stop PlanNames();
  // Whether no other live file has entry k's name and type, and a BASIC
  // file's name is not boot's.
  bool Unique(std::size_t k) const;
  // Whether a file of `d`'s name and type would clash with a live file
  // other than entry k, or with the boot.
  bool Taken(const trdos::Descriptor& d, std::size_t k) const;
  // A name no other live file of the same type has: the name's first
  // characters and a number 1 to 999 at its end.
  bool NewName(std::size_t k);
  // Whether `d` is one of the files beside the disk, or a BASIC file named
  // boot beside them.
  bool TakenBeside(const trdos::Descriptor& d) const;
  // A name for entry k that is taken neither here nor beside: its first
  // characters and the mark, or the mark and a letter A-Z.
  bool MarkedName(std::size_t k);
  // Whether entry k holds `boot`'s bytes.
  bool Holds(int k, const std::vector<uint8_t>& boot) const;

  // load_files.cpp
  // Whether entry k is what a load asks for: the type, and the name as
  // TR-DOS compares it, the first 8 characters padded with blanks.
  bool Fits(const TapeLoad& load, int k) const;
  // Every load's file: the next one after the file the tape passed last.
  Stop MapLoads();
  // The loads in an order in which each comes after the one the tape
  // passes before it.
  static std::vector<std::size_t> MappingOrder(const std::vector<TapeLoad>& loads);
  static Stop Refuse(Stop stop, Reason reason);
  // The tape's run goes from the first program through the programs it
  // chains; a file after the last one any of them reads is left to
  // machine code, which reads the tape.
  Stop CheckLeftOver();

  // tape_messages.cpp
  EntryPlan PlanEntryMessage(const BasicFile& file) const;
  Stop CheckEntryScreen();
  // What the tape prints for each header after entry `after` up to entry
  // `read`: the file's kind and its tape name.
  std::vector<std::vector<uint8_t>> MessagesBetween(int after, int read) const;

  // line_rewrite.cpp
  // Whether a constant jump lands in (low, high].
  static bool TargetIn(const Analysis& analysis, uint32_t low, uint32_t high);
  Stop RewritePrograms();
  static bool HasTarget(const Analysis& analysis, uint16_t target);
  Stop RewriteProgram(BasicFile& file);
  // The channel address of a PEEK or POKE, 112 bytes higher, in place: both
  // addresses have five digits. Digits written otherwise (leading zeros, an
  // exponent, none at all before the hidden form) stay as they are and the
  // hidden form alone changes: the interpreter reads that one, and the line
  // keeps its length.
  static void Relocate(const Relocation& r, std::vector<uint8_t>& text);
  // Line l with its loads rewritten, numbered `number`: each TR-DOS load
  // ends a line, and what followed it goes on the next free line numbers.
  Stop SplitAtLoads(const BasicFile& file, std::size_t l, const basic::Line& line, uint16_t number,
                    const std::vector<int>& nodes, basic::Program& out);
  // The TR-DOS commands of loads `nodes`, in order.
  std::vector<std::vector<uint8_t>> AllLoads(const BasicFile& file,
                                             const std::vector<int>& nodes) const;
  // Line `line` with each load a GO SUB to its TR-DOS command, on a line of
  // its own after the program's last line and a RETURN after it; `refusal`
  // where the added lines would not be safe.
  Stop CallLoads(const BasicFile& file, const basic::Line& line, uint16_t number,
                 const std::vector<int>& nodes, const std::vector<std::vector<uint8_t>>& commands,
                 const Stop& refusal, basic::Program& out);

  // memory_check.cpp
  // What moves when the program starts 112 bytes higher and grows: the
  // addresses it names must stay clear of it, and it must fit below CLEAR.
  Stop CheckMemory();
  // The room a program's variables may take: those it makes, and the
  // arrays it loads (the name byte and the length before the file's bytes),
  // each name counted at its largest.
  uint32_t VariableRoom(const BasicFile& file) const;

  // image_build.cpp
  // Whether anything is left to do: a name, a tape load, a start line or
  // the boot file where there is room for it.
  bool NeedsChange() const;
  // The new image: every file in catalogue order, one after the other from
  // track 1, rewritten programs and the boot file in their new lengths.
  Stop Build();
  // A BASIC file's sectors: program and variables, the trailer, zeros.
  static bool BasicPiece(std::size_t lines_length, const std::vector<uint8_t>& all,
                         uint16_t autostart, Piece* piece);
  // The boot file that runs the disk's first program, and its program.
  Piece BootPiece(basic::Program* program) const;
  Change NoRoomForBoot() const;
  // The image of `layout`: track 0 as it was but for the catalogue and the
  // counts of the disk information, the pieces, and zeros after them to the
  // image's old end.
  void WriteImage(const trdos::Layout& layout, const std::vector<Piece>& pieces);

  // rewrite.cpp
  Outcome Refused(const Stop& stop);
  // A statement as listed, without the line number in front.
  static std::string StatementText(const basic::Line& part);

  const uint8_t* image_;
  std::size_t size_;
  const Beside& beside_;
  Outcome outcome_;
  trdos::Catalogue catalogue_;
  std::vector<trdos::CatalogueEntry> entries_;  // names as they will be
  std::vector<BasicFile> basic_;
  int first_ = -1;
  int own_boot_ = -1;
  bool boot_ok_ = false;
  bool boot_wanted_ = true;
  // The boot starts the first program with RUN: it was saved without an
  // autostart line, or with LINE 0, or it gets a line 0 for the tape's
  // message.
  bool boot_runs_ = false;
  // Where the first program's message goes, planned once the names are.
  EntryPlan entry_plan_;
  // The boot on the disk, written by an earlier run, is one that RUNs.
  bool found_boot_runs_ = false;
  bool trdos_commands_ = false;  // a program loads with TR-DOS commands
  bool changed_ = false;
  // The TR-DOS commands that the program being rewritten calls with GO SUB.
  std::vector<std::vector<uint8_t>> subroutines_;
  // Those placed in a gap between two lines, each with its RETURN.
  std::vector<basic::Line> gap_lines_;
};

}  // namespace trdboot

#endif
