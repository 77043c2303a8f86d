// Records of tape files for the unit tests, each field given.
#ifndef ZX_TESTS_BUILDERS_RECORD_BUILDER_H
#define ZX_TESTS_BUILDERS_RECORD_BUILDER_H

#include <cstdint>
#include <cstring>

#include "quillet/records.h"

namespace zxtest {

// A valid record; `name` is cut at 11 characters and zero padded.
inline quillet::StagingRecord Record(uint8_t type, const char* name, uint16_t length,
                                     uint16_t param1 = 0, uint16_t param2 = 0,
                                     uint8_t array_name = 0) {
  quillet::StagingRecord r;
  r.valid = 1;
  r.type = type;
  std::memcpy(r.name, name, std::strlen(name) < 11 ? std::strlen(name) : 11);
  r.length = length;
  r.param1 = param1;
  r.param2 = param2;
  r.array_name = array_name;
  return r;
}

}  // namespace zxtest

#endif
