// The three windows of a memory image seen as 48 KB of RAM from 0x4000.
#ifndef ZX_TESTS_FUZZ_WINDOWS_H
#define ZX_TESTS_FUZZ_WINDOWS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "morvane/memory_image.h"

namespace zxfuzz {

// True when the windows hold the `size` bytes of `ram` (at most 48 KB are
// looked at) and zeros after them.
inline bool WindowsHold(const morvane::MemoryImage& image, const uint8_t* ram, std::size_t size) {
  static const uint8_t zeros[zx::kBankSize] = {};
  for (std::size_t w = 0; w < static_cast<std::size_t>(morvane::kWindowCount); ++w) {
    const uint8_t* bank = morvane::BankData(image, image.page_order[w]);
    const std::size_t from = w * zx::kBankSize;
    const std::size_t held = size <= from                  ? 0
                             : size - from < zx::kBankSize ? size - from
                                                           : zx::kBankSize;
    if (held > 0 && std::memcmp(bank, ram + from, held) != 0) return false;
    if (std::memcmp(bank + held, zeros, zx::kBankSize - held) != 0) return false;
  }
  return true;
}

}  // namespace zxfuzz

#endif
