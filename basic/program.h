// A tokenised BASIC program: its lines (number high byte first, length,
// text ending in 0x0D) and the variables after them; the reader that checks
// them, the writer, and the tokeniser of statement text.
#ifndef ZX_BASIC_PROGRAM_H
#define ZX_BASIC_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace basic {

constexpr uint8_t kEndOfLine = 0x0D;
constexpr std::size_t kLineHeadSize = 4;  // number (high byte first) and length

struct Line {
  uint16_t number = 0;
  std::vector<uint8_t> text;  // the bytes the length counts, the final 0x0D included
};

struct Program {
  std::vector<Line> lines;
  std::vector<uint8_t> variables;  // the bytes after the last line, as they stand
};

enum class ReadFault {
  kNone,
  kCutHead,        // fewer than 4 bytes left for a line's number and length
  kRunsPast,       // a line's length runs past the program's end
  kNoEndOfLine,    // a line's text does not end in 0x0D
  kEmptyLine,      // a line's length is 0
  kProgramLength,  // the program length exceeds the file's length
};

struct ReadOutcome {
  Program program;
  ReadFault fault = ReadFault::kNone;
  int line_index = -1;  // the line the fault names (0 the first), -1 for none
};

// Reads `total_length` bytes of which the first `program_length` are the
// program's lines and the rest its variables.
ReadOutcome ReadProgram(const uint8_t* bytes, std::size_t program_length,
                        std::size_t total_length);

// The bytes of the lines; then the variables.
std::vector<uint8_t> WriteLines(const Program& program);
std::vector<uint8_t> WriteProgram(const Program& program);

// Tokenises statement text as the ROM lists it ("RANDOMIZE USR 15619: REM
// : LOAD \"x\" CODE 16384"): keywords (any case, the longest match) become
// tokens, strings are copied; a number gets its hidden form when
// `hidden_numbers` holds, but never after REM (where keywords stay tokens).
// Returns the line text without the final 0x0D.
std::vector<uint8_t> Tokenise(const std::string& text, bool hidden_numbers = true);

}  // namespace basic

#endif
