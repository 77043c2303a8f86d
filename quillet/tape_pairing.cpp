#include "quillet/tape_pairing.h"

#include <cstdio>
#include <cstring>

#include "quillet/tap_reader.h"

namespace quillet {

PairingStep PairBlock(Pairing& pairing, int block_result, TapState& tap) {
  if (block_result == kTapHeader) {
    // A second header replaces the pending one without a word.
    pairing.header_pending = true;
    return PairingStep::kWait;
  }
  if (block_result != kTapData) return PairingStep::kStop;
  if (!pairing.header_pending) {
    MakeUpHeader(tap);
    return PairingStep::kComplete;
  }
  pairing.header_pending = false;
  return tap.payload_length == tap.record.length ? PairingStep::kComplete
                                                 : PairingStep::kLengthMismatch;
}

void MakeUpHeader(TapState& tap) {
  StagingRecord& record = tap.record;
  record.valid = 1;
  record.type = kTapeTypeCode;
  tap.headerless_count = static_cast<uint16_t>(tap.headerless_count + 1);
  const bool screen = tap.payload_length == kScreenSize;
  char name[32];
  std::snprintf(name, sizeof name, screen ? "screen%02X  " : "code%02X    ",
                static_cast<unsigned>(tap.headerless_count));
  // Past 0xFF the name has 11 characters and fills the terminator's place
  // too; past 0xFFF it keeps its first 11.
  std::memset(record.name, 0, sizeof record.name);
  const std::size_t length = std::strlen(name);
  std::memcpy(record.name, name, length < sizeof record.name ? length : sizeof record.name);
  record.param1 = screen ? kScreenStart : 0;
  record.length = tap.payload_length;
  record.param2 = kMadeUpParam2;
  record.array_name = 0;
}

}  // namespace quillet
