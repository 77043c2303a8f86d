// Tapes whose code is loaded by machine code, for tapesnap's tests: a BASIC
// loader that loads a CODE block and calls it, and in that block a small Z80
// loader, assembled here byte by byte, that reads the next block off the
// tape through the ROM's LD-BYTES or through a copy of it in RAM.
#ifndef ZX_TESTS_BUILDERS_LOADER_TAPE_BUILDER_H
#define ZX_TESTS_BUILDERS_LOADER_TAPE_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "builders/basic_builder.h"
#include "builders/tap_builder.h"

namespace zxtest {

// A number as a program line holds it: its digits, then 0x0E and the
// five-byte integer form that BASIC reads instead.
inline BasicBytes BasicNumber(uint16_t value) {
  BasicBytes bytes;
  for (char c : std::to_string(value)) bytes.push_back(static_cast<uint8_t>(c));
  bytes.insert(bytes.end(), {0x0E, 0x00, 0x00, static_cast<uint8_t>(value & 0xFF),
                             static_cast<uint8_t>(value >> 8), 0x00});
  return bytes;
}

// 10 LOAD "" CODE: RANDOMIZE USR start, saved to run from line 10.
inline TapBytes BasicLoaderTape(uint16_t start) {
  const BasicBytes usr = BasicNumber(start);
  BasicBytes text = Text({0xEF, "\"\"", 0xAF, ":", 0xF9, 0xC0});  // LOAD "" CODE: RANDOMIZE USR
  text.insert(text.end(), usr.begin(), usr.end());
  const BasicBytes program = BasicLine(10, text);
  Tape tape;
  tape.Program("loader", program, 10);
  return tape.bytes();
}

constexpr uint16_t kLdBytes = 0x0556;        // the ROM's LD-BYTES
constexpr std::size_t kLdBytesLength = 175;  // to the end of LD-EDGE-1, 0x0604

// The ROM's LD-BYTES with LD-EDGE-1 and -2 (0x0556-0x0604) moved to `base`:
// the calls and the jump inside it point into the copy. It still returns
// through the ROM's SA/LD-RET, which it pushes first. Run from contended
// memory its sampling loop is slowed down during the screen's lines, so
// there the least count of a pilot pulse pair (LD A,0xC6 at 0x0587) comes
// down to 0x9C + 24 and the count that tells a 1 bit from a 0 (LD A,0xCB at
// 0x05CE) to 0xB0 + 20: the slowed loop counts 7 to 17 for a 0 and 27 to 46
// for a 1.
inline TapBytes MovedLdBytes(const uint8_t* rom, uint16_t base, bool contended) {
  TapBytes copy(rom + kLdBytes, rom + kLdBytes + kLdBytesLength);
  // The operands of CALL LD-EDGE-1 (0x056C, 0x0591, 0x059B), CALL LD-EDGE-2
  // (0x057B, 0x0582, 0x05CA, and 0x05E3 in LD-EDGE-2 itself) and
  // JP NC,LD-8-BITS (0x05D5).
  for (uint16_t at : {0x056D, 0x057C, 0x0583, 0x0592, 0x059C, 0x05CB, 0x05D6, 0x05E4}) {
    const std::size_t k = at - kLdBytes;
    const uint16_t target = static_cast<uint16_t>(copy[k] | copy[k + 1] << 8);
    const uint16_t moved = static_cast<uint16_t>(target - kLdBytes + base);
    copy[k] = static_cast<uint8_t>(moved & 0xFF);
    copy[k + 1] = static_cast<uint8_t>(moved >> 8);
  }
  if (contended) {
    copy[0x0588 - kLdBytes] = 0x9C + 24;
    copy[0x05CF - kLdBytes] = 0xB0 + 20;
  }
  return copy;
}

// The code that loads `length` bytes of a block with flag 0xFF at `target`
// by calling `loader`, then waits for interrupts for ever.
inline TapBytes LoadAndWait(uint16_t loader, uint16_t target, uint16_t length) {
  auto lo = [](uint16_t w) { return static_cast<uint8_t>(w & 0xFF); };
  auto hi = [](uint16_t w) { return static_cast<uint8_t>(w >> 8); };
  return {
      0xDD, 0x21,       lo(target), hi(target),  // LD IX,target
      0x11, lo(length), hi(length),              // LD DE,length
      0x3E, 0xFF,                                // LD A,0xFF: the flag of a data block
      0x37,                                      // SCF: load, not verify
      0xCD, lo(loader), hi(loader),              // CALL loader
      0xFB,                                      // EI
      0x76,                                      // HALT
      0x18, 0xFD,                                // JR back to the HALT
  };
}
constexpr uint16_t kHaltOffset = 14;  // where LoadAndWait's HALT stands

// The 128's: the code that writes `page` to port 0x7FFD, and to BANK_M
// (0x5B5C), where the 128's system keeps the last byte written there and
// pages from, as 128 software does; then loads as LoadAndWait does through
// the ROM's LD-BYTES (`page` has ROM 1, 48 BASIC, at 0000 with bit 4).
inline TapBytes PageLoadAndWait(uint8_t page, uint16_t target, uint16_t length) {
  TapBytes code = {
      0x01, 0xFD, 0x7F,  // LD BC,0x7FFD
      0x3E, page,        // LD A,page
      0x32, 0x5C, 0x5B,  // LD (BANK_M),A
      0xED, 0x79,        // OUT (C),A
  };
  const TapBytes load = LoadAndWait(kLdBytes, target, length);
  code.insert(code.end(), load.begin(), load.end());
  return code;
}
constexpr uint16_t kPagedHaltOffset = 10 + kHaltOffset;  // where PageLoadAndWait's HALT stands

// The code that has the ROM's LD-BYTES load a block with flag 0xFF of
// `length` bytes at `target`, waits `pause` times about half a second with
// interrupts off (1 to 255), asks LD-BYTES for a second block of
// `second_length` bytes at `second_target`, then waits for interrupts for
// ever.
inline TapBytes LoadTwoAndWait(uint16_t target, uint16_t length, uint8_t pause,
                               uint16_t second_target, uint16_t second_length) {
  auto lo = [](uint16_t w) { return static_cast<uint8_t>(w & 0xFF); };
  auto hi = [](uint16_t w) { return static_cast<uint8_t>(w >> 8); };
  TapBytes code;
  auto add = [&code](std::initializer_list<uint8_t> bytes) { code.insert(code.end(), bytes); };
  add({0xDD, 0x21, lo(target), hi(target)});                // LD IX,target
  add({0x11, lo(length), hi(length)});                      // LD DE,length
  add({0x3E, 0xFF});                                        // LD A,0xFF
  add({0x37});                                              // SCF
  add({0xCD, lo(kLdBytes), hi(kLdBytes)});                  // CALL LD-BYTES
  add({0xF3});                                              // DI: SA/LD-RET enabled them
  add({0x1E, pause});                                       // LD E,pause
  add({0x01, 0x00, 0x00});                                  // LD BC,0
  add({0x0B});                                              // DEC BC: 65536 times 26 T-states
  add({0x78});                                              // LD A,B
  add({0xB1});                                              // OR C
  add({0x20, 0xFB});                                        // JR NZ back to the DEC BC
  add({0x1D});                                              // DEC E
  add({0x20, 0xF5});                                        // JR NZ back to the LD BC,0
  add({0xDD, 0x21, lo(second_target), hi(second_target)});  // LD IX,second_target
  add({0x11, lo(second_length), hi(second_length)});        // LD DE,second_length
  add({0x3E, 0xFF});                                        // LD A,0xFF
  add({0x37});                                              // SCF
  add({0xCD, lo(kLdBytes), hi(kLdBytes)});                  // CALL LD-BYTES
  add({0xFB});                                              // EI
  add({0x76});                                              // HALT
  add({0x18, 0xFD});                                        // JR back to the HALT
  return code;
}
constexpr uint16_t kSecondCallReturn = 40;  // LoadTwoAndWait's EI, after its second call
constexpr uint16_t kSecondHalt = 41;        // its HALT

// A tape that loads machine code each of the ways tapesnap must follow.
struct LoaderTape {
  TapBytes tape;
  uint16_t code_start;  // the CODE block that BASIC loads and calls
  TapBytes code;
  uint16_t target;  // where the code puts the headerless block
  TapBytes payload;
  uint16_t halt;  // the PC where the program waits at the end
};

// The code at `start`, a headerless block of `length` bytes loaded at
// `target`: through the ROM itself (`rom` null), or through the ROM's
// loader moved to start + 0x100 (`rom` its bytes), with the timing for
// contended memory when that lies below 0x8000.
inline LoaderTape MachineCodeTape(const uint8_t* rom, uint16_t start, uint16_t target,
                                  uint16_t length, uint8_t seed) {
  LoaderTape t;
  t.code_start = start;
  const uint16_t loader = rom == nullptr ? kLdBytes : static_cast<uint16_t>(start + 0x100);
  t.code = LoadAndWait(loader, target, length);
  if (rom != nullptr) {
    t.code.resize(0x100, 0);
    const TapBytes moved = MovedLdBytes(rom, loader, start < 0x8000);
    t.code.insert(t.code.end(), moved.begin(), moved.end());
  }
  t.target = target;
  t.payload = Payload(length, seed);
  t.halt = static_cast<uint16_t>(start + kHaltOffset);
  Tape tape;
  tape.Add(BasicLoaderTape(start)).Code("code", t.code, start).Add(TapData(t.payload));
  t.tape = tape.bytes();
  return t;
}

// The TAP's blocks as TZX standard-speed blocks (0x10, a pause of 1000 ms
// after each), with a "stop the tape" block (0x20 with a pause of 0) after
// the first `stop_after` of them.
inline TapBytes TzxOfTap(const TapBytes& tap, std::size_t stop_after) {
  const std::string signature = "ZXTape!\x1A";
  TapBytes tzx(signature.begin(), signature.end());
  tzx.insert(tzx.end(), {0x01, 0x14});  // version 1.20
  std::size_t blocks = 0;
  for (std::size_t at = 0; at + 2 <= tap.size();) {
    const std::size_t length = tap[at] | tap[at + 1] << 8;
    tzx.insert(tzx.end(), {0x10, 0xE8, 0x03});  // standard speed, pause 1000 ms
    tzx.insert(tzx.end(), tap.begin() + static_cast<std::ptrdiff_t>(at),
               tap.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    at += 2 + length;
    if (++blocks == stop_after) tzx.insert(tzx.end(), {0x20, 0x00, 0x00});
  }
  return tzx;
}

}  // namespace zxtest

#endif
