/*
 * Turns the text of one tokenised line into statements, then items, then constant values.
 * SplitStatements walks the bytes and finds where each statement starts and ends; ItemsOf turns
 * one such range into items, replacing a number's visible digits by its hidden value; the other
 * functions work on index ranges [from, to) of those items. Splitting comes first, because it
 * reports malformed text as a fault, while ItemsOf has no way to report one. Evaluation answers
 * kUnknown, and the list functions an empty list, as soon as something is not provably constant.
 * Nothing is kept between calls: each builds its own walker or evaluator.
 */
#include "basic/statements.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basic/control_codes.h"
#include "basic/keywords.h"
#include "basic/number.h"
#include "basic/program.h"

namespace basic {

namespace {

constexpr uint8_t kQuote = '"';
constexpr uint8_t kColon = ':';

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The kind is tested too, because a keyword item keeps its token in the same field.
bool IsByte(const Item& item, uint8_t byte) {
  return item.kind == Item::kByte && item.byte == byte;
}

// Digits and points before a number's hidden form belong to the number.
bool IsNumberText(const Item& item) {
  return item.kind == Item::kByte && (IsDigit(item.byte) || item.byte == '.');
}

// Folds the text items of the number that ends at a hidden form into one
// item holding the hidden value.
void FoldNumber(std::vector<Item>& items, const uint8_t* form, std::size_t end) {
  // Steps back over the digits and points already pushed as single items: for 280 before its
  // hidden form, `first` ends at the item of the 2.
  std::size_t first = items.size();
  while (first > 0 && IsNumberText(items[first - 1])) --first;
  // an exponent: digits, e or E, a sign perhaps, digits
  std::size_t mark = first;
  // Looks past one sign without moving `first`, so that in a-5 the minus stays an operator unless
  // an exponent mark is found before it.
  if (mark > 0 && (IsByte(items[mark - 1], '+') || IsByte(items[mark - 1], '-'))) --mark;
  // For 1e-5 the walk above stops at the 5; the sign and the e are stepped over here, and the 1
  // before them proves an exponent. In x*e-5 the byte before the e is no digit, so e stays a
  // variable.
  if (mark > 1 && (IsByte(items[mark - 1], 'e') || IsByte(items[mark - 1], 'E')) &&
      IsNumberText(items[mark - 2])) {
    first = mark - 1;
    while (first > 0 && IsNumberText(items[first - 1])) --first;
  }
  Item number;
  number.kind = Item::kNumber;
  number.number = DecodeNumber(form);
  // With no visible digits `first` equals the item count and there is no item to take a start
  // from, so the position of the number mark is worked out from `end`.
  number.begin = first < items.size() ? items[first].begin : end - 1 - kNumberFormSize;
  number.end = end;
  // Drops the visible digits, which may differ from the hidden value; the hidden one is what
  // counts.
  items.resize(first);
  items.push_back(number);
}

// Walks a line text byte by byte as BASIC reads it.
class Walker {
 public:
  explicit Walker(const std::vector<uint8_t>& text) : text_(text) {}

  // The split into statements, with the items of each when `items` is set.
  SplitLine Split() {
    SplitLine line;
    const std::size_t last = text_.empty() ? 0 : text_.size() - 1;  // the final 0x0D
    std::size_t at = 0;
    // Once a THEN is met this stays set to the line's end: in IF a THEN b: c, both b and c are
    // conditional and the IF itself is not.
    bool conditional = false;
    Statement statement;
    statement.begin = 0;
    bool in_rem = false;
    while (at < last) {
      const uint8_t byte = text_[at];
      // Everything after REM belongs to it, so colons there split nothing and quotes or control
      // bytes there raise no fault. The statement then ends at the final 0x0D.
      if (in_rem) {
        at = last;
        break;
      }
      // Takes the first byte that is neither skipped nor a separator, whatever it is, so the field
      // may hold a letter or a quote as well as a token. It stays 0 when two separators meet.
      if (statement.keyword == 0 && SkippedBytes(byte) == 0 && byte != kColon &&
          byte != token::kThen) {
        statement.keyword = byte;
        if (byte == token::kRem) in_rem = true;
      }
      if (byte == kQuote) {
        std::size_t close = 0;
        if (!SkipString(at, last, &close)) {
          line.fault = LineFault::kOpenString;
          return line;
        }
        at = close;
        continue;
      }
      if (byte == kNumberMark) {
        // The hidden form must end before the final 0x0D. It is stepped over whole because its
        // bytes may have any value, a colon or a quote included.
        if (at + 1 + kNumberFormSize > last) {
          line.fault = LineFault::kCutNumber;
          return line;
        }
        at += 1 + kNumberFormSize;
        continue;
      }
      const std::size_t skipped = SkippedBytes(byte);
      if (skipped > 0) {
        if (at + skipped > last) {
          line.fault = LineFault::kCutControl;
          return line;
        }
        at += skipped;
        continue;
      }
      // Has to come after the tests for the number mark and the skipped codes, so that a control
      // byte those accept is not taken for a stray one.
      if (byte < ' ') {  // an end of line inside the line
        line.fault = LineFault::kStrayByte;
        return line;
      }
      if (byte == kColon || byte == token::kThen) {
        statement.end = at;
        line.statements.push_back(statement);
        if (byte == token::kThen) conditional = true;
        statement = Statement();
        statement.begin = at + 1;
        statement.conditional = conditional;
        ++at;
        continue;
      }
      ++at;
    }
    // The last statement has no separator to close it, so it is added here. A line holding only
    // 0x0D gives one empty statement; a faulty line returns earlier, without the statement it was
    // in.
    statement.end = at;
    line.statements.push_back(statement);
    return line;
  }

  // From the opening quote at `at`: the position after the closing one.
  // A doubled quote stands for one quote inside the string.
  bool SkipString(std::size_t at, std::size_t last, std::size_t* after) const {
    std::size_t p = at + 1;
    while (p < last) {
      const uint8_t byte = text_[p];
      if (byte == kQuote) {
        // In "a""b" the two middle quotes are passed as a pair and the search goes on; only a
        // quote with no second one behind it closes the string.
        if (p + 1 < last && text_[p + 1] == kQuote) {
          p += 2;
          continue;
        }
        *after = p + 1;
        return true;
      }
      if (byte == kEndOfLine) return false;
      // Steps over a control code's operands with it, so an operand that happens to equal a quote
      // or 0x0D does not end the string.
      p += 1 + OperandBytes(byte);
    }
    return false;
  }

 private:
  const std::vector<uint8_t>& text_;
};

bool IsLetter(uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

uint8_t Lower(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

// The simple variable that starts at items[at]: its name, and in `end`
// where it stops; empty for none, or for an array, a slice or a function.
Name VariableAt(const std::vector<Item>& items, std::size_t at, std::size_t to, std::size_t* end) {
  Name name = NameAt(items, at, to, end);
  if (*end < to && IsByte(items[*end], '(')) return {};
  return name;
}

// Parses items as a constant expression; unknown as soon as anything is not.
class Evaluator {
 public:
  Evaluator(const std::vector<Item>& items, std::size_t from, std::size_t to,
            const Bindings* bindings)
      : items_(items), at_(from), to_(to), bindings_(bindings) {}

  Value Whole() {
    if (at_ >= to_) return Value();
    Value value = Expression();
    // Items left unread mean a form the parser does not know: 3 AND 1 stops at the AND after
    // reading 3. Only the kind is changed, so callers must test it before using the number.
    if (at_ != to_) value.kind = Value::kUnknown;
    return value;
  }

 private:
  static Value Unknown() {
    Value value;
    value.kind = Value::kUnknown;
    return value;
  }
  static Value Number(double number) {
    Value value;
    value.kind = Value::kNumber;
    value.number = number;
    return value;
  }

  bool AtByte(uint8_t byte) const { return at_ < to_ && IsByte(items_[at_], byte); }
  bool AtKeyword(uint8_t token) const {
    return at_ < to_ && items_[at_].kind == Item::kKeyword && items_[at_].byte == token;
  }

  Value Expression() {
    // A leading NOT takes the whole sum after it, so NOT 1+2 is NOT 3, which is 0.
    if (AtKeyword(token::kNot)) {
      ++at_;
      const Value operand = Expression();
      if (operand.kind != Value::kNumber) return Unknown();
      return Number(operand.number == 0 ? 1 : 0);
    }
    Value value = Term();
    while (value.kind == Value::kString && AtByte('+')) {
      ++at_;
      const Value right = Term();
      if (right.kind != Value::kString) return Unknown();
      value.text.insert(value.text.end(), right.text.begin(), right.text.end());
    }
    // Works from left to right, so 10-4-3 is 6-3, which is 3. Strings cannot enter this loop, as
    // only + joins them, in the loop above.
    while (value.kind == Value::kNumber && (AtByte('+') || AtByte('-'))) {
      const bool add = AtByte('+');
      ++at_;
      const Value right = Term();
      if (right.kind != Value::kNumber) return Unknown();
      value.number = add ? value.number + right.number : value.number - right.number;
    }
    return value;
  }

  Value Term() {
    Value value = Unary();
    while (value.kind == Value::kNumber && (AtByte('*') || AtByte('/'))) {
      const bool multiply = AtByte('*');
      ++at_;
      const Value right = Unary();
      // A zero divisor gives kUnknown, which keeps infinities from division by zero out of the
      // results.
      if (right.kind != Value::kNumber || (!multiply && right.number == 0)) return Unknown();
      value.number = multiply ? value.number * right.number : value.number / right.number;
    }
    return value;
  }

  Value Unary() {
    if (AtByte('-') || AtByte('+')) {
      const bool negate = AtByte('-');
      ++at_;
      Value value = Unary();
      if (value.kind != Value::kNumber) return Unknown();
      if (negate) value.number = -value.number;
      return value;
    }
    return Primary();
  }

  Value Primary() {
    if (at_ >= to_) return Unknown();
    const Item& item = items_[at_];
    if (item.kind == Item::kNumber) {
      ++at_;
      return Number(item.number);
    }
    if (item.kind == Item::kString) {
      ++at_;
      Value value;
      value.kind = Value::kString;
      value.text = item.text;
      return value;
    }
    if (IsByte(item, '(')) {
      ++at_;
      Value value = Expression();
      if (!AtByte(')')) return Unknown();
      ++at_;
      return value;
    }
    // Must come before the step past the item, since Bound reads the name from at_ itself.
    if (item.kind != Item::kKeyword) return Bound();
    ++at_;
    switch (item.byte) {
      case token::kPi:
        return Number(3.14159265358979);
      case token::kBin:  // its digits carry a hidden value
        // The digits after BIN were folded into one number item, so BIN 101 arrives here as the
        // keyword and the value 5.
        return at_ < to_ && items_[at_].kind == Item::kNumber ? Number(items_[at_++].number)
                                                              : Unknown();
      case token::kVal:
        return ValOf(Primary());
      case token::kCode: {
        const Value operand = Primary();
        if (operand.kind != Value::kString) return Unknown();
        // CODE gives the first byte of the string and 0 for an empty one, where there is no first
        // byte to read.
        return Number(operand.text.empty() ? 0 : operand.text[0]);
      }
      case token::kNot: {
        const Value operand = Primary();
        if (operand.kind != Value::kNumber) return Unknown();
        return Number(operand.number == 0 ? 1 : 0);
      }
      case token::kSgn:
      case token::kInt:
      case token::kAbs: {
        const Value operand = Primary();
        if (operand.kind != Value::kNumber) return Unknown();
        const double x = operand.number;
        if (item.byte == token::kSgn) return Number(x > 0 ? 1 : (x < 0 ? -1 : 0));
        // Rounds down and not towards zero: INT (-2.5) is -3.
        if (item.byte == token::kInt) return Number(std::floor(x));
        return Number(std::fabs(x));
      }
      default:
        return Unknown();
    }
  }

  // A bound variable's value.
  Value Bound() {
    std::size_t end = at_;
    const Name name = VariableAt(items_, at_, to_, &end);
    if (name.empty() || bindings_ == nullptr) return Unknown();
    // The first entry with the name wins if it is bound twice. at_ moves only on a match; a name
    // without a binding makes the result unknown.
    for (const auto& variable : bindings_->variables) {
      if (variable.first == name) {
        at_ = end;
        return variable.second;
      }
    }
    return Unknown();
  }

  // VAL of a string that holds a plain number: digits, a point, an
  // exponent, blanks around them.
  static Value ValOf(const Value& operand) {
    if (operand.kind != Value::kString) return Unknown();
    std::string text;
    for (uint8_t byte : operand.text) {
      // Blanks are dropped wherever they stand, so "1 6" reads as 16.
      if (byte == ' ') continue;
      if (!(IsDigit(byte) || byte == '.' || byte == 'e' || byte == 'E' || byte == '+' ||
            byte == '-')) {
        return Unknown();
      }
      text.push_back(static_cast<char>(byte));
    }
    // A leading sign or point is turned away here: VAL "-5" is unknown, though the characters
    // passed the filter above.
    if (text.empty() || !IsDigit(static_cast<uint8_t>(text[0]))) return Unknown();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The filter lets through 1+2 and 1e, which are not plain numbers; strtod stops inside them,
    // and the rest left over makes them unknown.
    if (end == nullptr || *end != '\0') return Unknown();
    return Number(number);
  }

  const std::vector<Item>& items_;
  std::size_t at_;
  std::size_t to_;
  const Bindings* bindings_;
};

}  // namespace

SplitLine SplitStatements(const std::vector<uint8_t>& text) {
  SplitLine line;
  // The walker takes the last byte for the terminator without looking at it, so that is checked
  // first. An empty or unterminated text comes back as kOpenString with no statements.
  if (text.empty() || text.back() != kEndOfLine) {
    line.fault = LineFault::kOpenString;
    return line;
  }
  return Walker(text).Split();
}

std::vector<Item> ItemsOf(const std::vector<uint8_t>& text, std::size_t begin, std::size_t end) {
  std::vector<Item> items;
  std::size_t at = begin;
  while (at < end) {
    const uint8_t byte = text[at];
    Item item;
    item.begin = at;
    if (byte == token::kRem) {
      item.kind = Item::kKeyword;
      item.byte = byte;
      items.push_back(item);
      // The remark is kept raw as one string, so its bytes are never read as quotes, numbers or
      // tokens. Its `end` stays 0, as it does for keyword and plain byte items.
      Item rest;
      rest.kind = Item::kString;
      rest.begin = at + 1;
      rest.text.assign(text.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       text.begin() + static_cast<std::ptrdiff_t>(end));
      items.push_back(rest);
      break;
    }
    if (byte == kQuote) {
      item.kind = Item::kString;
      std::size_t p = at + 1;
      while (p < end) {
        if (text[p] == kQuote) {
          if (p + 1 < end && text[p + 1] == kQuote) {
            item.text.push_back(kQuote);
            p += 2;
            continue;
          }
          break;
        }
        const std::size_t operands = OperandBytes(text[p]);
        // Copies a control code together with its operands, so that an operand is not examined as
        // a quote; the bound stops the copy at the range's end.
        for (std::size_t k = 0; k <= operands && p + k < end; ++k) item.text.push_back(text[p + k]);
        p += 1 + operands;
      }
      item.end = p + 1;
      items.push_back(item);
      at = p + 1;
      continue;
    }
    if (byte == kNumberMark) {
      // A cut form ends the list. Digits already pushed stay as byte items, which Evaluate treats
      // as unknown.
      if (at + kNumberFormSize >= end) break;
      FoldNumber(items, &text[at + 1], at + 1 + kNumberFormSize);
      at += 1 + kNumberFormSize;
      continue;
    }
    if (SkippedBytes(byte) > 0) {
      at += SkippedBytes(byte);
      continue;
    }
    // JumpList finds its ON code with IsByte, so it relies on kOnCode lying below kFirstToken.
    item.kind = byte >= kFirstToken ? Item::kKeyword : Item::kByte;
    item.byte = byte;
    items.push_back(item);
    ++at;
  }
  return items;
}

Name NameAt(const std::vector<Item>& items, std::size_t at, std::size_t to, std::size_t* end) {
  Name name;
  std::size_t k = at;
  if (k < to && items[k].kind == Item::kByte && IsLetter(items[k].byte)) {
    while (k < to && items[k].kind == Item::kByte &&
           (IsLetter(items[k].byte) || IsDigit(items[k].byte))) {
      name.push_back(Lower(items[k++].byte));
    }
    if (k < to && IsByte(items[k], '$')) {
      name.push_back('$');
      ++k;
    }
  }
  *end = k;
  // With no name at `at`, the result is empty and `end` equals `at`, so callers must test the name
  // and not the position.
  return name;
}

Value Evaluate(const std::vector<Item>& items, std::size_t from, std::size_t to) {
  return Evaluator(items, from, to, nullptr).Whole();
}

Value Evaluate(const std::vector<Item>& items, std::size_t from, std::size_t to,
               const Bindings& bindings) {
  return Evaluator(items, from, to, &bindings).Whole();
}

std::size_t PrimaryEnd(const std::vector<Item>& items, std::size_t from, std::size_t to) {
  if (from >= to) return to;
  const Item& item = items[from];
  if (item.kind == Item::kNumber || item.kind == Item::kString) return from + 1;
  if (IsByte(item, '(')) {
    int depth = 0;
    // Starts on the opening bracket, so the depth is 1 after the first step and returns to 0 at
    // its partner. An unclosed bracket runs to `to`.
    for (std::size_t k = from; k < to; ++k) {
      if (IsByte(items[k], '(')) ++depth;
      if (IsByte(items[k], ')') && --depth == 0) return k + 1;
    }
    return to;
  }
  // A function reaches as far as its operand does, through any nesting: USR VAL "15616" ends after
  // the string.
  if (item.kind == Item::kKeyword) return PrimaryEnd(items, from + 1, to);
  if (IsByte(item, '-') || IsByte(item, '+')) return PrimaryEnd(items, from + 1, to);
  // a variable: letters and digits, a '$', then a subscript perhaps
  std::size_t k = from;
  while (k < to && items[k].kind == Item::kByte &&
         ((items[k].byte >= 'a' && items[k].byte <= 'z') ||
          (items[k].byte >= 'A' && items[k].byte <= 'Z') || IsDigit(items[k].byte))) {
    ++k;
  }
  // A byte that starts no operand still counts as one item, so the result lies beyond `from` and a
  // caller looping on it moves forward.
  if (k == from) return from + 1;
  if (k < to && IsByte(items[k], '$')) ++k;
  if (k < to && IsByte(items[k], '(')) return PrimaryEnd(items, k, to);
  return k;
}

std::vector<double> PossibleValues(const std::vector<Item>& items, std::size_t from,
                                   std::size_t to) {
  double base = 0;
  std::vector<double> optional;
  std::size_t at = from;
  while (at < to) {
    const std::size_t end = PrimaryEnd(items, at, to);
    // Only + may join the terms: 10*2 or 10-(5 AND a) gives an empty list.
    if (end > to || (end < to && !IsByte(items[end], '+'))) return {};
    // Tried first, so that a bracket holding a plain constant, such as (3+4), goes into the fixed
    // sum and is not searched for an AND.
    const Value whole = Evaluate(items, at, end);
    if (whole.kind == Value::kNumber) {
      base += whole.number;
    } else if (IsByte(items[at], '(') && end - at >= 3) {
      // (x AND y): the AND outside inner brackets, and no OR after it
      std::size_t mark = 0;
      int depth = 0;
      for (std::size_t k = at + 1; k + 1 < end; ++k) {
        if (IsByte(items[k], '(')) ++depth;
        if (IsByte(items[k], ')')) --depth;
        if (depth != 0 || items[k].kind != Item::kKeyword) continue;
        // AND binds tighter than OR, so in (x AND y OR z) the result is no longer just x or 0.
        if (items[k].byte == token::kOr) return {};
        // The first AND is enough: (x AND a AND b) is still x or 0, and all that follows the mark
        // is condition, which is not evaluated.
        if (items[k].byte == token::kAnd && mark == 0) mark = k;
      }
      if (mark == 0) return {};
      const Value x = Evaluate(items, at + 1, mark);
      // The limit is tested before adding, so at most 8 terms are held and the loop below makes at
      // most 256 sums.
      if (x.kind != Value::kNumber || optional.size() == kMaxAndTerms) return {};
      optional.push_back(x.number);
    } else {
      return {};
    }
    at = end < to ? end + 1 : end;
    if (end + 1 == to) return {};  // a '+' with nothing after it
  }
  if (from == to) return {};
  std::vector<double> values;
  // Each bit of `set` switches one AND term on. For 100+(20 AND a)+(5 AND b) the base is 100 and
  // the sums are 100, 120, 105 and 125, even if a and b can never hold together.
  for (uint32_t set = 0; set < (1u << optional.size()); ++set) {
    double value = base;
    for (std::size_t k = 0; k < optional.size(); ++k) {
      if (set & (1u << k)) value += optional[k];
    }
    // Equal sums are listed once: two terms of 10 on a base of 0 give 0, 10 and 20.
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  return values;
}

std::vector<double> JumpList(const std::vector<Item>& items, std::size_t from, std::size_t to) {
  if (from >= to || !IsByte(items[from], kOnCode)) return {};
  std::size_t mark = from + 1;
  int depth = 0;
  for (; mark < to; ++mark) {
    if (IsByte(items[mark], '(')) ++depth;
    if (IsByte(items[mark], ')')) --depth;
    if (depth == 0 && IsByte(items[mark], ';')) break;
  }
  // Needs at least one item between the ON code and the semicolon; that selector is not evaluated,
  // so every target counts as possible.
  if (mark == from + 1 || mark >= to) return {};
  std::vector<double> targets;
  for (const auto& part : SplitArguments(items, mark + 1, to)) {
    const Value value = Evaluate(items, part.first, part.second);
    // One target that is not constant empties the whole list, so a caller never takes part of the
    // targets for all of them. An empty place, as in 10,,20, evaluates to kNone and does the same.
    if (value.kind != Value::kNumber) return {};
    targets.push_back(value.number);
  }
  return targets;
}

bool IsStringPrimary(const std::vector<Item>& items, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  const Item& item = items[from];
  if (item.kind == Item::kString) return true;
  if (item.kind == Item::kKeyword) {
    return item.byte == token::kChrString || item.byte == token::kStrString ||
           item.byte == token::kInkey || item.byte == token::kValString ||
           item.byte == token::kScreen;
  }
  std::size_t end = from;
  const Name name = NameAt(items, from, to, &end);
  // NameAt stops before a bracket, so a$(2) also counts as a string. The empty test must come
  // first, because back() needs an element.
  return !name.empty() && name.back() == '$';
}

std::vector<std::pair<std::size_t, std::size_t>> SplitArguments(const std::vector<Item>& items,
                                                                std::size_t from, std::size_t to) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  int depth = 0;
  std::size_t start = from;
  for (std::size_t k = from; k < to; ++k) {
    if (IsByte(items[k], '(')) ++depth;
    if (IsByte(items[k], ')')) --depth;
    if (depth == 0 && IsByte(items[k], ',')) {
      parts.emplace_back(start, k);
      start = k + 1;
    }
  }
  // The last part has no comma after it. An empty range therefore gives one empty part, and so
  // does a trailing comma; the result always has at least one entry.
  parts.emplace_back(start, to);
  return parts;
}

}  // namespace basic
