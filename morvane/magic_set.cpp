#include "morvane/magic_set.h"

#include <cstring>
#include <string>

#include "common/bytes.h"
#include "morvane/archive_plan.h"
#include "morvane/byte_source.h"
#include "morvane/magic_frame.h"
#include "morvane/memory_image.h"
#include "morvane/z80_header.h"
#include "scl/scl_archive.h"

namespace morvane {
namespace {

MagicSet Refused(const char* text) {
  MagicSet set;
  set.refusal = text;
  return set;
}

// The progress lines are the program's; nothing is shown here.
class Quiet : public BlockObserver {
 public:
  void BlockStarted(int, bool) override {}
  void BlockDone() override {}
};

}  // namespace

MagicSet MakeMagicSet(const uint8_t* bytes, std::size_t size, const char* output_path) {
  Z80Header h;
  if (size < static_cast<std::size_t>(kMinFileLength) || size > 0x7FFFFFFF) {
    return Refused("not a Z80 snapshot");
  }
  h.file_length = static_cast<int32_t>(size);
  std::memcpy(h.bytes.data(), bytes, size < kHeaderReadSize ? size : kHeaderReadSize);
  if (!IsVersion145(h) && !IsVersion201(h) && !IsVersion300(h)) {
    return Refused("Unknown or non-standard Z80 snapshot format.");
  }
  if (!CanMagic48(h) && !CanMagic128(h)) {
    return Refused("I cannot create magic file(s) for this snapshot.");
  }
  MemoryImage image;
  for (int bank = 0; bank < kBankCount; ++bank) {
    if (FormHasBank(h, bank) && !AllocBank(image, bank)) return Refused("Memory problem");
  }
  image.page_order = MakePageOrder(CanMagic128(h), h.bytes[kZ80Port7ffd]);
  MemorySource in(bytes, size);
  in.Seek(MemoryDataStart(h));
  if (IsVersion145(h) && !IsCompressed145(h)) {
    if (!ReadPlain145(in, image)) return Refused("Unexpected EOF");
  } else if (IsVersion145(h)) {
    if (DecodeCompressed145(in, image) == ReadStatus::kEndOfFile) return Refused("Unexpected EOF");
  } else {
    Quiet quiet;
    const ReadResult r = ReadMemoryBlocks(in, h.file_length, MemoryDataStart(h), image, quiet);
    if (r.status == ReadStatus::kBankOverflow) {
      return Refused(("Bank " + std::to_string(r.bank) + " overflow !").c_str());
    }
    if (r.status != ReadStatus::kOk) return Refused("Unexpected EOF");
  }

  const uint16_t sp = StackPointer(h);
  const StackStatus stack = CheckStack(sp);
  if (stack == StackStatus::kInRom) return Refused("Ooops - stack pointer in ROM :-) ...");
  if (stack == StackStatus::kNoRoom) {
    return Refused(
        "Sorry, but I cannot create magic file for this snapshot (lost space at the stack)");
  }
  const PushResult pushed = PushFrame(image, sp, MakeFrame(h));
  if (pushed.status != PushStatus::kOk) return Refused("Internal error !");

  ArchivePlan plan;
  PlanArchive(h, image, output_path, pushed.sp, plan);
  MagicSet set;
  uint32_t sum = 0;
  for (int i = 0; i < plan.chunk_count; ++i) {
    const uint8_t* data = plan.chunks[i].data;
    set.archive.insert(set.archive.end(), data, data + plan.chunks[i].size);
    sum = scl::AddToChecksum(sum, data, plan.chunks[i].size);
  }
  uint8_t tail[scl::kChecksumSize];
  zx::PutLe32(tail, sum);
  set.archive.insert(set.archive.end(), tail, tail + sizeof tail);
  set.made = true;
  return set;
}

}  // namespace morvane
