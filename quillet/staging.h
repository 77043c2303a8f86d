// Staging files: each complete tape file waits in a file of its own in
// the current directory, its 20-byte record then its data, until the image
// is written. Here are the record's bytes, the names and the list of the
// files staged for one TAP file.
#ifndef ZX_QUILLET_STAGING_H
#define ZX_QUILLET_STAGING_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillet/records.h"

namespace quillet {

constexpr std::size_t kStagingRecordSize = 20;

// The fields of a staging record, in StagingRecord's order.
constexpr std::size_t kStagingValidField = 0;
constexpr std::size_t kStagingTypeField = 1;
constexpr std::size_t kStagingNameField = 2;  // the 11 bytes of StagingRecord::name
constexpr std::size_t kStagingArrayNameField = 13;
constexpr std::size_t kStagingLengthField = 14;  // 16 bits
constexpr std::size_t kStagingParam1Field = 16;  // 16 bits
constexpr std::size_t kStagingParam2Field = 18;  // 16 bits
constexpr std::size_t kStagingNameSize = 16;

// The staging files of the TAP file in hand, in staging order. A name
// emptied ("") stands for a file that is gone.
struct StagingList {
  char names[kMaxStaged][kStagingNameSize] = {};
  int count = 0;
};

// The first 20 bytes of a staging file, and back.
void EncodeStagingRecord(const StagingRecord& record, uint8_t* out);
StagingRecord DecodeStagingRecord(const uint8_t* bytes);

// "_ZX%04X_.@@@" for the k-th staged tape file.
std::string StagingName(int k);

}  // namespace quillet

#endif
