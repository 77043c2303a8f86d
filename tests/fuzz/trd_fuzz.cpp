// Staging records as 20-byte pieces of the input: the record codec gives
// every piece back byte for byte, and the records that quillet would stage
// are written as a TRD image by quillet's writer, with the data after
// each record made up.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "quillet/staging.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "quillet/trd_image.h"
#include "trd_model.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<zxfuzz::StagedFile> files;
  for (std::size_t at = 0; at + kStagingRecordSize <= size; at += kStagingRecordSize) {
    const uint8_t* piece = data + at;
    const StagingRecord record = DecodeStagingRecord(piece);
    uint8_t again[kStagingRecordSize];
    EncodeStagingRecord(record, again);
    FUZZ_CHECK(std::memcmp(again, piece, kStagingRecordSize) == 0);

    zxfuzz::CheckListing(record, FormatListing(record));
    // Only the records that quillet would stage: the catalogue's limit ends
    // them, a record of more than 255 sectors is passed over.
    const LeftOff refusal = EntryRefusal(static_cast<int>(files.size()), record);
    if (refusal == LeftOff::kCatalogueFull) break;
    if (refusal == LeftOff::kTooLong) continue;
    zxfuzz::StagedFile file;
    file.head.assign(piece, piece + kStagingRecordSize);
    file.data.assign(record.length, static_cast<uint8_t>(at));
    files.push_back(std::move(file));
  }
  if (!files.empty()) zxfuzz::LayOutImage(files);
  return 0;
}
