// The Z80 snapshot header: its fields, the format version and which magic
// set (48 KB or 128 KB) can be made from it.
#ifndef ZX_MORVANE_Z80_HEADER_H
#define ZX_MORVANE_Z80_HEADER_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "scl/scl_archive.h"

namespace morvane {

constexpr std::size_t kHeaderReadSize = 256;  // bytes read from the file's start
constexpr int32_t kMinFileLength = 31;        // 30 bytes or less is no snapshot

// Offsets into the header bytes.
constexpr std::size_t kZ80A = 0;
constexpr std::size_t kZ80F = 1;
constexpr std::size_t kZ80Bc = 2;
constexpr std::size_t kZ80Hl = 4;
constexpr std::size_t kZ80Pc145 = 6;
constexpr std::size_t kZ80Sp = 8;
constexpr std::size_t kZ80I = 10;
constexpr std::size_t kZ80R = 11;
constexpr std::size_t kZ80Flags = 12;  // bit 4 SamROM, bit 5 compressed (1.45)
constexpr std::size_t kZ80De = 13;
constexpr std::size_t kZ80BcAlt = 15;
constexpr std::size_t kZ80DeAlt = 17;
constexpr std::size_t kZ80HlAlt = 19;
constexpr std::size_t kZ80AAlt = 21;
constexpr std::size_t kZ80FAlt = 22;
constexpr std::size_t kZ80Iy = 23;
constexpr std::size_t kZ80Ix = 25;
constexpr std::size_t kZ80Iff1 = 27;
constexpr std::size_t kZ80Iff2 = 28;
constexpr std::size_t kZ80Mode = 29;         // bits 0-1: interrupt mode
constexpr std::size_t kZ80ExtraLength = 30;  // additional header length
constexpr std::size_t kZ80Pc = 32;
constexpr std::size_t kZ80Hardware = 34;
constexpr std::size_t kZ80Port7ffd = 35;
constexpr std::size_t kZ80If1Paged = 36;
constexpr std::size_t kZ80MgtPaged = 59;
constexpr std::size_t kZ80Rom0 = 61;  // 0x0000-0x1FFF is ROM (3.0)
constexpr std::size_t kZ80Rom1 = 62;  // 0x2000-0x3FFF is ROM (3.0)

constexpr uint8_t kExtraLength201 = 23;
constexpr uint8_t kExtraLength300 = 54;
// Version 3.0 with the +3's port 0x1FFD byte at offset 86, which is not used.
constexpr uint8_t kExtraLength300Long = 55;
constexpr int32_t kDataStart145 = 30;
constexpr int32_t kDataStart201 = 30 + 2 + kExtraLength201;          // 55
constexpr int32_t kDataStart300 = 30 + 2 + kExtraLength300;          // 86
constexpr int32_t kDataStart300Long = 30 + 2 + kExtraLength300Long;  // 87

// The header of a Z80 snapshot: the first bytes of the file (zero beyond a
// short file) and the file's length.
struct Z80Header {
  std::array<uint8_t, kHeaderReadSize> bytes{};
  int32_t file_length = -1;
};

// What a magic set can be made of: none, or the 48 KB or the 128 KB form.
enum class MagicSupport { kNone, k48, k128 };

// The interface whose own ROM a machine can have paged in, and so which
// header byte says it is: byte 36 for the Interface I, byte 59 for the
// M.G.T. On the other machines both bytes mean nothing and are not read
// (writers leave them unset, 0xFF is seen).
enum class RomInterface { kNone, kInterface1, kMgt };

// One machine of a version's hardware-mode list.
struct Machine {
  uint8_t id;                  // header byte 34
  const char* name;            // as the report prints it
  MagicSupport support;        // when no foreign ROM is paged in
  bool has_port_7ffd;          // the report shows the paging port
  RomInterface rom_interface;  // whose ROM byte 36 or 59 may say is paged in
};

// The machine of a version 2.01 or 3.0 snapshot; null for an id that its
// version does not define, and for version 1.45.
const Machine* FindMachine(const Z80Header& h);
// Whether the report shows the port line.
bool ShowsPort7ffd(const Z80Header& h);

bool IsVersion145(const Z80Header& h);
bool IsVersion201(const Z80Header& h);
bool IsVersion300(const Z80Header& h);
bool IsSamRomIn(const Z80Header& h);
bool IsCompressed145(const Z80Header& h);  // bit 5 of the flag byte
// Byte 36 is 0xFF on a machine with an Interface I.
bool IsInterface1RomPaged(const Z80Header& h);
// Byte 59 is 0xFF on a version 3.0 machine with an M.G.T.
bool IsMgtRomPaged(const Z80Header& h);
bool CanMagic48(const Z80Header& h);
bool CanMagic128(const Z80Header& h);

// The 128 KB form when CanMagic128 holds, else the 48 KB form.
scl::Form MagicForm(const Z80Header& h);
// Interrupt mode 2 marks the magic names with '$'.
bool IsInterruptMode2(const Z80Header& h);
// Where the memory data begins: 30, 55, 86 or 87.
int32_t MemoryDataStart(const Z80Header& h);
// The program counter: bytes 32-33 in versions 2.01 and 3.0, else 6-7.
uint16_t ProgramCounter(const Z80Header& h);
uint16_t StackPointer(const Z80Header& h);
// A register pair with its high byte at offset `high` and its low byte at
// `low`: AF and AF' stand high byte first, every other pair low byte first.
uint16_t RegisterPair(const Z80Header& h, std::size_t high, std::size_t low);

}  // namespace morvane

#endif
