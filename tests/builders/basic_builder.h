// Builds tokenised BASIC lines for tests, with an encoder of its own.
#ifndef ZX_TESTS_BUILDERS_BASIC_BUILDER_H
#define ZX_TESTS_BUILDERS_BASIC_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zxtest {

using BasicBytes = std::vector<uint8_t>;

// One piece of a line's text: the characters of a C string, or one byte
// (a token, a control code, a byte of a hidden number).
struct BasicPiece {
  BasicPiece(const char* text)  // NOLINT: pieces are written as literals
      : bytes(reinterpret_cast<const uint8_t*>(text),
              reinterpret_cast<const uint8_t*>(text) + std::strlen(text)) {}
  BasicPiece(int byte) : bytes{static_cast<uint8_t>(byte)} {}  // NOLINT
  BasicBytes bytes;
};

// The pieces one after the other: Text({0xF5, "\"hello\""}).
inline BasicBytes Text(std::initializer_list<BasicPiece> pieces) {
  BasicBytes bytes;
  for (const BasicPiece& piece : pieces)
    bytes.insert(bytes.end(), piece.bytes.begin(), piece.bytes.end());
  return bytes;
}

// A line as a program holds it: the number high byte first, the length of
// the rest low byte first, the text and the final 0x0D.
inline BasicBytes BasicLine(uint16_t number, const BasicBytes& text) {
  const std::size_t length = text.size() + 1;
  BasicBytes bytes;
  bytes.reserve(4 + length);
  bytes.push_back(static_cast<uint8_t>(number >> 8));
  bytes.push_back(static_cast<uint8_t>(number & 0xFF));
  bytes.push_back(static_cast<uint8_t>(length & 0xFF));
  bytes.push_back(static_cast<uint8_t>(length >> 8));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0x0D);
  return bytes;
}

// Lines (or any bytes) one after the other.
inline BasicBytes Join(std::initializer_list<BasicBytes> parts) {
  BasicBytes bytes;
  for (const BasicBytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

}  // namespace zxtest

#endif
