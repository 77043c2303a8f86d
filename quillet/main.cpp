// quillet: TAP tape images to TRD images of 80-track double-sided TR-DOS
// disks, one image per TAP file, in the current directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/platform.h"
#include "quillet/converter.h"
#include "quillet/messages.h"
#include "quillet/records.h"

namespace {

int Run(int argc, char** argv) {
  if (argc < 2 || argv == nullptr) {
    std::fputs(quillet::kUsage, stderr);
    return 1;
  }
  // Cleared once, so that nothing in it is ever left over from another run.
  uint8_t* work = static_cast<uint8_t*>(std::calloc(quillet::kWorkBufferSize, 1));
  if (work == nullptr) {
    zx::ReportSystemError("BUFF");
    return 1;
  }
  int status = 0;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (quillet::ConvertTap(argv[i], work) == -1) {
      status = 1;
      break;
    }
  }
  std::free(work);
  return status;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
