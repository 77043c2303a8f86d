#include "morvane/memory_image.h"

#include <cstring>

#include "common/bytes.h"

namespace morvane {

using zx::kBankSize;

namespace {

constexpr uint8_t kEd = 0xED;

bool IsBankNumber(int bank) { return bank >= 0 && bank < kBankCount; }

// Up to four bytes read ahead of the version 1.45 decoder.
class Lookahead {
 public:
  explicit Lookahead(ByteSource& in) : in_(in) {}
  // Makes `count` bytes available; false when the file ends first.
  bool Fill(int count) {
    while (held_ < count) {
      const int c = in_.Get();
      if (c < 0) return false;
      bytes_[held_++] = static_cast<uint8_t>(c);
    }
    return true;
  }
  uint8_t operator[](int i) const { return bytes_[i]; }
  void Drop(int count) {
    for (int i = count; i < held_; ++i) bytes_[i - count] = bytes_[i];
    held_ -= count;
  }

 private:
  ByteSource& in_;
  uint8_t bytes_[4] = {};
  int held_ = 0;
};

}  // namespace

bool AllocBank(MemoryImage& image, int bank) {
  if (!IsBankNumber(bank)) return true;
  auto& slot = image.banks[static_cast<std::size_t>(bank)];
  if (!slot) {
    slot.reset(static_cast<uint8_t*>(std::malloc(kBankSize)));
    if (!slot) return false;
  }
  std::memset(slot.get(), 0, kBankSize);
  return true;
}

void ReleaseBanks(MemoryImage& image) {
  for (auto& slot : image.banks) slot.reset();
}

uint8_t* BankData(const MemoryImage& image, int bank) {
  return IsBankNumber(bank) ? image.banks[static_cast<std::size_t>(bank)].get() : nullptr;
}

bool BankIsEmpty(const MemoryImage& image, int bank) {
  const uint8_t* data = BankData(image, bank);
  if (data == nullptr) return true;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}

bool FormHasBank(const Z80Header& h, int bank) {
  return bank == 1 || bank == 2 || bank == 5 || (CanMagic128(h) && IsBankNumber(bank));
}

std::array<int, kPageOrderSize> MakePageOrder(bool form128, uint8_t port_7ffd) {
  std::array<int, kPageOrderSize> order;
  order.fill(kNoBank);
  if (!form128) {
    order[0] = 5, order[1] = 1, order[2] = 2;
    return order;
  }
  const int paged = port_7ffd & 7;
  order[0] = 5, order[1] = 2, order[2] = paged;
  std::size_t next = kWindowCount;
  for (int bank : {0, 1, 3, 4, 6, 7}) {
    if (bank != paged) order[next++] = bank;
  }
  return order;
}

void BankStream::Put(const MemoryImage& image, uint8_t value) {
  if (index < 0 || index >= kWindowCount) return;
  uint8_t* bank = BankData(image, image.page_order[static_cast<std::size_t>(index)]);
  if (bank != nullptr) bank[offset] = value;
  if (++offset == kBankSize) {
    ++index;
    offset = 0;
  }
}

bool ReadPlain145(ByteSource& in, const MemoryImage& image) {
  for (int window = 0; window < kWindowCount; ++window) {
    uint8_t* bank = BankData(image, image.page_order[static_cast<std::size_t>(window)]);
    if (bank != nullptr) in.Read(bank, kBankSize);
    if (in.Failed()) return false;
  }
  return true;
}

ReadStatus DecodeCompressed145(ByteSource& in, const MemoryImage& image) {
  BankStream stream;
  Lookahead next(in);
  for (;;) {
    if (!next.Fill(1)) return ReadStatus::kEndOfFile;
    if (next[0] == 0x00) {
      // The end marker is looked for at every token start.
      if (!next.Fill(4)) return ReadStatus::kEndOfFile;
      if (next[1] == kEd && next[2] == kEd && next[3] == 0x00) return ReadStatus::kOk;
    } else if (next[0] == kEd) {
      if (!next.Fill(2)) return ReadStatus::kEndOfFile;
      if (next[1] == kEd) {
        if (!next.Fill(4)) return ReadStatus::kEndOfFile;
        for (int k = 0; k < next[2]; ++k) stream.Put(image, next[3]);
        next.Drop(4);
        continue;
      }
    }
    stream.Put(image, next[0]);
    next.Drop(1);
  }
}

ReadStatus DecodeBlock(ByteSource& in, uint16_t length, uint8_t* bank) {
  std::size_t stored = 0;
  uint32_t consumed = 0;
  while (consumed < length) {
    // A stretch of literals held by the source is copied whole, up to the
    // next 0xED, the block's end or the bank's.
    std::size_t stretch = in.held_count();
    if (stretch > length - consumed) stretch = length - consumed;
    if (stretch > kBankSize - stored) stretch = kBankSize - stored;
    if (stretch > 0) {
      const void* ed = std::memchr(in.held(), kEd, stretch);
      if (ed != nullptr)
        stretch = static_cast<std::size_t>(static_cast<const uint8_t*>(ed) - in.held());
      if (stretch > 0) {
        std::memcpy(bank + stored, in.held(), stretch);
        in.Take(stretch);
        stored += stretch;
        consumed += static_cast<uint32_t>(stretch);
        continue;
      }
    }
    const int x = in.Get();
    if (x < 0) break;  // cut off at a token start: what arrived stays
    ++consumed;
    if (stored == kBankSize) return ReadStatus::kBankOverflow;
    if (x != kEd) {
      bank[stored++] = static_cast<uint8_t>(x);
      continue;
    }
    const int y = in.Get();
    if (y < 0) {
      // A lone 0xED as the file's last byte is kept as a literal.
      bank[stored++] = kEd;
      break;
    }
    if (consumed == length && y != kEd) {
      // A lone ED as the block's last byte is a literal, as snapshot writers
      // store it: the byte after it is the next block's, left unread.
      in.Unget(y);
      bank[stored++] = kEd;
      break;
    }
    ++consumed;
    if (y != kEd) {
      if (stored + 2 > kBankSize) return ReadStatus::kBankOverflow;
      bank[stored++] = kEd;
      bank[stored++] = static_cast<uint8_t>(y);
      continue;
    }
    const int n = in.Get();
    const int v = n < 0 ? -1 : in.Get();
    if (v < 0) return ReadStatus::kRunCut;
    consumed += 2;
    if (static_cast<std::size_t>(n) > kBankSize - stored) return ReadStatus::kBankOverflow;
    std::memset(bank + stored, v, static_cast<std::size_t>(n));
    stored += static_cast<std::size_t>(n);
  }
  return ReadStatus::kOk;
}

ReadResult ReadMemoryBlocks(ByteSource& in, int32_t file_length, int32_t data_start,
                            const MemoryImage& image, BlockObserver& observer) {
  // The bytes that the blocks so far take up from the start of the file,
  // counted by their declared sizes, decide when no further block is read.
  int64_t counter = data_start;
  while (counter + 3 < file_length) {
    uint8_t block_header[3];
    for (uint8_t& b : block_header) {
      const int c = in.Get();
      if (c < 0) return {ReadStatus::kBlockHeaderCut, kNoBank};
      b = static_cast<uint8_t>(c);
    }
    const uint16_t length = zx::GetLe16(block_header);
    const int page = block_header[2];
    const uint32_t size = length == kStoredBlock ? kBankSize : length;
    counter += 3 + static_cast<int64_t>(size);

    // A page outside 3-10, or one whose bank the form has no buffer for (a
    // 48 KB snapshot carrying 128 K pages), is passed over unread.
    uint8_t* bank = page >= kFirstRamPage && page <= kLastRamPage
                        ? BankData(image, page - kFirstRamPage)
                        : nullptr;
    if (bank == nullptr) {
      in.Skip(size);
      continue;
    }
    const int number = page - kFirstRamPage;
    observer.BlockStarted(number, length != kStoredBlock);
    if (length == kStoredBlock) {
      if (in.Read(bank, kBankSize) != kBankSize) return {ReadStatus::kStoredBlockCut, number};
    } else {
      const ReadStatus status = DecodeBlock(in, length, bank);
      if (status != ReadStatus::kOk) return {status, number};
    }
    observer.BlockDone();
  }
  return {ReadStatus::kOk, kNoBank};
}

}  // namespace morvane
