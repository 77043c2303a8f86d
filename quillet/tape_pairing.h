// Tape files from TAP blocks: a header paired with the data block after
// it, and a made-up header for a data block that came without one.
#ifndef ZX_QUILLET_TAPE_PAIRING_H
#define ZX_QUILLET_TAPE_PAIRING_H

#include <cstdint>

#include "quillet/records.h"

namespace quillet {

// What a block read from the tape means for the tape file being formed.
enum class PairingStep {
  kWait,            // a header now waits for its data block
  kComplete,        // tap.record describes a complete tape file
  kLengthMismatch,  // header and block dropped; tap.record is the header
  kStop,            // the end of the tape or a fault
};

struct Pairing {
  bool header_pending = false;
};

// Feeds one result of ReadTapBlock (0, 255, 1, -1) to the pairing.
PairingStep PairBlock(Pairing& pairing, int block_result, TapState& tap);

// What a made-up header gives a block: a screen's length and start, and
// parameter 2 of every made-up header.
constexpr uint16_t kScreenSize = 6912;
constexpr uint16_t kScreenStart = 0x4000;
constexpr uint16_t kMadeUpParam2 = 0x8000;

// Makes up the record of a data block that came without a header: code
// named screenNN at 0x4000 for 6912 bytes, codeNN at 0 otherwise.
void MakeUpHeader(TapState& tap);

}  // namespace quillet

#endif
