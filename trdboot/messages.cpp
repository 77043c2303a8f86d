#include "trdboot/messages.h"

#include <vector>

#include "common/format.h"

namespace trdboot {

using zx::Format;

namespace {

// Writes a line of BASIC per row, indented by two spaces, with `mark` telling the old text from
// the new; an empty list adds nothing.
void AppendLines(std::string& out, const char* mark, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out += std::string("  ") + mark + line + "\n";
}

// Where a refusal lies: the BASIC file, its line and statement.
std::string WhereText(const Outcome& o) {
  std::string where;
  // A file whose name is all blanks lists as an empty string; a known entry still makes it show,
  // as a pair of quotes.
  if (!o.file.empty() || o.entry >= 0) where += Format("\"%s\"", o.file.c_str());
  if (o.has_line) where += Format(" line %u", static_cast<unsigned>(o.line_number));
  if (o.statement > 0) where += Format(" statement %d", o.statement);
  if (!o.statement_text.empty()) where += Format(" (%s)", o.statement_text.c_str());
  return where;
}

// Shared by two outcomes, a disk that already runs and one just changed; in both it goes to
// standard error, as the user has to act on it.
std::string NoRoomText(const char* image_name, const Change& change) {
  return Format("trdboot: %s: no room for a boot file; start the disk with RUN \"%s\"\n",
                image_name, change.file.c_str());
}

}  // namespace

const char* ReasonText(Reason reason) {
  switch (reason) {
    case Reason::kNone:
      return "";
    case Reason::kUnreadableLine:
      return "the line is not tokenised BASIC as the ROM keeps it";
    case Reason::kNotTapeLoad:
      return "a LOAD of a form trdboot does not know";
    case Reason::kComputedName:
      return "the file name is computed";
    case Reason::kComputedAddress:
      return "the CODE address or length is computed";
    case Reason::kMergeOrVerify:
      return "MERGE and VERIFY read the tape";
    case Reason::kLoadInLoop:
      return "the load can run again (a loop or a jump back), and the tape would give it the next "
             "file each time";
    case Reason::kLoadOrder:
      return "which file the tape gives this load depends on the way the program goes";
    case Reason::kComputedJump:
      return "a GO TO, GO SUB, RUN or CONTINUE whose target is computed";
    case Reason::kNoFile:
      return "no file after the one read before it is of the type and name it loads";
    case Reason::kAmbiguousName:
      return "the name has 8 characters or more and more than one disk file fits its first 8";
    case Reason::kBadName:
      return "a disk file's name cannot stand between quotes in a BASIC line";
    case Reason::kLengthTooShort:
      return "the file is longer than the load allows";
    case Reason::kNoAutostartChain:
      return "the program it loads has no autostart line";
    case Reason::kSplitConditional:
      return "statements after the load depend on an IF, and a TR-DOS command must end its line";
    case Reason::kNoFreeLine:
      return "no free line numbers after the line for the statements after the load";
    case Reason::kTargetInGap:
      return "a jump goes to a line number that the added lines would take";
    case Reason::kLoadIntoSystem:
      return "it loads into the printer buffer, the system variables or the BASIC area";
    case Reason::kAddressInProgram:
      return "it uses addresses inside its BASIC area, which starts 112 bytes higher on TR-DOS";
    case Reason::kSystemPointer:
      return "it reads or writes the system variables that point into the BASIC area";
    case Reason::kNoRoomBelowClear:
      return "the program no longer fits below its CLEAR on TR-DOS";
    case Reason::kNoRoomToLoad:
      return "the program no longer fits in memory on TR-DOS";
    case Reason::kTapeLeftOver:
      return "comes after the last file that a LOAD reads: machine code reads the tape";
    case Reason::kHeaderlessBlock:
      return "is a block without a header, which no LOAD reads: machine code reads the tape";
    case Reason::kRepeatedNumber:
      return "an earlier line has this line's number, and NEXT or RETURN would come back to that "
             "one";
    case Reason::kListsItself:
      return "it lists itself, and its listing would show the lines that trdboot changes";
    case Reason::kNoTrailer:
      return "the BASIC file has no autostart trailer";
    case Reason::kProgramTooLong:
      return "the rewritten programs do not fit on the disk";
    case Reason::kScreenDiffers:
      return "TR-DOS clears the screen that the tape leaves to this program, and it can stop at "
             "a key wait before it clears the screen itself";
    case Reason::kCommandsBeside:
      return "must take another name beside the other files, and the disk's own TR-DOS commands "
             "may name it";
  }
  return "";
}

// These clauses follow "damaged image: ". The one for kImageSize is also used by FormatTooLong, so
// a change to it shows in both messages.
const char* CatalogueFaultText(trdos::CatalogueFault fault) {
  switch (fault) {
    case trdos::CatalogueFault::kNone:
      return "";
    case trdos::CatalogueFault::kImageSize:
      return "its length is not that of a TR-DOS disk";
    case trdos::CatalogueFault::kNotTrdos:
      return "its disk information sector is not TR-DOS's";
    case trdos::CatalogueFault::kDiskType:
      return "its disk type is unknown";
    case trdos::CatalogueFault::kFileCount:
      return "the file count disagrees with the catalogue";
    case trdos::CatalogueFault::kDeletedCount:
      return "the count of deleted files disagrees with the catalogue";
    case trdos::CatalogueFault::kFilePastDisk:
      return "a file runs past the end of the disk";
    case trdos::CatalogueFault::kFileInSystemTrack:
      return "a file starts on track 0";
    case trdos::CatalogueFault::kFirstFree:
      return "the first free sector lies inside a file or past the disk";
    case trdos::CatalogueFault::kFreeCount:
      return "the free sector count disagrees with the first free sector";
  }
  return "";
}

// Used after the file name, the line number if known, and a colon, so the text need not name the
// program.
const char* ProgramFaultText(basic::ReadFault fault) {
  switch (fault) {
    case basic::ReadFault::kNone:
      return "";
    case basic::ReadFault::kCutHead:
      return "a line is cut off by the end of the program";
    case basic::ReadFault::kRunsPast:
      return "a line runs past the end of the program";
    case basic::ReadFault::kNoEndOfLine:
      return "a line does not end where its length says";
    case basic::ReadFault::kEmptyLine:
      return "a line has no text";
    case basic::ReadFault::kProgramLength:
      return "the program is longer than the file";
  }
  return "";
}

std::string RefusalText(const Outcome& o) {
  switch (o.status) {
    case Outcome::kDamaged: {
      std::string what;
      if (o.catalogue_fault != trdos::CatalogueFault::kNone) {
        what = CatalogueFaultText(o.catalogue_fault);
        if (o.entry >= 0) what += Format(" (entry %d, \"%s\")", o.entry + 1, o.file.c_str());
      } else if (o.sectors_short) {
        what = Format("BASIC file \"%s\" is longer than its sectors", o.file.c_str());
      } else {
        what = Format("BASIC file \"%s\"", o.file.c_str());
        if (o.has_line) what += Format(" line %u", static_cast<unsigned>(o.line_number));
        what += Format(": %s", ProgramFaultText(o.program_fault));
      }
      return "damaged image: " + what;
    }
    case Outcome::kNoProgram:
      return "no BASIC program on the disk";
    case Outcome::kRefused: {
      std::string why;
      if (o.reason == Reason::kTapeLeftOver || o.reason == Reason::kHeaderlessBlock) {
        why = Format("file \"%s\" %s", o.other_file.c_str(), ReasonText(o.reason));
      } else {
        why = ReasonText(o.reason);
        if (!o.other_file.empty() && o.reason == Reason::kAmbiguousName) {
          why += Format(" (\"%s\")", o.other_file.c_str());
        }
      }
      const std::string where = WhereText(o);
      return where + (where.empty() ? "" : ": ") + why;
    }
    case Outcome::kAlreadyRuns:
    case Outcome::kChanged:
      break;
  }
  return "";
}

Report FormatOutcome(const char* image_name, const Outcome& o) {
  Report report;
  switch (o.status) {
    case Outcome::kDamaged:
    case Outcome::kNoProgram:
      report.err = Format("trdboot: %s: %s; left as it was\n", image_name, RefusalText(o).c_str());
      return report;
    case Outcome::kRefused:
      report.err =
          Format("trdboot: %s: refused: %s; left as it was\n", image_name, RefusalText(o).c_str());
      return report;
    case Outcome::kAlreadyRuns:
      report.out = Format("%s: runs from TR-DOS already; left as it was\n", image_name);
      for (const Change& change : o.changes) {
        if (change.kind == Change::kNoRoomForBoot) report.err += NoRoomText(image_name, change);
      }
      return report;
    case Outcome::kChanged:
      break;
  }
  for (const Change& change : o.changes) {
    switch (change.kind) {
      case Change::kRename:
        report.out += Format("%s: \"%s\" renamed \"%s\"\n", image_name, change.from.c_str(),
                             change.file.c_str());
        break;
      case Change::kStartLine:
        report.out += Format("%s: \"%s\" starts from line %u, as RUN starts it%s\n", image_name,
                             change.file.c_str(), static_cast<unsigned>(change.line),
                             change.variables_cleared ? ", and its saved variables cleared" : "");
        break;
      case Change::kEntryLine:
        report.out += Format(
            "%s: \"%s\" starts from a line of its own that prints what the tape "
            "printed before it\n",
            image_name, change.file.c_str());
        AppendLines(report.out, "+ ", change.after);
        break;
      case Change::kLine:
        report.out += Format("%s: \"%s\" rewritten\n", image_name, change.file.c_str());
        AppendLines(report.out, "- ", change.before);
        AppendLines(report.out, "+ ", change.after);
        break;
      case Change::kBoot:
        report.out += Format("%s: \"boot\" added\n", image_name);
        AppendLines(report.out, "+ ", change.after);
        break;
      case Change::kNoRoomForBoot:
        report.err += NoRoomText(image_name, change);
        break;
    }
  }
  report.out += Format("%s: runs from TR-DOS\n", image_name);
  return report;
}

// Starting from a std::string makes each + join text.
std::string FormatVersion() { return std::string("trdboot (zx-trdos-tools) ") + ZX_VERSION + "\n"; }

// `kUsage` brings its own newline, so the format ends without one.
std::string FormatBadUsage(const std::string& error) {
  return Format("trdboot: %s\n%s", error.c_str(), kUsage);
}

// Says nothing about the image being left as it was, unlike the write error below: MakeRun uses it
// when reading has failed, before any work.
std::string FormatFileError(const char* image_name, const char* system_text) {
  return Format("trdboot: %s: %s\n", image_name, system_text);
}

std::string FormatWriteError(const char* image_name, const char* system_text) {
  return Format("trdboot: %s: cannot write the new image: %s; left as it was\n", image_name,
                system_text);
}

// MakeRun stops at a file over the size limit before MakeDiskRun sees it, so there is no Outcome
// to format. The wording matches the kDamaged branch of FormatOutcome with kImageSize, and the two
// should be changed together.
std::string FormatTooLong(const char* image_name) {
  return Format("trdboot: %s: damaged image: %s; left as it was\n", image_name,
                CatalogueFaultText(trdos::CatalogueFault::kImageSize));
}

}  // namespace trdboot
