// Making a disk run from TR-DOS: every BASIC file's tape loads turned into
// TR-DOS loads of the files the tape would have given them, names that
// TR-DOS cannot tell apart made distinct, and a boot file that runs the
// disk's first program. A pure function from the image's bytes to the new
// image and the account of what changed, or why nothing may change.
#ifndef ZX_TRDBOOT_REWRITE_H
#define ZX_TRDBOOT_REWRITE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/program.h"
#include "trdboot/analysis.h"
#include "trdos/boot.h"
#include "trdos/catalogue.h"

namespace trdboot {

constexpr uint16_t kPrinterBuffer = 23296;  // the 128's own memory on a 128K machine
constexpr uint16_t kFirstPointer = 23627;   // VARS, the first system variable into BASIC
constexpr uint16_t kPointersEnd = 23655;    // after STKEND
constexpr uint16_t kScreenStart = 16384;
constexpr uint16_t kScreenLength = 6912;
using trdos::kBootLine;
using trdos::kBootName;

// One thing changed on the disk, for the report.
struct Change {
  enum Kind {
    kLine,       // a program line rewritten: before, then the lines after
    kStartLine,  // a program saved without an autostart line given one: line, variables_cleared
    kEntryLine,  // a line added before the first program's autostart line: the tape's message
    kRename,     // a file renamed: from, to
    kBoot,       // the boot file added: its line
    kNoRoomForBoot,
  };
  Kind kind = kLine;
  std::string file;                // the BASIC file or the renamed file, as listed
  std::string from;                // kRename: the old name
  uint16_t line = 0;               // kStartLine: the autostart line
  bool variables_cleared = false;  // kStartLine: its saved variables left out
  std::vector<std::string> before;
  std::vector<std::string> after;
};

struct Outcome {
  enum Status { kChanged, kAlreadyRuns, kRefused, kDamaged, kNoProgram };
  Status status = kAlreadyRuns;
  std::vector<uint8_t> image;   // kChanged: the new image
  std::vector<Change> changes;  // kAlreadyRuns: a kNoRoomForBoot, when the boot is missing

  // kRefused and kDamaged: what and where.
  Reason reason = Reason::kNone;
  trdos::CatalogueFault catalogue_fault = trdos::CatalogueFault::kNone;
  basic::ReadFault program_fault = basic::ReadFault::kNone;
  bool sectors_short = false;  // kDamaged: a BASIC file longer than its sectors
  std::string file;            // the BASIC file (or the file) it names, as listed
  int entry = -1;              // its catalogue entry, 0 the first
  bool has_line = false;
  uint16_t line_number = 0;
  int statement = 0;           // 1 the first of its line
  std::string statement_text;  // as listed
  std::string other_file;      // kTapeLeftOver, kNoFile and kAmbiguousName: the other file
};

// The files of other disks that this disk's files are to stand beside (a
// disk of many tapes): a file that TR-DOS cannot tell from one of them, or
// any BASIC file named boot (that name is the other disks' too), gets a name
// of its own first characters and `mark` at the end (then a letter A-Z after
// the mark where that is taken too). With no mark there are no others, and
// the disk's own boot is kept.
struct Beside {
  std::vector<trdos::Descriptor> files;
  uint8_t mark = 0;
};

// Makes the disk in `image` run.
Outcome MakeDiskRun(const uint8_t* image, std::size_t size);
Outcome MakeDiskRun(const uint8_t* image, std::size_t size, const Beside& beside);

// The listing text of a file name: its 8 bytes, trailing blanks left out.
std::string ListName(const uint8_t* name);

}  // namespace trdboot

#endif
