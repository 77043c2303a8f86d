/*
 * Classifies a snapshot by its raw header bytes and file length, and reads registers from it. The
 * version tests choose the machine table, FindMachine looks the hardware id up there, and the
 * magic, port and ROM answers follow from the row found. Nothing is cached: the answers are worked
 * out from the header as it stands, so both its bytes and file_length must be filled in before. A
 * null row stands for version 1.45, an unknown format or an unlisted id.
 */
#include "morvane/z80_header.h"

#include "common/bytes.h"

namespace morvane {

namespace {

// The hardware modes of each version, one row per machine.
constexpr Machine kMachines201[] = {
    {0, "Speccy 48", MagicSupport::k48, false, RomInterface::kNone},
    {1, "Speccy 48 + IF 1", MagicSupport::k48, false, RomInterface::kInterface1},
    {2, "SamRAM", MagicSupport::kNone, false, RomInterface::kNone},
    {3, "Speccy 128", MagicSupport::k128, true, RomInterface::kNone},
    {4, "Speccy 128 + IF 1", MagicSupport::k128, true, RomInterface::kInterface1},
};

// An id has meaning only with its version: 3 is a Speccy 128 in the table above but a 48 K machine
// with M.G.T. here, so the tables cannot be merged.
constexpr Machine kMachines300[] = {
    {0, "Speccy 48", MagicSupport::k48, false, RomInterface::kNone},
    {1, "Speccy 48 + IF 1", MagicSupport::k48, false, RomInterface::kInterface1},
    {2, "SamRAM", MagicSupport::kNone, false, RomInterface::kNone},
    {3, "Speccy 48 + M.G.T.", MagicSupport::k48, false, RomInterface::kMgt},
    {4, "Speccy 128", MagicSupport::k128, true, RomInterface::kNone},
    {5, "Speccy 128 + IF 1", MagicSupport::k128, true, RomInterface::kInterface1},
    {6, "Speccy 128 + M.G.T.", MagicSupport::k128, true, RomInterface::kMgt},
    {7, "Speccy +3", MagicSupport::kNone, true, RomInterface::kNone},
    {8, "Speccy +3", MagicSupport::kNone, true, RomInterface::kNone},
    {9, "Pentagon (128K)", MagicSupport::k128, true, RomInterface::kNone},
    {10, "Scorpion (256K)", MagicSupport::kNone, true, RomInterface::kNone},
    {11, "Didaktik-Kompakt", MagicSupport::k48, false, RomInterface::kNone},
    {12, "Spectrum +2", MagicSupport::k128, true, RomInterface::kNone},
    {13, "Spectrum +2A", MagicSupport::kNone, true, RomInterface::kNone},
    {14, "TC2048", MagicSupport::kNone, false, RomInterface::kNone},
    {15, "TC2068", MagicSupport::kNone, false, RomInterface::kNone},
    {128, "TS2068", MagicSupport::kNone, false, RomInterface::kNone},
};

template <std::size_t N>
const Machine* Lookup(const Machine (&table)[N], uint8_t id) {
  // Ids are searched for, not used as an index, because the version 3.0 table jumps from 15 to
  // 128.
  for (const Machine& m : table) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// The file must reach past `data_start`, so a header with no memory byte after it is not
// recognised.
bool HasExtraHeader(const Z80Header& h, uint8_t extra_length, int32_t data_start) {
  return !IsVersion145(h) && h.file_length > data_start && h.bytes[kZ80ExtraLength + 1] == 0 &&
         h.bytes[kZ80ExtraLength] == extra_length;
}

// The byte at `offset` is 0xFF and the machine has the interface it speaks of.
bool IsRomPaged(const Z80Header& h, RomInterface rom_interface, std::size_t offset) {
  const Machine* m = FindMachine(h);
  return m != nullptr && m->rom_interface == rom_interface && h.bytes[offset] == 0xFF;
}

// Neither the Interface I ROM nor the M.G.T. ROM is paged in.
bool NoForeignRom(const Z80Header& h) { return !IsInterface1RomPaged(h) && !IsMgtRomPaged(h); }

}  // namespace

// A nonzero word in this field decides alone; HasExtraHeader refuses such a header, which keeps
// 1.45 apart from the later versions.
bool IsVersion145(const Z80Header& h) {
  return h.bytes[kZ80Pc145] != 0 || h.bytes[kZ80Pc145 + 1] != 0;
}

bool IsVersion201(const Z80Header& h) { return HasExtraHeader(h, kExtraLength201, kDataStart201); }

bool IsVersion300(const Z80Header& h) {
  return HasExtraHeader(h, kExtraLength300, kDataStart300) ||
         HasExtraHeader(h, kExtraLength300Long, kDataStart300Long);
}

bool IsSamRomIn(const Z80Header& h) { return (h.bytes[kZ80Flags] & 0x10) != 0; }

bool IsCompressed145(const Z80Header& h) { return (h.bytes[kZ80Flags] & 0x20) != 0; }

const Machine* FindMachine(const Z80Header& h) {
  if (IsVersion145(h)) return nullptr;
  const uint8_t id = h.bytes[kZ80Hardware];
  if (IsVersion201(h)) return Lookup(kMachines201, id);
  if (IsVersion300(h)) return Lookup(kMachines300, id);
  return nullptr;
}

bool ShowsPort7ffd(const Z80Header& h) {
  if (const Machine* m = FindMachine(h)) return m->has_port_7ffd;
  // An id that version 2.01 leaves undefined shows the port line as the
  // version 3.0 machine of that id would.
  if (IsVersion201(h)) {
    // Id 7, for example, has no row in the 2.01 table, yet shows the port because its 3.0 row has
    // one.
    const Machine* m = Lookup(kMachines300, h.bytes[kZ80Hardware]);
    return m != nullptr && m->has_port_7ffd;
  }
  return false;
}

bool IsInterface1RomPaged(const Z80Header& h) {
  return IsRomPaged(h, RomInterface::kInterface1, kZ80If1Paged);
}

// Only version 3.0 has M.G.T. machines, and byte 59.
bool IsMgtRomPaged(const Z80Header& h) { return IsRomPaged(h, RomInterface::kMgt, kZ80MgtPaged); }

bool CanMagic48(const Z80Header& h) {
  // Version 1.45 has no machine row, so bit 4 of the flags decides alone.
  if (IsVersion145(h)) return !IsSamRomIn(h);
  const Machine* m = FindMachine(h);
  return m != nullptr && m->support == MagicSupport::k48 && NoForeignRom(h);
}

bool CanMagic128(const Z80Header& h) {
  const Machine* m = FindMachine(h);
  return m != nullptr && m->support == MagicSupport::k128 && NoForeignRom(h);
}

// Whatever is not fit for the 128 K form comes out as k48, even a snapshot that neither form can
// take, so CanMagic48 or CanMagic128 has to be asked first.
scl::Form MagicForm(const Z80Header& h) {
  return CanMagic128(h) ? scl::Form::k128 : scl::Form::k48;
}

bool IsInterruptMode2(const Z80Header& h) { return (h.bytes[kZ80Mode] & 3) == 2; }

int32_t MemoryDataStart(const Z80Header& h) {
  if (IsVersion145(h)) return kDataStart145;
  // An unrecognised header also gets the 2.01 start.
  if (!IsVersion300(h)) return kDataStart201;
  return h.bytes[kZ80ExtraLength] == kExtraLength300Long ? kDataStart300Long : kDataStart300;
}

uint16_t ProgramCounter(const Z80Header& h) {
  // In the later versions the 1.45 field is zero, or they would not have been recognised, so PC
  // comes from the other field.
  const bool extended = IsVersion201(h) || IsVersion300(h);
  return zx::GetLe16(h.bytes.data() + (extended ? kZ80Pc : kZ80Pc145));
}

uint16_t StackPointer(const Z80Header& h) { return zx::GetLe16(h.bytes.data() + kZ80Sp); }

uint16_t RegisterPair(const Z80Header& h, std::size_t high, std::size_t low) {
  return static_cast<uint16_t>(h.bytes[high] << 8 | h.bytes[low]);
}

}  // namespace morvane
