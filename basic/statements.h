// The statements of a tokenised BASIC line, walked as the interpreter
// walks it, and the constant values in them: where each statement
// starts and ends, the keyword it starts with, the arguments of LOAD, the
// targets of jumps, and the addresses that PEEK, POKE, USR and CLEAR name.
#ifndef ZX_BASIC_STATEMENTS_H
#define ZX_BASIC_STATEMENTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace basic {

// A statement: bytes [begin, end) of the line text, without the ':' or
// THEN that ends it.
struct Statement {
  std::size_t begin = 0;
  std::size_t end = 0;
  uint8_t keyword = 0;       // its first byte the ROM reads; 0 for an empty statement
  bool conditional = false;  // after a THEN of its line
};

enum class LineFault {
  kNone,
  kStrayByte,   // an end of line (0x0D) before the line's end
  kCutNumber,   // a number's hidden form runs past the line's end
  kCutControl,  // a colour code's operand runs past the line's end
  kOpenString,  // a string that the line's end cuts off
};

struct SplitLine {
  std::vector<Statement> statements;
  LineFault fault = LineFault::kNone;
};

// Splits a line's text (its final 0x0D included) into statements.
SplitLine SplitStatements(const std::vector<uint8_t>& text);

// A value that the rewrite can or cannot know without running the program.
struct Value {
  enum Kind { kNone, kNumber, kString, kUnknown } kind = kNone;
  double number = 0;
  std::vector<uint8_t> text;  // a string's bytes, its doubled quotes made single
};

// The significant items of a statement, in order: a keyword, a number (its
// hidden value), a string, or any other byte (a letter, an operator).
struct Item {
  enum Kind { kKeyword, kNumber, kString, kByte } kind = kByte;
  uint8_t byte = 0;  // the keyword token or the byte
  double number = 0;
  std::vector<uint8_t> text;
  std::size_t begin = 0;  // where the item starts in the line text
  std::size_t end = 0;    // and ends: a number after its hidden form, a string after its quote
};

// A variable's name as BASIC compares it: its letters and digits in lower
// case, and '$' last for a string.
using Name = std::vector<uint8_t>;

// The name that starts at items[at], before `to`: a letter, then letters
// and digits, a '$' perhaps; in `end` where it stops. Empty for none. What
// follows it (a subscript, a function's arguments) is not read.
Name NameAt(const std::vector<Item>& items, std::size_t at, std::size_t to, std::size_t* end);

// The items of bytes [begin, end) of a line text; REM's text is one string.
std::vector<Item> ItemsOf(const std::vector<uint8_t>& text, std::size_t begin, std::size_t end);

// The value of items [from, to): a constant expression made of numbers,
// VAL of a string of digits, PI and NOT/SGN/INT/ABS of constants, the four
// operators and brackets; a lone string; kNone for no items; kUnknown for
// anything else (a variable, a function of the machine's state).
Value Evaluate(const std::vector<Item>& items, std::size_t from, std::size_t to);

// Values of simple variables that an expression may read.
struct Bindings {
  std::vector<std::pair<Name, Value>> variables;
};

// As above, with the bound variables as constants and strings joined by '+'.
Value Evaluate(const std::vector<Item>& items, std::size_t from, std::size_t to,
               const Bindings& bindings);

// The values that items [from, to) can take when it is a sum of terms, each
// a constant or a bracketed (constant AND condition), as in GO TO (280 AND
// k=1)+(1010 AND k=3): x AND y is x where y is not 0, else 0, so the value
// is the constants' sum plus the constant of any set of the AND terms.
// Empty for an expression of another form or of more than kMaxAndTerms.
constexpr std::size_t kMaxAndTerms = 8;
std::vector<double> PossibleValues(const std::vector<Item>& items, std::size_t from,
                                   std::size_t to);

// Beta BASIC's jump list after GO TO, <ON>k;a,b,c (ON stands as the UDG
// code kOnCode): the constants a, b, c; empty for another form or a target
// that is not a constant. Where k is out of the list's range the jump is
// not made and the program goes on.
constexpr uint8_t kOnCode = 0x9E;
std::vector<double> JumpList(const std::vector<Item>& items, std::size_t from, std::size_t to);

// The end of the primary that starts at items[from]: the operand of a
// function such as PEEK or USR.
std::size_t PrimaryEnd(const std::vector<Item>& items, std::size_t from, std::size_t to);

// Whether the primary at items[from] gives a string: a string, a string
// variable or slice, or a function of strings (CHR$, STR$, INKEY$, VAL$,
// SCREEN$).
bool IsStringPrimary(const std::vector<Item>& items, std::size_t from, std::size_t to);

// Splits items [from, to) at the commas outside brackets.
std::vector<std::pair<std::size_t, std::size_t>> SplitArguments(const std::vector<Item>& items,
                                                                std::size_t from, std::size_t to);

}  // namespace basic

#endif
