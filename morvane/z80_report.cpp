#include "morvane/z80_report.h"

#include <cstdio>

#include "morvane/text_buffer.h"

namespace morvane {

namespace {

// A register pair with the high byte at `high` and the low byte at `low`.
unsigned Pair(const Snapshot& s, std::size_t high, std::size_t low) {
  return static_cast<unsigned>(s.header[high] * 256 + s.header[low]);
}

}  // namespace

char* BuildReport(const Snapshot& s, char* buffer) {
  const auto& h = s.header;
  const bool extended = IsVersion201(s) || IsVersion300(s);
  const unsigned pc = extended ? Pair(s, kZ80Pc + 1, kZ80Pc) : Pair(s, kZ80Pc145 + 1, kZ80Pc145);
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
                Pair(s, kZ80A, kZ80F), Pair(s, kZ80AAlt, kZ80FAlt),
                Pair(s, kZ80Bc + 1, kZ80Bc), Pair(s, kZ80BcAlt + 1, kZ80BcAlt),
                Pair(s, kZ80De + 1, kZ80De), Pair(s, kZ80DeAlt + 1, kZ80DeAlt),
                Pair(s, kZ80Hl + 1, kZ80Hl), Pair(s, kZ80HlAlt + 1, kZ80HlAlt),
                Pair(s, kZ80Ix + 1, kZ80Ix), Pair(s, kZ80Sp + 1, kZ80Sp),
                Pair(s, kZ80Iy + 1, kZ80Iy), pc, h[kZ80I], h[kZ80R] & 0x7Fu, h[kZ80Iff1],
                h[kZ80Iff2], h[kZ80Mode] & 3u);

  if (IsVersion145(s) && IsSamRomIn(s)) {
    return AppendFormat(buffer, kReportBufferSize, "Basic SamROM switched in");
  }
  if (extended) {
    if (const Machine* machine = FindMachine(s)) {
      AppendFormat(buffer, kReportBufferSize, "%s", machine->name);
    } else {
      AppendFormat(buffer, kReportBufferSize, "unknown type %d", h[kZ80Hardware]);
    }
    if (IsVersion300(s)) {
      if (h[kZ80Rom0] == 0) AppendFormat(buffer, kReportBufferSize, "\n0-1FFF is RAM");
      if (h[kZ80Rom1] == 0) AppendFormat(buffer, kReportBufferSize, "\n2000-3FFF is RAM");
    }
    AppendFormat(buffer, kReportBufferSize, "\n");
    if (ShowsPort7ffd(s)) {
      AppendFormat(buffer, kReportBufferSize, "Port 7FFD = %02X\n", h[kZ80Port7ffd]);
    }
    if (h[kZ80If1Paged] == 0xFF) AppendFormat(buffer, kReportBufferSize, "Interface I ROM paged");
  }
  return TrimTrailing(buffer);
}

}  // namespace morvane
