// The control codes in a tokenised line, as the ROM steps over them: the
// colours and modes INK to OVER (0x10-0x15) with one operand byte, AT and
// TAB (0x16, 0x17) with two, and every other byte below 0x21 but the end of
// the line (0x0D) and the number marker (0x0E) alone. Where the interpreter
// reads a statement, a blank or a control code is never its keyword nor
// part of an expression; inside a string the bytes stand as they are.
#ifndef ZX_BASIC_CONTROL_CODES_H
#define ZX_BASIC_CONTROL_CODES_H

#include <cstddef>
#include <cstdint>

#include "basic/number.h"
#include "basic/program.h"

namespace basic {

constexpr uint8_t kFirstColourCode = 0x10;  // INK
constexpr uint8_t kLastColourCode = 0x15;   // OVER
constexpr uint8_t kAtCode = 0x16;
constexpr uint8_t kTabCode = 0x17;

// The operand bytes after a colour or position code; 0 for any other byte.
constexpr std::size_t OperandBytes(uint8_t byte) {
  return byte >= kFirstColourCode && byte <= kLastColourCode ? 1
         : byte == kAtCode || byte == kTabCode               ? 2
                                                             : 0;
}

// The bytes the interpreter steps over at `byte` where it reads a statement:
// the code and its operands, 1 for a blank or a lone code, 0 for a byte it
// reads (0x0D and 0x0E among them).
constexpr std::size_t SkippedBytes(uint8_t byte) {
  return byte > ' ' || byte == kEndOfLine || byte == kNumberMark ? 0 : 1 + OperandBytes(byte);
}

}  // namespace basic

#endif
