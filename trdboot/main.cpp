// trdboot: makes TR-DOS disk images that hold a tape's files run from the
// disk, in place.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"
#include "trdos/catalogue.h"

namespace {

void Print(const trdboot::Report& report) {
  // Standard output is flushed before standard error is written, so when both go to one terminal
  // the account of the changes comes ahead of the warnings.
  std::fputs(report.out.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(report.err.c_str(), stderr);
}

// One image; true when it runs from TR-DOS now.
bool MakeRun(const char* name) {
  std::vector<uint8_t> image;
  bool too_long = false;
  if (!zx::ReadWholeFile(name, trdos::kLargestImageSize, &image, &too_long)) {
    std::fputs(trdboot::FormatFileError(name, std::strerror(errno)).c_str(), stderr);
    return false;
  }
  if (too_long) {
    std::fputs(trdboot::FormatTooLong(name).c_str(), stderr);
    return false;
  }
  const trdboot::Outcome outcome = trdboot::MakeDiskRun(image.data(), image.size());
  // A new image exists only for kChanged; for the other outcomes the file is not opened for
  // writing.
  if (outcome.status == trdboot::Outcome::kChanged) {
    // The disk is often the only copy: it is replaced whole, and durably.
    zx::OutputFile out;
    // The first step that fails skips the rest, and the return comes before Print, so the user is
    // not told of changes that did not reach the disk.
    if (!out.OpenWhole(name) || !out.Write(outcome.image.data(), outcome.image.size()) ||
        !out.CommitDurably()) {
      std::fputs(trdboot::FormatWriteError(name, std::strerror(errno)).c_str(), stderr);
      return false;
    }
  }
  Print(trdboot::FormatOutcome(name, outcome));
  // A refused or damaged image, or one without a program, counts as a failure although its report
  // was printed.
  return outcome.status == trdboot::Outcome::kChanged ||
         outcome.status == trdboot::Outcome::kAlreadyRuns;
}

}  // namespace

int main(int argc, char** argv) {
  const zx::CommandLine line = zx::ReadCommandLine(argc, argv, {});
  switch (line.action) {
    case zx::CommandLine::Action::kNoFiles:
      std::fputs(trdboot::kUsage, stderr);
      break;
    case zx::CommandLine::Action::kHelp:
      std::fputs(trdboot::kUsage, stdout);
      break;
    case zx::CommandLine::Action::kVersion:
      std::fputs(trdboot::FormatVersion().c_str(), stdout);
      break;
    case zx::CommandLine::Action::kBadUsage:
      std::fputs(trdboot::FormatBadUsage(line.error).c_str(), stderr);
      break;
    case zx::CommandLine::Action::kRun: {
      bool all = true;
      for (const std::string& image : line.files) {
        // A failure does not end the loop: if the second of three images is refused, the third is
        // still worked on and the exit status is 1.
        if (!MakeRun(image.c_str())) all = false;
      }
      return all ? 0 : 1;
    }
  }
  return line.status();
}
