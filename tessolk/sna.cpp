/*
 * Converts a snapshot to an archive inside one buffer, so the order of calls matters. PushSnaFrame
 * reads the registers from the header and stores them in the RAM image; BuildArchiveHead then
 * overwrites the header bytes they came from; ArchiveChecksum comes last, over the finished bytes.
 * The report and the stack check also need the header as it was read.
 */
#include "tessolk/sna.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "common/platform.h"
#include "scl/scl_archive.h"

namespace tessolk {

using zx::GetLe16;

std::string FormatRegisterReport(const uint8_t* h) {
  char text[512];
  // R is shown without bit 7, while the frame keeps the whole byte; IFF2 is bit 2 of the interrupt
  // byte.
  std::snprintf(text, sizeof text,
                "AF     = %04X    AF' = %04X\n"
                "BC     = %04X    BC' = %04X\n"
                "DE     = %04X    DE' = %04X\n"
                "HL     = %04X    HL' = %04X\n"
                "IX     = %04X    SP  = %04X\n"
                "IY     = %04X\n"
                "I      = %02X      R   = %02X\n"
                "IFF2   = %d       IM  = %d\n"
                "BORDER = %d\n",
                GetLe16(h + kSnaAf), GetLe16(h + kSnaAfAlt), GetLe16(h + kSnaBc),
                GetLe16(h + kSnaBcAlt), GetLe16(h + kSnaDe), GetLe16(h + kSnaDeAlt),
                GetLe16(h + kSnaHl), GetLe16(h + kSnaHlAlt), GetLe16(h + kSnaIx),
                GetLe16(h + kSnaSp), GetLe16(h + kSnaIy), h[kSnaI], h[kSnaR] & 0x7F,
                (h[kSnaInterrupt] & 0x04) != 0 ? 1 : 0, h[kSnaInterruptMode] & 3,
                h[kSnaBorder] & 7);
  return text;
}

bool StackPointerAccepted(uint16_t sp) {
  // SP 0 passes because the first push wraps to the top of memory. Otherwise twelve words, 24
  // bytes, must fit: 0x4019 leaves 0x4001 and passes, 0x4018 leaves 0x4000 and does not. Testing
  // SP itself first keeps a small value from passing by wrapping round to a high address.
  return sp == 0 || (sp > 0x4000 && zx::AddWord(sp, -24) > 0x4000);
}

uint16_t PushSnaFrame(uint8_t* buffer) {
  const uint8_t* h = buffer;
  scl::MagicFrame frame{};
  frame.af = GetLe16(h + kSnaAf);
  frame.bc = GetLe16(h + kSnaBc);
  frame.de = GetLe16(h + kSnaDe);
  frame.hl = GetLe16(h + kSnaHl);
  frame.ix = GetLe16(h + kSnaIx);
  frame.iy = GetLe16(h + kSnaIy);
  frame.bc_alt = GetLe16(h + kSnaBcAlt);
  frame.de_alt = GetLe16(h + kSnaDeAlt);
  frame.hl_alt = GetLe16(h + kSnaHlAlt);
  frame.af_alt = GetLe16(h + kSnaAfAlt);
  frame.interrupt_state = h[kSnaInterrupt];  // the whole byte, as stored
  frame.i = h[kSnaI];
  frame.r = h[kSnaR];  // all eight bits
  const auto words = scl::FrameWordsInPushOrder(frame);
  auto store = [buffer](uint16_t address, uint8_t value, bool) {
    // Address 0xFFFF maps to index 49178, the buffer's last byte. One below RAM would land in the
    // header or before the buffer, so it is dropped.
    if (address >= zx::kRamStart) buffer[address - zx::kRamStart + kSnaHeaderSize] = value;
  };
  uint16_t sp = GetLe16(h + kSnaSp);
  // The PC already lies on the snapshot's stack: push from AF on.
  for (int i = 1; i < scl::kFrameWords; ++i) sp = scl::PushWord(sp, words[i], store);
  return sp;
}

void BuildArchiveHead(uint8_t* buffer, uint16_t frame_start) {
  const bool interrupt_mode2 = buffer[kSnaInterruptMode] == 2;
  const scl::NameBlock name =
      scl::MakeMagicName("@", scl::Form::k48, interrupt_mode2, scl::kNoSuffix);
  scl::EncodeArchiveStart(1, buffer);
  scl::EncodeEntry(name.text, frame_start, 0, scl::kMainSectors, buffer + scl::kArchiveStartSize);
}

uint32_t ArchiveChecksum(const uint8_t* buffer) {
  // Bytes 23 to 26, left over from the SNA header, are skipped because WriteArchive does not write
  // them either.
  uint32_t sum = scl::AddToChecksum(0, buffer, kArchiveHeadSize);
  return scl::AddToChecksum(sum, buffer + kSnaHeaderSize, zx::kRam48Size);
}

bool MakeOutputName(const char* input, char* out, std::size_t size) {
  const char* base = zx::BaseName(input);
  if (base == nullptr) base = "";
  const std::size_t length = std::strlen(base);
  // Searching the base name alone keeps a dot in a directory name from counting. The last dot
  // cuts, so game.v2.sna becomes game.v2.scl.
  const char* dot = std::strrchr(base, '.');
  const std::size_t kept = dot == nullptr ? length : static_cast<std::size_t>(dot - base);
  // The extension takes four bytes and the terminator one, so 256 bytes leave room for 251 kept
  // characters. On failure `out` is untouched.
  if (kept + 4 + 1 > size) return false;
  std::memcpy(out, base, kept);
  std::memcpy(out + kept, ".scl", 5);
  return true;
}

}  // namespace tessolk
