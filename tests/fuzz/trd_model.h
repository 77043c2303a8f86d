// The TRD image that quillet writes from its staging files, written in
// memory by the same image writer and checked against a layout counted
// here: the fuzz targets of the tape and of the catalogue share it.
#ifndef ZX_TESTS_FUZZ_TRD_MODEL_H
#define ZX_TESTS_FUZZ_TRD_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/records.h"

namespace zxfuzz {

// One staging file: its 20-byte record and the data after it.
struct StagedFile {
  std::vector<uint8_t> head;
  std::vector<uint8_t> data;
};

// Writes the image of `files` (at most 128) as quillet does and checks it:
// catalogue entries of the valid records, the disk information sector,
// every file's sectors, the free sectors. Gives the index of the first
// file that does not fit the disk, or -1 when all do.
int LayOutImage(const std::vector<StagedFile>& files);

// The listing line of `record` keeps its columns: the kind in ten
// characters, a blank, the name in ten or more, a comma, the length in five.
void CheckListing(const quillet::StagingRecord& record, const std::string& line);

}  // namespace zxfuzz

#endif
