// The memory data of version 1.45 snapshots, after the header: stored as is,
// compressed up to its end marker, and compressed by the tests' own encoder
// and decoded back. The first input byte picks the case.
#include <cstdint>
#include <cstring>
#include <vector>

#include "builders/z80_builder.h"
#include "common/bytes.h"
#include "fuzz_check.h"
#include "morvane/byte_source.h"
#include "morvane/memory_image.h"
#include "windows.h"

using namespace morvane;

namespace {

MemoryImage Image48() {
  MemoryImage image;
  for (int bank : {1, 2, 5}) FUZZ_CHECK(AllocBank(image, bank));
  image.page_order = MakePageOrder(false, 0);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  ++data, --size;
  MemoryImage image = Image48();

  if (mode == 0) {
    MemorySource in(data, size);
    FUZZ_CHECK(ReadPlain145(in, image));
    FUZZ_CHECK(zxfuzz::WindowsHold(image, data, size));
    return 0;
  }

  if (mode == 1) {
    MemorySource in(data, size);
    const ReadStatus status = DecodeCompressed145(in, image);
    FUZZ_CHECK(status == ReadStatus::kOk || status == ReadStatus::kEndOfFile);
    FUZZ_CHECK(in.position() <= size);
    if (status == ReadStatus::kOk) {
      FUZZ_CHECK(in.position() >= 4);
      FUZZ_CHECK(std::memcmp(data + in.position() - 4, "\x00\xED\xED\x00", 4) == 0);
    } else {
      FUZZ_CHECK(in.position() == size);
    }
    return 0;
  }

  // Up to 48 KB of RAM, compressed with the end marker and a byte after it:
  // the decoder gives the RAM back and stops at the marker.
  const std::size_t ram = size < zx::kRam48Size ? size : zx::kRam48Size;
  zxtest::Z80Bytes packed = zxtest::Z80Compress(data, ram);
  for (uint8_t b : {0x00, 0xED, 0xED, 0x00, 0x5A}) packed.push_back(b);
  MemorySource in(packed.data(), packed.size());
  FUZZ_CHECK(DecodeCompressed145(in, image) == ReadStatus::kOk);
  FUZZ_CHECK(in.position() == packed.size() - 1);
  FUZZ_CHECK(zxfuzz::WindowsHold(image, data, ram));
  return 0;
}
