// The title of a tape, for a list of tapes.
#include <string>
#include <vector>

#include "tape/tape_reader.h"

namespace tape {
namespace {

constexpr std::size_t kHeaderBlock = 19;  // flag, type, name, 3 words, checksum
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kNameSize = 10;

// The name of a program's header block, or "" where the block is none.
std::string ProgramName(const uint8_t* block, std::size_t size) {
  if (size != kHeaderBlock || block[0] != 0x00 || block[1] != 0x00) return "";
  std::string name;
  for (std::size_t k = 0; k < kNameSize; ++k) {
    const uint8_t byte = block[kNameAt + k];
    name.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : ' ');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

std::string TapeTitle(const uint8_t* bytes, std::size_t length, const char* file_name) {
  if (IdentifyTape(bytes, length) != Content::kTap) {
    const Reading reading = ReadTape(bytes, length, file_name);
    if (!reading.title.empty()) return reading.title;
    for (const std::vector<uint8_t>& block : reading.blocks) {
      const std::string name = ProgramName(block.data(), block.size());
      if (!name.empty()) return name;
    }
    return "";
  }
  // A TAP file: each block after its length word.
  std::size_t at = 0;
  while (length - at >= 2) {
    const std::size_t size = bytes[at] | std::size_t{bytes[at + 1]} << 8;
    at += 2;
    if (size > length - at) break;
    const std::string name = ProgramName(bytes + at, size);
    if (!name.empty()) return name;
    at += size;
  }
  return "";
}

}  // namespace tape
