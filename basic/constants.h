// The values that a program's simple variables can hold, where the program
// only ever gives them constants, and the values an expression can take
// with them.
#ifndef ZX_BASIC_CONSTANTS_H
#define ZX_BASIC_CONSTANTS_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "basic/statements.h"

namespace basic {

// A simple variable is known when every statement that gives it a value
// gives it a constant (LET name=constant) and its saved value, if it has
// one, is a number or a string. INPUT, READ, FOR, DIM, LOAD ... DATA, a LET
// of an expression or of a slice, and a DEF FN parameter of its name leave
// it unknown; MERGE, damaged saved variables and the keywords of an
// extended BASIC (bytes 0x80-0xA2 outside strings), whose statements may
// assign in ways not read here, leave every variable unknown. Machine code
// may change a variable too: that is not followed.
class Constants {
 public:
  static constexpr std::size_t kMaxValues = 16;  // more: unknown

  Constants() : none_(true) {}
  // `statements`: the items of each statement, its keyword first;
  // `saved`: the variables saved after the program's lines.
  Constants(const std::vector<std::vector<Item>>& statements, const std::vector<uint8_t>& saved);

  // The values a variable can hold; null when they are not known.
  const std::vector<Value>* ValuesOf(const Name& name) const;

 private:
  void Give(const Name& name, const Value& value);
  void Spoil(const Name& name);
  void ReadStatement(const std::vector<Item>& items);
  void ReadSaved(const std::vector<uint8_t>& saved);

  std::vector<std::pair<Name, std::vector<Value>>> known_;
  std::vector<Name> unknown_;
  bool none_ = false;
};

// Every value items [from, to) can take, one for each combination of the
// known values of its variables; empty when a variable is not known, a
// value is not constant, or the combinations are more than kMaxCombinations.
constexpr std::size_t kMaxCombinations = 64;
std::vector<Value> ValuesWith(const std::vector<Item>& items, std::size_t from, std::size_t to,
                              const Constants& constants);

}  // namespace basic

#endif
