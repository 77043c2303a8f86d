// Tape files: pairing headers with their data blocks, made-up headers for
// headerless blocks, the listing line, the staging record's bytes and the
// names of staging files and images.
#ifndef ZX_QUILLET_TAPE_FILES_H
#define ZX_QUILLET_TAPE_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillet/records.h"

namespace quillet {

constexpr std::size_t kStagingRecordSize = 20;
constexpr uint16_t kScreenSize = 6912;
constexpr uint16_t kScreenStart = 0x4000;
constexpr uint16_t kMadeUpParam2 = 0x8000;

// What a block read from the tape means for the tape file being formed.
enum class PairingStep {
  kWait,              // a header now waits for its data block
  kComplete,          // context.record describes a complete tape file
  kLengthMismatch,    // header and block dropped; context.record is the header
  kStop,              // the end of the tape or a fault
};

struct Pairing {
  bool header_pending = false;
};

// Feeds one result of ReadTapBlock (0, 255, 1, -1) to the pairing.
PairingStep PairBlock(Pairing& pairing, int block_result, TapContext& context);

// Makes up the record of a data block that came without a header: code
// named screenNN at 0x4000 for 6912 bytes, codeNN at 0 otherwise.
void MakeUpHeader(TapContext& context);

// The listing line of a tape file, newline included. An array's letter may
// be any byte, NUL too, so the line is written by its length.
std::string FormatListing(const StagingRecord& record);

// The first 20 bytes of a staging file, and back.
void EncodeStagingRecord(const StagingRecord& record, uint8_t* out);
StagingRecord DecodeStagingRecord(const uint8_t* bytes);

// "_ZX%04X_.@@@" for the k-th staged tape file.
std::string StagingName(int k);

// The image name for a TAP name: the base name after the last backslash
// (or, when there is none, the last slash), ".tap" of any case replaced
// by ".trd" when the base name has at least 5 characters, else ".trd" added.
std::string MakeTrdName(const char* tap_name);

}  // namespace quillet

#endif
