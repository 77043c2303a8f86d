/*
 * Turns a snapshot header into readable text. The register block is written first and replaces the
 * buffer's content; the rest is appended piece by piece, so the order of the statements is the
 * order of the lines. Which pieces follow depends on the header's version, and a 1.45 snapshot
 * with the SamROM in returns early.
 */
#include "morvane/z80_report.h"

#include <cstdio>

#include "morvane/text_buffer.h"

namespace morvane {

char* BuildReport(const Z80Header& h, char* buffer) {
  const auto& b = h.bytes;
  const bool extended = IsVersion201(h) || IsVersion300(h);
  // RegisterPair takes the high byte's offset first, so the pairs stored low byte first pass
  // offset + 1 before the offset: bytes 34 12 at 2 and 3 print BC as 1234.
  std::snprintf(buffer, kReportBufferSize,
                "AF  = %04X    AF' = %04X\n"
                "BC  = %04X    BC' = %04X\n"
                "DE  = %04X    DE' = %04X\n"
                "HL  = %04X    HL' = %04X\n"
                "IX  = %04X    SP  = %04X\n"
                "IY  = %04X    PC  = %04X\n"
                "I   = %02X      R   = %02X\n"
                "IFF1= %02X      IFF2= %02X\n"
                "IM  = %02X\n",
                RegisterPair(h, kZ80A, kZ80F), RegisterPair(h, kZ80AAlt, kZ80FAlt),
                RegisterPair(h, kZ80Bc + 1, kZ80Bc), RegisterPair(h, kZ80BcAlt + 1, kZ80BcAlt),
                RegisterPair(h, kZ80De + 1, kZ80De), RegisterPair(h, kZ80DeAlt + 1, kZ80DeAlt),
                RegisterPair(h, kZ80Hl + 1, kZ80Hl), RegisterPair(h, kZ80HlAlt + 1, kZ80HlAlt),
                RegisterPair(h, kZ80Ix + 1, kZ80Ix), RegisterPair(h, kZ80Sp + 1, kZ80Sp),
                RegisterPair(h, kZ80Iy + 1, kZ80Iy), ProgramCounter(h), b[kZ80I], b[kZ80R] & 0x7Fu,
                b[kZ80Iff1], b[kZ80Iff2], b[kZ80Mode] & 3u);

  if (IsVersion145(h) && IsSamRomIn(h)) {
    return AppendFormat(buffer, kReportBufferSize, "Basic SamROM switched in");
  }
  if (extended) {
    if (const Machine* machine = FindMachine(h)) {
      AppendFormat(buffer, kReportBufferSize, "%s", machine->name);
    } else {
      AppendFormat(buffer, kReportBufferSize, "unknown type %d", b[kZ80Hardware]);
    }
    if (IsVersion300(h)) {
      // Asked of version 3.0 alone: in 2.01 the memory data begin at byte 55, so bytes 61 and 62
      // are not header there. Each note opens with the newline that ends the line before it.
      if (b[kZ80Rom0] == 0) AppendFormat(buffer, kReportBufferSize, "\n0-1FFF is RAM");
      if (b[kZ80Rom1] == 0) AppendFormat(buffer, kReportBufferSize, "\n2000-3FFF is RAM");
    }
    AppendFormat(buffer, kReportBufferSize, "\n");
    if (ShowsPort7ffd(h)) {
      AppendFormat(buffer, kReportBufferSize, "Port 7FFD = %02X\n", b[kZ80Port7ffd]);
    }
    if (IsInterface1RomPaged(h)) AppendFormat(buffer, kReportBufferSize, "Interface I ROM paged");
  }
  return TrimTrailing(buffer);
}

}  // namespace morvane
