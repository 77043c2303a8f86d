// tessolk: a 48 KB SNA snapshot to an SCL archive holding its magic file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/bytes.h"
#include "common/free_deleter.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "scl/scl_archive.h"
#include "tessolk/sna.h"

namespace {

using tessolk::kSnaFileSize;
using tessolk::kSnaHeaderSize;

using Buffer = std::unique_ptr<uint8_t, zx::FreeDeleter>;

// Reads the snapshot in three pieces; false at the first short read.
bool ReadSnapshot(std::FILE* in, uint8_t* buffer) {
  const std::size_t half = zx::kRam48Size / 2;
  if (std::fread(buffer, 1, kSnaHeaderSize, in) != kSnaHeaderSize) return false;
  if (std::fread(buffer + kSnaHeaderSize, 1, half, in) != half) return false;
  return std::fread(buffer + kSnaHeaderSize + half, 1, half, in) == half;
}

// Writes the archive and puts it under its name; false (errno set) when a
// write, the close or the replacement fails.
bool WriteArchive(zx::OutputFile& out, const uint8_t* buffer, uint32_t checksum) {
  uint8_t tail[scl::kChecksumSize];
  zx::PutLe32(tail, checksum);
  // The three pieces leave in one write, straight from the buffer.
  const zx::Piece pieces[] = {{buffer, tessolk::kArchiveHeadSize},
                              {buffer + kSnaHeaderSize, zx::kRam48Size},
                              {tail, sizeof tail}};
  out.WritePieces(pieces, 3);
  return out.Commit();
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
  // Unbuffered, so that each of the reads goes straight into the buffer.
  std::setvbuf(in, nullptr, _IONBF, 0);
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
  tessolk::BuildArchiveHead(buffer.get(), frame_start);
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
  zx::OutputFile out;
  if (!out.Open(output_name, "wb", zx::kUnbuffered)) {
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
