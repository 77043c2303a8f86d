// The memory blocks of versions 2.01 and 3.0. The first input byte gives
// the form and the paged bank; bit 7 picks, instead of a block stream, one
// bank compressed by the tests' own encoder and decoded back as a block.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "block_checks.h"
#include "builders/z80_builder.h"
#include "common/bytes.h"
#include "fuzz_check.h"
#include "morvane/byte_source.h"
#include "morvane/memory_image.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > INT32_MAX) return 0;
  const uint8_t control = data[0];
  ++data, --size;

  if ((control & 0x80) != 0) {
    // Up to one bank's bytes as they came (a last lone ED included), then
    // the next block's first byte, which is no ED: the block gives the
    // bytes back and ends at its length.
    const std::size_t count = size < zx::kBankSize ? size : zx::kBankSize;
    zxtest::Z80Bytes packed = zxtest::Z80Compress(data, count);
    FUZZ_CHECK(packed.size() < 0xFFFF);
    const uint16_t length = static_cast<uint16_t>(packed.size());
    packed.push_back(0x00);
    std::vector<uint8_t> out(zx::kBankSize, 0xA5);
    MemorySource in(packed.data(), packed.size());
    FUZZ_CHECK(DecodeBlock(in, length, out.data()) == ReadStatus::kOk);
    FUZZ_CHECK(in.position() == length);
    FUZZ_CHECK(std::equal(data, data + count, out.begin()));
    FUZZ_CHECK(std::all_of(out.begin() + static_cast<long>(count), out.end(),
                           [](uint8_t b) { return b == 0xA5; }));
    return 0;
  }

  const bool form128 = (control & 0x40) != 0;
  MemoryImage image;
  for (int bank = 0; bank < kBankCount; ++bank) {
    if (form128 || bank == 1 || bank == 2 || bank == 5) FUZZ_CHECK(AllocBank(image, bank));
  }
  image.page_order = MakePageOrder(form128, control & 7);
  MemorySource in(data, size);
  zxfuzz::Blocks blocks(image);
  const ReadResult r = ReadMemoryBlocks(in, static_cast<int32_t>(size), 0, image, blocks);
  FUZZ_CHECK(in.position() <= size);
  switch (r.status) {
    case ReadStatus::kOk:
      FUZZ_CHECK(r.bank == kNoBank && !blocks.open());
      break;
    case ReadStatus::kBlockHeaderCut:
      FUZZ_CHECK(r.bank == kNoBank && !blocks.open() && in.position() == size);
      break;
    case ReadStatus::kStoredBlockCut:
    case ReadStatus::kRunCut:
    case ReadStatus::kBankOverflow:
      FUZZ_CHECK(blocks.open() && BankData(image, r.bank) != nullptr);
      break;
    case ReadStatus::kEndOfFile:
      FUZZ_CHECK(false);
  }
  return 0;
}
