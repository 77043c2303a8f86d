// Every text trdboot prints, read top to bottom: the account of what it
// changed on standard output, refusals and failures on standard error.
#ifndef ZX_TRDBOOT_MESSAGES_H
#define ZX_TRDBOOT_MESSAGES_H

#include <string>

#include "trdboot/rewrite.h"

namespace trdboot {

constexpr char kUsage[] = "usage: trdboot IMAGE.trd...\n";

// --version: "trdboot (zx-trdos-tools) VERSION\n".
std::string FormatVersion();

// A command line that is not understood: "trdboot: ERROR\n" (the shared
// command line's text, "unknown option '-x'") and the usage.
std::string FormatBadUsage(const std::string& error);

// What a run on one image printed: the standard output part and the
// standard error part.
struct Report {
  std::string out;
  std::string err;
};

// Why a disk is left as it was, for kRefused, kDamaged and kNoProgram: the
// text between "refused: " (kRefused alone) and "; left as it was" of the
// report; "" for the other outcomes.
std::string RefusalText(const Outcome& outcome);

// The report of an image's outcome (a new image is in place by then).
Report FormatOutcome(const char* image_name, const Outcome& outcome);

// A file that could not be read or written: "trdboot: NAME: TEXT\n".
std::string FormatFileError(const char* image_name, const char* system_text);

// The new image could not be put in place: "trdboot: NAME: cannot write the
// new image: TEXT; left as it was\n".
std::string FormatWriteError(const char* image_name, const char* system_text);

// The image is longer than any TR-DOS disk.
std::string FormatTooLong(const char* image_name);

// The texts of the reasons and faults.
const char* ReasonText(Reason reason);
const char* CatalogueFaultText(trdos::CatalogueFault fault);
const char* ProgramFaultText(basic::ReadFault fault);

}  // namespace trdboot

#endif
