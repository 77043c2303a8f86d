// The records that quillet's steps share: the description of one tape file
// and the state of the TAP reader.
#ifndef ZX_QUILLET_RECORDS_H
#define ZX_QUILLET_RECORDS_H

#include <cstddef>
#include <cstdint>

#include "trdos/catalogue.h"

namespace quillet {

constexpr std::size_t kWorkBufferSize = 65536;
constexpr int kMaxStaged = 128;            // entries in a TR-DOS catalogue
constexpr std::size_t kTapeNameSize = 10;  // name bytes of a tape header

// Tape file types as the tape header's type byte gives them.
constexpr uint8_t kTapeTypeProgram = 0;
constexpr uint8_t kTapeTypeNumberArray = 1;
constexpr uint8_t kTapeTypeCharacterArray = 2;
constexpr uint8_t kTapeTypeCode = 3;

using trdos::kNoAutostart;  // a program line of 32768 or more

// One tape file. The fields lie in the order of the staging file's first
// 20 bytes.
struct StagingRecord {
  uint8_t valid = 0;  // 1 when the record describes a tape file
  uint8_t type = 0;
  // The 10 name bytes and their terminator. A made-up name of 11
  // characters takes the terminator's place; array_name, 0, then ends it.
  uint8_t name[kTapeNameSize + 1] = {};
  uint8_t array_name = 0;  // types 1 and 2: the array's name byte
  uint16_t length = 0;     // bytes of data
  uint16_t param1 = 0;     // program: autostart line; code: start address
  uint16_t param2 = 0;     // program: length without variables
};

// What the reading of one TAP file has found so far; set up afresh for
// each TAP file.
struct TapState {
  int32_t tap_length = 0;
  StagingRecord record;         // the last header, or the made-up one
  uint16_t payload_length = 0;  // of the last data block read
  uint16_t headerless_count = 0;
};

}  // namespace quillet

#endif
