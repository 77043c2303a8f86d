// trdboot: makes TR-DOS disk images that hold a tape's files run from the
// disk, in place.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "trdboot/command_line.h"
#include "trdboot/messages.h"
#include "trdboot/rewrite.h"
#include "trdos/catalogue.h"

namespace {

void Print(const trdboot::Report& report) {
  std::fputs(report.out.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(report.err.c_str(), stderr);
}

// Reads the whole image; false with errno set when it cannot be read, and
// `too_long` set when it is longer than any disk.
bool ReadImage(const char* name, std::vector<uint8_t>* image, bool* too_long) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) return false;
  image->assign(trdos::kLargestImageSize + 1, 0);
  const std::size_t got = std::fread(image->data(), 1, image->size(), in);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) {
    errno = error != 0 ? error : EIO;
    return false;
  }
  *too_long = got > trdos::kLargestImageSize;
  image->resize(got);
  return true;
}

// One image; true when it runs from TR-DOS now.
bool MakeRun(const char* name) {
  std::vector<uint8_t> image;
  bool too_long = false;
  if (!ReadImage(name, &image, &too_long)) {
    std::fputs(trdboot::FormatFileError(name, std::strerror(errno)).c_str(), stderr);
    return false;
  }
  if (too_long) {
    std::fputs(trdboot::FormatTooLong(name).c_str(), stderr);
    return false;
  }
  const trdboot::Outcome outcome = trdboot::MakeDiskRun(image.data(), image.size());
  if (outcome.status == trdboot::Outcome::kChanged) {
    // The disk is often the only copy: it is replaced whole, and durably.
    zx::OutputFile out;
    if (!out.OpenWhole(name) || !out.Write(outcome.image.data(), outcome.image.size()) ||
        !out.CommitDurably()) {
      std::fputs(trdboot::FormatWriteError(name, std::strerror(errno)).c_str(), stderr);
      return false;
    }
  }
  Print(trdboot::FormatOutcome(name, outcome));
  return outcome.status == trdboot::Outcome::kChanged ||
         outcome.status == trdboot::Outcome::kAlreadyRuns;
}

}  // namespace

int main(int argc, char** argv) {
  const trdboot::CommandLine line =
      trdboot::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case trdboot::CommandLine::kNoImage:
      std::fputs(trdboot::kUsage, stderr);
      return 1;
    case trdboot::CommandLine::kHelp:
      std::fputs(trdboot::kUsage, stdout);
      return 0;
    case trdboot::CommandLine::kVersion:
      std::fputs(trdboot::FormatVersion().c_str(), stdout);
      return 0;
    case trdboot::CommandLine::kBadOption:
      std::fputs(trdboot::FormatBadOption(line.option).c_str(), stderr);
      return 2;
    case trdboot::CommandLine::kRun:
      break;
  }
  bool all = true;
  for (const std::string& image : line.images) {
    if (!MakeRun(image.c_str())) all = false;
  }
  return all ? 0 : 1;
}
