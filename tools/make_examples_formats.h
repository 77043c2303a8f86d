// Writers of Z80 snapshots (version 1.45 plain and compressed, 2.01, 3.0)
// for the samples and the benchmark batch, written from the format's
// published description; they share no code with the programs that read
// them.
#ifndef ZX_TOOLS_MAKE_EXAMPLES_FORMATS_H
#define ZX_TOOLS_MAKE_EXAMPLES_FORMATS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zxexamples {

using Bytes = std::vector<uint8_t>;
constexpr std::size_t kBankSize = 16384;
using Bank = std::array<uint8_t, kBankSize>;

inline void AppendLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Processor state as a snapshot keeps it.
struct Registers {
  uint8_t a = 0, f = 0, a_alt = 0, f_alt = 0;
  uint16_t bc = 0, de = 0, hl = 0, bc_alt = 0, de_alt = 0, hl_alt = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
  uint8_t i = 0, r = 0, iff1 = 0, iff2 = 0, im = 1, border = 0;
};

// The Z80 run-length code: ED ED n v for a run of n bytes v, used for runs
// of five or more and for any run of ED bytes; the byte after a single ED
// is always written as it is, so that it cannot start a run.
inline Bytes Z80Compress(const uint8_t* data, std::size_t size) {
  Bytes out;
  std::size_t i = 0;
  while (i < size) {
    const uint8_t value = data[i];
    std::size_t run = 1;
    while (i + run < size && run < 255 && data[i + run] == value) ++run;
    if (run >= 5 || (value == 0xED && run >= 2)) {
      out.push_back(0xED);
      out.push_back(0xED);
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(value);
      i += run;
      continue;
    }
    out.push_back(value);
    ++i;
    if (value == 0xED && i < size) out.push_back(data[i++]);
  }
  return out;
}

// The 30-byte header that every version starts with; `pc` goes in bytes 6-7
// only for version 1.45 (versions 2.01 and 3.0 keep 0 there).
inline Bytes Z80MainHeader(const Registers& regs, bool version145, bool compressed) {
  Bytes h;
  h.push_back(regs.a);                                // 0: A
  h.push_back(regs.f);                                // 1: F
  AppendLe16(h, regs.bc);                             // 2: BC
  AppendLe16(h, regs.hl);                             // 4: HL
  AppendLe16(h, version145 ? regs.pc : 0);            // 6: PC (0: later versions)
  AppendLe16(h, regs.sp);                             // 8: SP
  h.push_back(regs.i);                                // 10: I
  h.push_back(regs.r & 0x7F);                         // 11: R, low 7 bits
  h.push_back(static_cast<uint8_t>((regs.r >> 7) |    // 12: R bit 7,
                                   ((regs.border & 7) << 1) |  // border,
                                   (compressed ? 0x20 : 0)));  // compression
  AppendLe16(h, regs.de);                             // 13: DE
  AppendLe16(h, regs.bc_alt);                         // 15: BC'
  AppendLe16(h, regs.de_alt);                         // 17: DE'
  AppendLe16(h, regs.hl_alt);                         // 19: HL'
  h.push_back(regs.a_alt);                            // 21: A'
  h.push_back(regs.f_alt);                            // 22: F'
  AppendLe16(h, regs.iy);                             // 23: IY
  AppendLe16(h, regs.ix);                             // 25: IX
  h.push_back(regs.iff1);                             // 27: IFF1
  h.push_back(regs.iff2);                             // 28: IFF2
  h.push_back(regs.im & 3);                           // 29: interrupt mode
  return h;
}

// Version 1.45: the 48 KB from 0x4000 on, plain or compressed with the
// end marker 00 ED ED 00.
inline Bytes Z80Version145(const Registers& regs, const Bank& at4000, const Bank& at8000,
                           const Bank& atC000, bool compressed) {
  Bytes out = Z80MainHeader(regs, true, compressed);
  Bytes ram;
  for (const Bank* bank : {&at4000, &at8000, &atC000}) ram.insert(ram.end(), bank->begin(), bank->end());
  if (!compressed) {
    out.insert(out.end(), ram.begin(), ram.end());
    return out;
  }
  const Bytes packed = Z80Compress(ram.data(), ram.size());
  out.insert(out.end(), packed.begin(), packed.end());
  for (uint8_t b : {0x00, 0xED, 0xED, 0x00}) out.push_back(b);
  return out;
}

// One memory block of version 2.01 or 3.0: compressed, or stored as it is
// with the length 0xFFFF.
struct Z80Block {
  uint8_t page;       // 3..10 for RAM bank page - 3; 48 KB: 8, 4, 5
  const Bank* data;
  bool stored = false;
};

struct Z80Extra {
  bool version3 = false;  // additional header of 54 bytes, else 23
  uint8_t hardware = 0;   // byte 34: machine
  uint8_t port7ffd = 0;   // byte 35: last value written to port 0x7FFD
  uint8_t ay_last = 0;    // byte 38: last register selected on port 0xFFFD
  bool ram_at_0000 = false;  // bytes 61 and 62 (version 3.0): 0 when RAM
};

inline Bytes Z80Version2or3(const Registers& regs, const Z80Extra& extra,
                            const std::vector<Z80Block>& blocks) {
  Bytes out = Z80MainHeader(regs, false, false);
  const uint16_t extra_length = extra.version3 ? 54 : 23;
  AppendLe16(out, extra_length);              // 30: additional header length
  AppendLe16(out, regs.pc);                   // 32: PC
  out.push_back(extra.hardware);              // 34: hardware mode
  out.push_back(extra.port7ffd);              // 35: port 0x7FFD
  out.push_back(0);                           // 36: Interface I ROM not paged
  out.push_back(0x04);                        // 37: AY sound in use
  out.push_back(extra.ay_last);               // 38: port 0xFFFD
  for (int r = 0; r < 16; ++r) out.push_back(static_cast<uint8_t>(r * 11));  // 39: AY registers
  if (extra.version3) {
    AppendLe16(out, 0x1234);                  // 55: T state counter, low word
    out.push_back(1);                         // 57: T state counter, high byte
    out.push_back(0);                         // 58: Spectator flag
    out.push_back(0);                         // 59: M.G.T. ROM not paged
    out.push_back(0);                         // 60: Multiface ROM not paged
    out.push_back(extra.ram_at_0000 ? 0 : 0xFF);  // 61: 0x0000-0x1FFF
    out.push_back(extra.ram_at_0000 ? 0 : 0xFF);  // 62: 0x2000-0x3FFF
    for (int k = 0; k < 20; ++k) out.push_back(0);  // 63: joystick key mappings
    out.push_back(0);                         // 83: M.G.T. type
    out.push_back(0);                         // 84: Disciple inhibit button
    out.push_back(0);                         // 85: Disciple inhibit flag
  }
  for (const Z80Block& block : blocks) {
    if (block.stored) {
      AppendLe16(out, 0xFFFF);
      out.push_back(block.page);
      out.insert(out.end(), block.data->begin(), block.data->end());
      continue;
    }
    const Bytes packed = Z80Compress(block.data->data(), block.data->size());
    AppendLe16(out, static_cast<uint16_t>(packed.size()));
    out.push_back(block.page);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace zxexamples

#endif
