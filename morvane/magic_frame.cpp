#include "morvane/magic_frame.h"

#include "common/bytes.h"

namespace morvane {

using zx::GetLe16;

StackStatus CheckStack(uint16_t sp) {
  if (sp != 0 && sp <= zx::kRamStart) return StackStatus::kInRom;
  if (zx::AddWord(sp, -kFrameBytes) <= zx::kRamStart) return StackStatus::kNoRoom;
  return StackStatus::kOk;
}

scl::MagicFrame MakeFrame(const Z80Header& h) {
  const uint8_t* b = h.bytes.data();
  auto pair = [b](std::size_t high, std::size_t low) {
    return static_cast<uint16_t>(b[high] << 8 | b[low]);
  };
  scl::MagicFrame frame{};
  frame.pc = ProgramCounter(h);
  frame.af = pair(kZ80A, kZ80F);
  frame.bc = GetLe16(b + kZ80Bc);
  frame.de = GetLe16(b + kZ80De);
  frame.hl = GetLe16(b + kZ80Hl);
  frame.ix = GetLe16(b + kZ80Ix);
  frame.iy = GetLe16(b + kZ80Iy);
  frame.bc_alt = GetLe16(b + kZ80BcAlt);
  frame.de_alt = GetLe16(b + kZ80DeAlt);
  frame.hl_alt = GetLe16(b + kZ80HlAlt);
  frame.af_alt = pair(kZ80AAlt, kZ80FAlt);
  frame.interrupt_state = b[kZ80Iff2] != 0 ? 0x04 : 0x00;
  frame.i = b[kZ80I];
  frame.r = b[kZ80R] & 0x7F;  // bit 7 of R is not restored
  return frame;
}

PushResult PushFrame(const MemoryImage& image, uint16_t sp, const scl::MagicFrame& frame) {
  PushResult result;
  // Address A lies in window (A - 0x4000) >> 14 at offset (A - 0x4000) & 0x3FFF;
  // a word may straddle two windows, so each byte is mapped on its own.
  auto store = [&image, &result](uint16_t address, uint8_t value, bool is_high) {
    if (result.status != PushStatus::kOk) return;
    const uint16_t a = zx::AddWord(address, -static_cast<int32_t>(zx::kRamStart));
    const int window = a >> 14;
    uint8_t* bank = window < kWindowCount
                        ? BankData(image, image.page_order[static_cast<std::size_t>(window)])
                        : nullptr;
    if (bank == nullptr) {
      result.status = is_high ? PushStatus::kHighUnmapped : PushStatus::kLowUnmapped;
      return;
    }
    bank[a & 0x3FFF] = value;
  };
  for (uint16_t word : scl::FrameWordsInPushOrder(frame)) {
    sp = scl::PushWord(sp, word, store);
    if (result.status != PushStatus::kOk) break;
  }
  result.sp = sp;
  return result;
}

}  // namespace morvane
