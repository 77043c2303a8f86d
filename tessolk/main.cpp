// tessolk: a 48 KB SNA snapshot to an SCL archive holding its magic file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/bytes.h"
#include "common/platform.h"
#include "scl/scl_archive.h"
#include "tessolk/sna.h"

namespace {

using tessolk::kSnaFileSize;
using tessolk::kSnaHeaderSize;

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Reads the snapshot in three pieces; false at the first short read.
bool ReadSnapshot(std::FILE* in, uint8_t* buffer) {
  const std::size_t half = zx::kRam48Size / 2;
  if (std::fread(buffer, 1, kSnaHeaderSize, in) != kSnaHeaderSize) return false;
  if (std::fread(buffer + kSnaHeaderSize, 1, half, in) != half) return false;
  return std::fread(buffer + kSnaHeaderSize + half, 1, half, in) == half;
}

// Writes the archive; false (errno set) when a write or the close fails.
bool WriteArchive(std::FILE* out, const uint8_t* buffer, uint32_t checksum) {
  uint8_t tail[scl::kChecksumSize];
  zx::PutLe32(tail, checksum);
  bool ok = std::fwrite(buffer, 1, tessolk::kArchiveHeaderSize, out) ==
                tessolk::kArchiveHeaderSize &&
            std::fwrite(buffer + kSnaHeaderSize, 1, zx::kRam48Size, out) == zx::kRam48Size &&
            std::fwrite(tail, 1, sizeof tail, out) == sizeof tail && std::fflush(out) == 0;
  int error = errno;
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  errno = error;
  return ok;
}

int Run(int argc, char** argv) {
  if (argc <= 1 || argv == nullptr || argv[1] == nullptr) {
    std::fputs("tessolk snapshot.SNA\n", stderr);
    return 1;
  }
  const char* input_name = argv[1];

  std::FILE* in = std::fopen(input_name, "rb");
  if (in == nullptr) {
    zx::ReportSystemError(input_name);
    return 1;
  }
  if (zx::FileLength(in) != static_cast<int32_t>(kSnaFileSize)) {
    std::fclose(in);
    std::fprintf(stderr, "File %s is not SNA snapshot\n", input_name);
    return 1;
  }
  Buffer buffer(static_cast<uint8_t*>(std::malloc(kSnaFileSize)));
  if (!buffer) {
    std::fclose(in);
    zx::ReportSystemError("malloc");
    return 1;
  }
  const bool read_ok = ReadSnapshot(in, buffer.get());
  std::fclose(in);
  if (!read_ok) {
    std::fprintf(stderr, "I cannot read file %s\n", input_name);
    return 1;
  }

  std::fputs(tessolk::FormatRegisterReport(buffer.get()).c_str(), stdout);
  if (!tessolk::StackPointerAccepted(zx::GetLe16(buffer.get() + tessolk::kSnaSp))) {
    std::fflush(stdout);
    std::fputs("Ooops - stack pointer in ROM :-) ...\n", stderr);
    return 1;
  }
  const uint16_t frame_start = tessolk::PushSnaFrame(buffer.get());
  tessolk::BuildArchiveHeader(buffer.get(), frame_start);
  const uint32_t checksum = tessolk::ArchiveChecksum(buffer.get());

  // An output name longer than the buffer is refused before anything is created.
  char output_name[tessolk::kOutputNameSize];
  if (!tessolk::MakeOutputName(input_name, output_name, sizeof output_name)) {
    errno = ENAMETOOLONG;
    zx::ReportSystemError(input_name);
    return 1;
  }
  // The input has been read and closed, so an output named like the input
  // simply replaces it.
  std::FILE* out = std::fopen(output_name, "wb");
  if (out == nullptr) {
    zx::ReportSystemError(output_name);
    return 1;
  }
  std::printf("Creating of file %s ...", output_name);
  if (!WriteArchive(out, buffer.get(), checksum)) {
    zx::ReportSystemError(output_name);
    return 1;
  }
  std::fputs(" done.\n", stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
