/*
 * Works out which values each simple variable of a tokenised program can hold, then evaluates
 * expressions over them. The constructor reads the statements and then the saved variables area,
 * passing constants to Give, which collects distinct values, and other names to Spoil, which marks
 * them unknown for good. Spoiling wins whatever the order, since Give and ValuesOf both look in
 * unknown_ first; none_ outranks both lists. ValuesWith finds the names in an expression, asks
 * ValuesOf for each and evaluates the expression once per combination.
 */
#include "basic/constants.h"

#include <algorithm>

#include "basic/keywords.h"
#include "basic/number.h"

namespace basic {

namespace {

bool IsByte(const Item& item, uint8_t byte) {
  return item.kind == Item::kByte && item.byte == byte;
}

bool IsNameByte(const Item& item) {
  return item.kind == Item::kByte &&
         ((item.byte >= 'a' && item.byte <= 'z') || (item.byte >= 'A' && item.byte <= 'Z') ||
          (item.byte >= '0' && item.byte <= '9'));
}

uint8_t Lower(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

bool Same(const Value& a, const Value& b) {
  return a.kind == b.kind && a.number == b.number && a.text == b.text;
}

// The names that start in items [from, to), each once.
std::vector<Name> NamesIn(const std::vector<Item>& items, std::size_t from, std::size_t to) {
  std::vector<Name> names;
  for (std::size_t k = from; k < to; ++k) {
    // A letter that follows a letter or digit is inside a word, so no name starts there: the e of
    // 1e5 is passed over.
    if (k > from && IsNameByte(items[k - 1])) continue;
    std::size_t end = k;
    Name name = NameAt(items, k, to, &end);
    if (name.empty()) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    k = end - 1;
  }
  return names;
}

// Bytes that 48K BASIC has no meaning for outside a string: graphics and
// the codes that extended BASICs take as their keywords.
bool ExtendedKeyword(const Item& item) {
  constexpr uint8_t kFirstGraphic = 0x80;
  constexpr uint8_t kLast = 0xA2;  // 0xA3 and 0xA4 are SPECTRUM and PLAY of 128 BASIC
  return item.kind == Item::kByte && item.byte >= kFirstGraphic && item.byte <= kLast;
}

}  // namespace

Constants::Constants(const std::vector<std::vector<Item>>& statements,
                     const std::vector<uint8_t>& saved) {
  for (const std::vector<Item>& items : statements) ReadStatement(items);
  ReadSaved(saved);
}

const std::vector<Value>* Constants::ValuesOf(const Name& name) const {
  // Null also covers a name that was never given a value. The pointer leads into known_, so it
  // lasts no longer than this object.
  if (none_ || std::find(unknown_.begin(), unknown_.end(), name) != unknown_.end()) return nullptr;
  for (const auto& known : known_) {
    if (known.first == name) return &known.second;
  }
  return nullptr;
}

void Constants::Give(const Name& name, const Value& value) {
  if (std::find(unknown_.begin(), unknown_.end(), name) != unknown_.end()) return;
  for (auto& known : known_) {
    if (known.first != name) continue;
    for (const Value& v : known.second) {
      if (Same(v, value)) return;
    }
    if (known.second.size() == kMaxValues) {
      Spoil(name);
      return;
    }
    known.second.push_back(value);
    return;
  }
  known_.push_back({name, {value}});
}

void Constants::Spoil(const Name& name) {
  if (std::find(unknown_.begin(), unknown_.end(), name) == unknown_.end()) unknown_.push_back(name);
}

void Constants::ReadStatement(const std::vector<Item>& items) {
  if (items.empty() || items[0].kind != Item::kKeyword) return;
  for (const Item& item : items) {
    if (ExtendedKeyword(item)) none_ = true;
  }
  std::size_t end = 1;
  switch (items[0].byte) {
    case token::kLet: {
      const Name name = NameAt(items, 1, items.size(), &end);
      if (name.empty()) return;
      if (end >= items.size() || !IsByte(items[end], '=')) {
        Spoil(name);  // a slice or an element
        return;
      }
      const auto parts = SplitArguments(items, end + 1, items.size());
      if (parts.size() > 1) {  // more than one assignment in one LET
        // The names on the right of each = go too: LET a=1,b=c spoils a, b and c.
        for (const Name& each : NamesIn(items, 1, items.size())) Spoil(each);
        return;
      }
      // No bindings are passed, so LET a=b spoils a even where b has a known value.
      const Value value = Evaluate(items, end + 1, items.size());
      if (value.kind == Value::kNumber || value.kind == Value::kString) {
        Give(name, value);
      } else {
        Spoil(name);
      }
      return;
    }
    case token::kFor:
    case token::kDim: {
      const Name name = NameAt(items, 1, items.size(), &end);
      if (!name.empty()) Spoil(name);
      return;
    }
    case token::kInput:
    case token::kRead:
      // Names that are only read here, as in the prompt of INPUT (a);b, are spoiled as well.
      for (const Name& name : NamesIn(items, 1, items.size())) Spoil(name);
      return;
    case token::kMerge:
      none_ = true;
      return;
    case token::kLoad:
      for (std::size_t k = 1; k < items.size(); ++k) {
        if (items[k].kind == Item::kKeyword && items[k].byte == token::kData) {
          const Name name = NameAt(items, k + 1, items.size(), &end);
          if (!name.empty()) Spoil(name);
        }
      }
      return;
    case token::kDefFn: {
      // DEF FN f(a,b$)=...: the parameters stand for the arguments inside it
      std::size_t open = 1;
      while (open < items.size() && !IsByte(items[open], '(')) ++open;
      // Without a closing parenthesis the list runs to the end of the items. The function's own
      // name stands before open, so it is not spoiled.
      std::size_t close = open;
      while (close < items.size() && !IsByte(items[close], ')')) ++close;
      if (open < items.size()) {
        for (const Name& name : NamesIn(items, open + 1, close)) Spoil(name);
      }
      return;
    }
    default:
      return;
  }
}

// The variables area: each variable's first byte gives its kind in the top
// three bits and its letter in the rest; 0x80 ends the area.
void Constants::ReadSaved(const std::vector<uint8_t>& saved) {
  constexpr uint8_t kEnd = 0x80;
  constexpr std::size_t kForSize = 18;  // value, limit, step, line, statement
  std::size_t at = 0;
  auto length_at = [&saved](std::size_t p) -> std::size_t {
    // A length word cut off by the end of the area gives a number larger than the area, so the
    // size checks below fail on it.
    return p + 2 <= saved.size() ? static_cast<std::size_t>(saved[p] | (saved[p + 1] << 8))
                                 : saved.size() + 1;
  };
  while (at < saved.size() && saved[at] != kEnd) {
    const uint8_t head = saved[at];
    // The low five bits number the letter from 1, and 0x60 turns that into lower-case ASCII: head
    // 0x41 is kind 2, letter 1, so the string a$.
    const uint8_t letter = static_cast<uint8_t>((head & 0x1F) | 0x60);
    Name name = {letter};
    const int kind = head >> 5;
    std::size_t size = 0;
    switch (kind) {
      case 2: {  // a string: its length, its text
        const std::size_t length = length_at(at + 1);
        size = 3 + length;
        // Checked before the text is copied, as the check after the switch would come too late.
        // The 3 is the head and the length word: 41 02 00 48 49 has size 5 and text HI.
        if (at + size > saved.size()) {
          none_ = true;
          return;
        }
        name.push_back('$');
        Value value;
        value.kind = Value::kString;
        value.text.assign(saved.begin() + static_cast<std::ptrdiff_t>(at + 3),
                          saved.begin() + static_cast<std::ptrdiff_t>(at + size));
        Give(name, value);
        break;
      }
      case 3:    // a number of a one-letter name
      case 5: {  // a number of a longer name, its last character with bit 7 set
        std::size_t p = at + 1;
        // Characters up to the one with bit 7 set belong to the name: 0xA1 0xE2 is ab, the a from
        // the head and the b from 0xE2 without its top bit.
        if (kind == 5) {
          while (p < saved.size() && (saved[p] & 0x80) == 0) name.push_back(Lower(saved[p++]));
          if (p >= saved.size()) {
            none_ = true;
            return;
          }
          name.push_back(Lower(static_cast<uint8_t>(saved[p++] & 0x7F)));
        }
        if (p + kNumberFormSize > saved.size()) {
          none_ = true;
          return;
        }
        Value value;
        value.kind = Value::kNumber;
        value.number = DecodeNumber(&saved[p]);
        Give(name, value);
        size = p + kNumberFormSize - at;
        break;
      }
      case 4:  // a number array
      case 6:  // a character array
        size = 3 + length_at(at + 1);
        if (kind == 6) name.push_back('$');
        Spoil(name);
        break;
      case 7:  // a FOR loop's variable
        size = 1 + kForSize;
        Spoil(name);
        break;
      default:
        // Kinds 0 and 1 have no size to step over, so the next variable cannot be found.
        none_ = true;
        return;
    }
    // Catches arrays and FOR variables; strings and numbers were measured before they were read.
    if (at + size > saved.size()) {
      none_ = true;
      return;
    }
    at += size;
  }
}

std::vector<Value> ValuesWith(const std::vector<Item>& items, std::size_t from, std::size_t to,
                              const Constants& constants) {
  const std::vector<Name> names = NamesIn(items, from, to);
  std::vector<const std::vector<Value>*> values;
  std::size_t combinations = 1;
  for (const Name& name : names) {
    const std::vector<Value>* known = constants.ValuesOf(name);
    if (known == nullptr || known->empty()) return {};
    combinations *= known->size();
    // Testing after each factor keeps the product small: at most 64 times 16 before the return.
    if (combinations > kMaxCombinations) return {};
    values.push_back(known);
  }
  std::vector<Value> results;
  Bindings bindings;
  for (std::size_t c = 0; c < combinations; ++c) {
    bindings.variables.clear();
    // c is read as a number whose digits are the value indexes, the first name's changing fastest.
    // With 2 values for the first name and 3 for the second, c = 5 gives index 5 % 2 = 1, then 2 %
    // 3 = 2.
    std::size_t rest = c;
    for (std::size_t n = 0; n < names.size(); ++n) {
      bindings.variables.push_back({names[n], (*values[n])[rest % values[n]->size()]});
      rest /= values[n]->size();
    }
    const Value value = Evaluate(items, from, to, bindings);
    // One combination without a constant result voids them all, as a partial list would pass for
    // the full one.
    if (value.kind != Value::kNumber && value.kind != Value::kString) return {};
    if (std::none_of(results.begin(), results.end(),
                     [&value](const Value& v) { return Same(v, value); })) {
      results.push_back(value);
    }
  }
  return results;
}

}  // namespace basic
