// A whole Z80 snapshot in memory through morvane's core, as the program
// takes it: the header picks the layout (1.45 stored or compressed, the
// blocks of 2.01 and 3.0), the memory image is decoded, the frame pushed
// and the archive laid out.
#include <cstdint>
#include <cstring>

#include "block_checks.h"
#include "common/bytes.h"
#include "fuzz_check.h"
#include "morvane/archive_plan.h"
#include "morvane/byte_source.h"
#include "morvane/magic_frame.h"
#include "morvane/memory_image.h"
#include "morvane/z80_header.h"
#include "morvane/z80_report.h"
#include "windows.h"

using namespace morvane;

namespace {

// The byte at RAM address `a` through the windows.
uint8_t Peek(const MemoryImage& image, uint16_t a) {
  const uint16_t offset = zx::AddWord(a, -static_cast<int32_t>(zx::kRamStart));
  uint8_t* bank = BankData(image, image.page_order[static_cast<std::size_t>(offset >> 14)]);
  FUZZ_CHECK(bank != nullptr);
  return bank[offset & 0x3FFF];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > INT32_MAX) return 0;
  Z80Header s;
  std::memcpy(s.bytes.data(), data, size < kHeaderReadSize ? size : kHeaderReadSize);
  s.file_length = static_cast<int32_t>(size);
  if (s.file_length < kMinFileLength) return 0;
  if (!IsVersion145(s) && !IsVersion201(s) && !IsVersion300(s)) return 0;
  static char report[kReportBufferSize];
  BuildReport(s, report);
  if (!CanMagic48(s) && !CanMagic128(s)) return 0;

  const bool form128 = CanMagic128(s);
  MemoryImage image;
  for (int bank = 0; bank < kBankCount; ++bank) {
    if (FormHasBank(s, bank)) FUZZ_CHECK(AllocBank(image, bank));
    const bool expected = form128 || bank == 1 || bank == 2 || bank == 5;
    FUZZ_CHECK((BankData(image, bank) != nullptr) == expected);
  }
  image.page_order = MakePageOrder(form128, s.bytes[kZ80Port7ffd]);
  // The windows all have a buffer (bank 5 or 2 may be seen twice in the
  // 128 KB form); every other bank with one is a further bank, once.
  int seen[kBankCount] = {};
  for (std::size_t i = 0; i < image.page_order.size(); ++i) {
    const int bank = image.page_order[i];
    if (i < static_cast<std::size_t>(kWindowCount)) {
      FUZZ_CHECK(BankData(image, bank) != nullptr);
      seen[bank] = 1;
    } else if (bank != kNoBank) {
      FUZZ_CHECK(bank >= 0 && bank < kBankCount && seen[bank] == 0);
      seen[bank] = 1;
    }
  }
  for (int bank = 0; bank < kBankCount; ++bank) {
    FUZZ_CHECK(seen[bank] == (BankData(image, bank) != nullptr ? 1 : 0));
  }

  MemorySource in(data, size);
  in.Seek(MemoryDataStart(s));
  if (IsVersion145(s) && !IsCompressed145(s)) {
    FUZZ_CHECK(ReadPlain145(in, image));
    // The data after the header fills the windows in turn, zeros beyond.
    FUZZ_CHECK(zxfuzz::WindowsHold(image, data + kDataStart145, size - kDataStart145));
  } else if (IsVersion145(s)) {
    const ReadStatus status = DecodeCompressed145(in, image);
    FUZZ_CHECK(status == ReadStatus::kOk || status == ReadStatus::kEndOfFile);
    if (status != ReadStatus::kOk) return 0;
    const std::size_t end = in.position();
    FUZZ_CHECK(end >= kDataStart145 + 4u && end <= size);
    FUZZ_CHECK(std::memcmp(data + end - 4, "\x00\xED\xED\x00", 4) == 0);
  } else {
    zxfuzz::Blocks blocks(image);
    const ReadResult r = ReadMemoryBlocks(in, s.file_length, MemoryDataStart(s), image, blocks);
    FUZZ_CHECK(in.position() <= size);
    if (r.status != ReadStatus::kOk) {
      FUZZ_CHECK(r.status != ReadStatus::kEndOfFile);
      if (r.status != ReadStatus::kBlockHeaderCut) FUZZ_CHECK(blocks.open());
      if (r.status != ReadStatus::kBlockHeaderCut) FUZZ_CHECK(BankData(image, r.bank) != nullptr);
      return 0;
    }
    FUZZ_CHECK(r.bank == kNoBank && !blocks.open());
  }

  const uint16_t sp = StackPointer(s);
  if (CheckStack(sp) != StackStatus::kOk) return 0;
  const scl::MagicFrame frame = MakeFrame(s);
  const PushResult pushed = PushFrame(image, sp, frame);
  FUZZ_CHECK(pushed.status == PushStatus::kOk);
  FUZZ_CHECK(pushed.sp == zx::AddWord(sp, -kFrameBytes));
  const auto words = scl::FrameWordsInPushOrder(frame);
  for (int i = 0; i < scl::kFrameWords; ++i) {
    const uint16_t low = zx::AddWord(sp, -2 * (i + 1));
    const uint16_t word =
        static_cast<uint16_t>(Peek(image, low) | Peek(image, zx::AddWord(low, 1)) << 8);
    FUZZ_CHECK(word == words[static_cast<std::size_t>(i)]);
  }

  static ArchivePlan plan;
  PlanArchive(s, image, "GAME.scl", pushed.sp, plan);
  const int files = plan.head[8];
  FUZZ_CHECK(files >= 2 && files <= kMaxFiles + 1);
  FUZZ_CHECK(form128 || files == 2);
  FUZZ_CHECK(std::memcmp(plan.head, "SINCLAIR", 8) == 0);
  FUZZ_CHECK(plan.chunk_count >= 5 && plan.chunk_count <= kMaxChunks);
  FUZZ_CHECK(plan.chunks[0].data == plan.head);
  FUZZ_CHECK(plan.chunks[0].size == scl::kArchiveStartSize + scl::kSclEntrySize * files);
  // The sectors that the entries claim are exactly the bytes after the head.
  std::size_t body = 0;
  for (int i = 1; i < plan.chunk_count; ++i) {
    FUZZ_CHECK(plan.chunks[i].data != nullptr);
    FUZZ_CHECK(plan.chunks[i].size % zx::kSectorSize == 0);
    body += plan.chunks[i].size;
  }
  std::size_t claimed = 0;
  for (int f = 0; f < files; ++f) {
    const uint8_t* entry = plan.head + scl::kArchiveStartSize + scl::kSclEntrySize * f;
    FUZZ_CHECK(entry[8] == (f == 0 ? 'B' : 'C'));
    claimed += entry[13] * zx::kSectorSize;
  }
  FUZZ_CHECK(claimed == body);
  const uint8_t* main_entry = plan.head + scl::kArchiveStartSize + scl::kSclEntrySize;
  FUZZ_CHECK(zx::GetLe16(main_entry + 9) == pushed.sp);
  return 0;
}
