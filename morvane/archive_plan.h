// The SCL archive of a magic set: the output path beside the input and the
// archive's pieces in file order (the shell writes them and the checksum).
#ifndef ZX_MORVANE_ARCHIVE_PLAN_H
#define ZX_MORVANE_ARCHIVE_PLAN_H

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "morvane/memory_image.h"
#include "morvane/z80_header.h"
#include "scl/scl_archive.h"

namespace morvane {

// Loader, main magic file, up to six bank files, paging file.
constexpr int kMaxFiles = 3 + kPageOrderSize - kWindowCount;
constexpr std::size_t kMaxHeadSize = scl::kArchiveStartSize + scl::kSclEntrySize * kMaxFiles;
// Head, loader sector, three window banks, bank files, paging sector.
constexpr int kMaxChunks = 1 + 1 + kWindowCount + (kPageOrderSize - kWindowCount) + 1;

// Bytes of the output path with its terminator: the input name up to its
// last '.' (unless that is its first character), then ".scl".
std::size_t OutputPathSize(const char* input_name);
// Writes the output path into `out` (OutputPathSize bytes).
void MakeOutputPath(const char* input_name, char* out);

// The number of files beside the loader: 1 in the 48 KB form; in the 128 KB
// form the main magic file, the non-empty further banks and the paging file.
int CountMagicFiles(const MemoryImage& image, scl::Form form);

using Chunk = zx::Piece;

// The archive before its checksum, as pieces that point into the banks.
struct ArchivePlan {
  uint8_t head[kMaxHeadSize];  // signature, count and entries
  uint8_t loader[zx::kSectorSize];
  uint8_t paging[zx::kSectorSize];
  Chunk chunks[kMaxChunks];
  int chunk_count = 0;
};

// Lays out the archive for `output_path`; `frame_start` is the stack pointer
// after the frame. The plan points into `image` and into itself.
void PlanArchive(const Z80Header& h, const MemoryImage& image, const char* output_path,
                 uint16_t frame_start, ArchivePlan& plan);

}  // namespace morvane

#endif
