#include "morvane/z80_header.h"

#include "common/bytes.h"

namespace morvane {

namespace {

bool HasExtraHeader(const Snapshot& s, uint8_t extra_length, int32_t data_start) {
  return !IsVersion145(s) && s.file_length > data_start && s.header[kZ80ExtraLength + 1] == 0 &&
         s.header[kZ80ExtraLength] == extra_length;
}

// Neither the Interface I ROM nor (version 3.0) the M.G.T. ROM is paged in.
bool NoForeignRom(const Snapshot& s, bool version300) {
  return s.header[kZ80If1Paged] != 0xFF && (!version300 || s.header[kZ80MgtPaged] != 0xFF);
}

}  // namespace

bool IsVersion145(const Snapshot& s) {
  return s.header[kZ80Pc145] != 0 || s.header[kZ80Pc145 + 1] != 0;
}

bool IsVersion201(const Snapshot& s) { return HasExtraHeader(s, kExtraLength201, kDataStart201); }

bool IsVersion300(const Snapshot& s) {
  return HasExtraHeader(s, kExtraLength300, kDataStart300) ||
         HasExtraHeader(s, kExtraLength300Long, kDataStart300Long);
}

bool IsSamRomIn(const Snapshot& s) { return (s.header[kZ80Flags] & 0x10) != 0; }

bool IsCompressed145(const Snapshot& s) { return (s.header[kZ80Flags] & 0x20) != 0; }

bool CanMagic48(const Snapshot& s) {
  const uint8_t mode = s.header[kZ80Hardware];
  if (IsVersion145(s)) return !IsSamRomIn(s);
  if (IsVersion201(s)) return NoForeignRom(s, false) && (mode == 0 || mode == 1);
  if (IsVersion300(s)) {
    return NoForeignRom(s, true) && (mode == 0 || mode == 1 || mode == 3 || mode == 11);
  }
  return false;
}

bool CanMagic128(const Snapshot& s) {
  const uint8_t mode = s.header[kZ80Hardware];
  if (IsVersion145(s)) return false;
  if (IsVersion201(s)) return NoForeignRom(s, false) && (mode == 3 || mode == 4);
  if (IsVersion300(s)) {
    return NoForeignRom(s, true) &&
           (mode == 4 || mode == 5 || mode == 6 || mode == 9 || mode == 12);
  }
  return false;
}

scl::Form MagicForm(const Snapshot& s) { return CanMagic128(s) ? scl::Form::k128 : scl::Form::k48; }

bool IsInterruptMode2(const Snapshot& s) { return (s.header[kZ80Mode] & 3) == 2; }

int32_t MemoryDataStart(const Snapshot& s) {
  if (IsVersion145(s)) return kDataStart145;
  if (!IsVersion300(s)) return kDataStart201;
  return s.header[kZ80ExtraLength] == kExtraLength300Long ? kDataStart300Long : kDataStart300;
}

uint16_t ProgramCounter(const Snapshot& s) {
  const bool extended = IsVersion201(s) || IsVersion300(s);
  return zx::GetLe16(s.header.data() + (extended ? kZ80Pc : kZ80Pc145));
}

uint16_t StackPointer(const Snapshot& s) { return zx::GetLe16(s.header.data() + kZ80Sp); }

}  // namespace morvane
