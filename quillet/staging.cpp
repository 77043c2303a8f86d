/*
 * Fixes the byte layout of a staging file's record and the file's name; encoding and decoding go
 * field by field through the same offsets, so struct padding never reaches the file and a change
 * to one needs its mirror in the other.
 */
#include "quillet/staging.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"

namespace quillet {

void EncodeStagingRecord(const StagingRecord& record, uint8_t* out) {
  out[kStagingValidField] = record.valid;
  out[kStagingTypeField] = record.type;
  std::memcpy(out + kStagingNameField, record.name, sizeof record.name);
  out[kStagingArrayNameField] = record.array_name;
  zx::PutLe16(out + kStagingLengthField, record.length);
  zx::PutLe16(out + kStagingParam1Field, record.param1);
  zx::PutLe16(out + kStagingParam2Field, record.param2);
}

StagingRecord DecodeStagingRecord(const uint8_t* bytes) {
  StagingRecord record;
  record.valid = bytes[kStagingValidField];
  record.type = bytes[kStagingTypeField];
  std::memcpy(record.name, bytes + kStagingNameField, sizeof record.name);
  record.array_name = bytes[kStagingArrayNameField];
  record.length = zx::GetLe16(bytes + kStagingLengthField);
  record.param1 = zx::GetLe16(bytes + kStagingParam1Field);
  record.param2 = zx::GetLe16(bytes + kStagingParam2Field);
  return record;
}

std::string StagingName(int k) {
  char name[kStagingNameSize];
  // The mask holds the number to four hex digits, so the name comes to 12 characters and a
  // terminator: k = 10 gives _ZX000A_.@@@.
  std::snprintf(name, sizeof name, "_ZX%04X_.@@@", static_cast<unsigned>(k) & 0xFFFF);
  return name;
}

}  // namespace quillet
