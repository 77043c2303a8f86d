// Builds TAP tapes for tests, with a checksum encoder of its own.
#ifndef ZX_TESTS_BUILDERS_TAP_BUILDER_H
#define ZX_TESTS_BUILDERS_TAP_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zxtest {

using TapBytes = std::vector<uint8_t>;

// `count` bytes that differ from their neighbours and from other seeds.
inline TapBytes Payload(std::size_t count, uint8_t seed = 1) {
  TapBytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
  }
  return bytes;
}

// The length word and the block's bytes exactly as given.
inline TapBytes RawBlock(const TapBytes& block) {
  TapBytes bytes;
  bytes.reserve(block.size() + 2);
  bytes.push_back(static_cast<uint8_t>(block.size() & 0xFF));
  bytes.push_back(static_cast<uint8_t>(block.size() >> 8));
  for (uint8_t b : block) bytes.push_back(b);
  return bytes;
}

// Flag, body and the XOR of both as the checksum.
inline TapBytes CheckedBlock(uint8_t flag, const TapBytes& body) {
  TapBytes block;
  block.reserve(body.size() + 2);
  block.push_back(flag);
  uint8_t sum = flag;
  for (uint8_t b : body) {
    block.push_back(b);
    sum = static_cast<uint8_t>(sum ^ b);
  }
  block.push_back(sum);
  return block;
}

// The 17 header bytes after the flag: type, name (10 bytes, blank padded,
// cut at 10), data length, parameter 1, parameter 2.
inline TapBytes HeaderBody(uint8_t type, const std::string& name, uint16_t length, uint16_t param1,
                           uint16_t param2) {
  TapBytes body;
  body.push_back(type);
  for (std::size_t i = 0; i < 10; ++i) {
    body.push_back(static_cast<uint8_t>(i < name.size() ? name[i] : ' '));
  }
  for (uint16_t word : {length, param1, param2}) {
    body.push_back(static_cast<uint8_t>(word & 0xFF));
    body.push_back(static_cast<uint8_t>(word >> 8));
  }
  return body;
}

// A whole header block with its length word.
inline TapBytes TapHeader(uint8_t type, const std::string& name, uint16_t length, uint16_t param1,
                          uint16_t param2) {
  return RawBlock(CheckedBlock(0x00, HeaderBody(type, name, length, param1, param2)));
}

// A whole data block with its length word.
inline TapBytes TapData(const TapBytes& payload) { return RawBlock(CheckedBlock(0xFF, payload)); }

// Array headers carry the array's name byte as the high byte of parameter 1.
inline TapBytes TapArrayHeader(uint8_t type, const std::string& name, uint16_t length,
                               uint8_t array_name) {
  return TapHeader(type, name, length, static_cast<uint16_t>(array_name << 8), 0x8000);
}

// A tape put together from blocks (or loose bytes) in order.
class Tape {
 public:
  Tape& Add(const TapBytes& bytes) {
    for (uint8_t b : bytes) bytes_.push_back(b);
    return *this;
  }
  Tape& File(uint8_t type, const std::string& name, const TapBytes& data, uint16_t param1,
             uint16_t param2) {
    Add(TapHeader(type, name, static_cast<uint16_t>(data.size()), param1, param2));
    return Add(TapData(data));
  }
  Tape& Code(const std::string& name, const TapBytes& data, uint16_t start) {
    return File(3, name, data, start, 0x8000);
  }
  Tape& Program(const std::string& name, const TapBytes& data, uint16_t line) {
    return File(0, name, data, line, static_cast<uint16_t>(data.size()));
  }
  const TapBytes& bytes() const { return bytes_; }

 private:
  TapBytes bytes_;
};

}  // namespace zxtest

#endif
