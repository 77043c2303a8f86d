// The memory image: up to eight 16 KB RAM banks, the order in which they
// are seen and written, and the readers of every Z80 memory layout.
#ifndef ZX_MORVANE_MEMORY_IMAGE_H
#define ZX_MORVANE_MEMORY_IMAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/free_deleter.h"
#include "morvane/byte_source.h"
#include "morvane/z80_header.h"

namespace morvane {

constexpr int kBankCount = 8;
constexpr int kWindowCount = 3;  // the banks at 0x4000, 0x8000 and 0xC000
// Three windows and up to six further banks: with bank 2 or 5 paged in at
// 0xC000, all of 0, 1, 3, 4, 6 and 7 are further banks.
constexpr int kPageOrderSize = kWindowCount + 6;
constexpr int kNoBank = -1;
constexpr uint16_t kStoredBlock = 0xFFFF;  // block length of a bank stored as is
constexpr int kFirstRamPage = 3;           // block page p holds bank p - 3
constexpr int kLastRamPage = 10;

struct MemoryImage {
  // BankTable: slot n owns RAM bank n, or nothing.
  std::array<std::unique_ptr<uint8_t, zx::FreeDeleter>, kBankCount> banks;
  // PageOrder: entries 0-2 the windows, then the further banks in the order
  // they are written; kNoBank for none.
  std::array<int, kPageOrderSize> page_order;
  MemoryImage() { page_order.fill(kNoBank); }
};

// Gives slot `bank` a buffer of 16384 zero bytes (zeroing one it has);
// false when no memory can be had. A number outside 0..7 is ignored.
bool AllocBank(MemoryImage& image, int bank);
void ReleaseBanks(MemoryImage& image);
// True when the slot has no buffer or its 16384 bytes are all zero.
bool BankIsEmpty(const MemoryImage& image, int bank);
// The bank buffer of slot `bank`, or null.
uint8_t* BankData(const MemoryImage& image, int bank);

// Whether the snapshot's form gives bank `bank` a buffer.
bool FormHasBank(const Z80Header& h, int bank);
// PageOrder of the snapshot's form; `port_7ffd` picks the bank at 0xC000 in
// the 128 KB form.
std::array<int, kPageOrderSize> MakePageOrder(bool form128, uint8_t port_7ffd);

// The sequential writer of version 1.45 data: the first 16384 bytes fill the
// bank at 0x4000, the next the one at 0x8000, then 0xC000; the rest is dropped.
struct BankStream {
  int index = 0;
  std::size_t offset = 0;
  void Put(const MemoryImage& image, uint8_t value);
};

// Uncompressed version 1.45: 16384 bytes into each window bank in turn,
// from the current position. False when the stream reports a read error; a
// short file leaves zeros.
bool ReadPlain145(ByteSource& in, const MemoryImage& image);

enum class ReadStatus {
  kOk,
  kEndOfFile,       // version 1.45 data ends before its end marker
  kBlockHeaderCut,  // a block header cut off by the end of the file
  kStoredBlockCut,  // a block stored as is shorter than 16384 bytes
  kRunCut,          // the file ends between a run's ED ED and its value
  kBankOverflow,    // a block would put more than 16384 bytes into its bank
};

struct ReadResult {
  ReadStatus status = ReadStatus::kOk;
  int bank = kNoBank;  // the bank of the block in hand
};

// Compressed version 1.45 data up to its end marker 00 ED ED 00.
ReadStatus DecodeCompressed145(ByteSource& in, const MemoryImage& image);

// One compressed block of `length` bytes into `bank` (16384 bytes).
ReadStatus DecodeBlock(ByteSource& in, uint16_t length, uint8_t* bank);

// Told when a block for a bank with a buffer starts and when it has loaded.
class BlockObserver {
 public:
  virtual ~BlockObserver() = default;
  virtual void BlockStarted(int bank, bool compressed) = 0;
  virtual void BlockDone() = 0;
};

// The memory blocks of versions 2.01 and 3.0, from the current position,
// which is `data_start` bytes into a file of `file_length` bytes.
ReadResult ReadMemoryBlocks(ByteSource& in, int32_t file_length, int32_t data_start,
                            const MemoryImage& image, BlockObserver& observer);

}  // namespace morvane

#endif
