/*
 * Turns a snapshot's registers into 26 bytes on its own stack. The caller runs CheckStack first,
 * because PushFrame itself notices only bytes that map to no bank. MakeFrame's result then goes
 * through PushFrame into the bank buffers, and the SP that comes back is where the archive plan
 * starts from.
 */
#include "morvane/magic_frame.h"

#include "common/bytes.h"

namespace morvane {

StackStatus CheckStack(uint16_t sp) {
  if (sp != 0 && sp <= zx::kRamStart) return StackStatus::kInRom;
  // Zero wraps to 0xFFE6 and passes. SP 0x401A would end at 0x4000 and fails; 0x401B ends at
  // 0x4001 and passes.
  if (zx::AddWord(sp, -kFrameBytes) <= zx::kRamStart) return StackStatus::kNoRoom;
  return StackStatus::kOk;
}

scl::MagicFrame MakeFrame(const Z80Header& h) {
  const auto& b = h.bytes;
  scl::MagicFrame frame{};
  frame.pc = ProgramCounter(h);
  frame.af = RegisterPair(h, kZ80A, kZ80F);
  frame.bc = RegisterPair(h, kZ80Bc + 1, kZ80Bc);
  frame.de = RegisterPair(h, kZ80De + 1, kZ80De);
  frame.hl = RegisterPair(h, kZ80Hl + 1, kZ80Hl);
  frame.ix = RegisterPair(h, kZ80Ix + 1, kZ80Ix);
  frame.iy = RegisterPair(h, kZ80Iy + 1, kZ80Iy);
  frame.bc_alt = RegisterPair(h, kZ80BcAlt + 1, kZ80BcAlt);
  frame.de_alt = RegisterPair(h, kZ80DeAlt + 1, kZ80DeAlt);
  frame.hl_alt = RegisterPair(h, kZ80HlAlt + 1, kZ80HlAlt);
  frame.af_alt = RegisterPair(h, kZ80AAlt, kZ80FAlt);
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
    // After a failure the remaining byte of the word is skipped, so the first status stands.
    if (result.status != PushStatus::kOk) return;
    // The subtraction wraps ROM addresses to the top: 0x3FFF becomes 0xFFFF, window 3, which has
    // no bank.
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
