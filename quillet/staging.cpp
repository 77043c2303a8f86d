#include "quillet/staging.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"

namespace quillet {

void EncodeStagingRecord(const StagingRecord& record, uint8_t* out) {
  out[0] = record.valid;
  out[1] = record.type;
  std::memcpy(out + 2, record.name, sizeof record.name);
  out[13] = record.array_name;
  zx::PutLe16(out + 14, record.length);
  zx::PutLe16(out + 16, record.param1);
  zx::PutLe16(out + 18, record.param2);
}

StagingRecord DecodeStagingRecord(const uint8_t* bytes) {
  StagingRecord record;
  record.valid = bytes[0];
  record.type = bytes[1];
  std::memcpy(record.name, bytes + 2, sizeof record.name);
  record.array_name = bytes[13];
  record.length = zx::GetLe16(bytes + 14);
  record.param1 = zx::GetLe16(bytes + 16);
  record.param2 = zx::GetLe16(bytes + 18);
  return record;
}

std::string StagingName(int k) {
  char name[kStagingNameSize];
  std::snprintf(name, sizeof name, "_ZX%04X_.@@@", static_cast<unsigned>(k) & 0xFFFF);
  return name;
}

}  // namespace quillet
