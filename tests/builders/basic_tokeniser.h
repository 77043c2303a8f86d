// Tokenises BASIC lines for tests, with a keyword table and a number
// encoder of its own: what the ROM's editor keeps of a line typed as the
// ROM lists it. Keywords are written in capitals (names in small letters
// never become keywords); one blank on either side of a keyword goes, as
// the listing puts it there; a number gets its five-byte form after its
// digits, but not after REM, whose keywords still become tokens; strings
// are kept as they stand; a control code (below 0x20) is kept with its
// operand bytes.
#ifndef ZX_TESTS_BUILDERS_BASIC_TOKENISER_H
#define ZX_TESTS_BUILDERS_BASIC_TOKENISER_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builders/basic_builder.h"

namespace zxtest {

// The keywords from 0xA5 (RND) to 0xFF (COPY), in token order.
inline const char* const* KeywordTable() {
  static const char* const kTable[] = {
      "RND",     "INKEY$", "PI",     "FN",       "POINT",     "SCREEN$", "ATTR",   "AT",
      "TAB",     "VAL$",   "CODE",   "VAL",      "LEN",       "SIN",     "COS",    "TAN",
      "ASN",     "ACS",    "ATN",    "LN",       "EXP",       "INT",     "SQR",    "SGN",
      "ABS",     "PEEK",   "IN",     "USR",      "STR$",      "CHR$",    "NOT",    "BIN",
      "OR",      "AND",    "<=",     ">=",       "<>",        "LINE",    "THEN",   "TO",
      "STEP",    "DEF FN", "CAT",    "FORMAT",   "MOVE",      "ERASE",   "OPEN #", "CLOSE #",
      "MERGE",   "VERIFY", "BEEP",   "CIRCLE",   "INK",       "PAPER",   "FLASH",  "BRIGHT",
      "INVERSE", "OVER",   "OUT",    "LPRINT",   "LLIST",     "STOP",    "READ",   "DATA",
      "RESTORE", "NEW",    "BORDER", "CONTINUE", "DIM",       "REM",     "FOR",    "GO TO",
      "GO SUB",  "INPUT",  "LOAD",   "LIST",     "LET",       "PAUSE",   "NEXT",   "POKE",
      "PRINT",   "PLOT",   "RUN",    "SAVE",     "RANDOMIZE", "IF",      "CLS",    "DRAW",
      "CLEAR",   "RETURN", "COPY",   nullptr};
  return kTable;
}

// The five bytes the ROM keeps for `value`: 0, the sign byte, the value
// low byte first and 0 for a whole number of -65535 to 65535; else the
// exponent (128 more than the power of two that puts the mantissa in
// [0.5, 1)) and 32 bits of mantissa, rounded, its top bit the sign.
inline BasicBytes NumberForm(double value) {
  if (value == std::floor(value) && std::fabs(value) <= 65535) {
    const bool negative = value < 0;
    const uint32_t bits = negative ? 65536u - static_cast<uint32_t>(-value)
                                   : static_cast<uint32_t>(value);
    return {0, static_cast<uint8_t>(negative ? 0xFF : 0), static_cast<uint8_t>(bits & 0xFF),
            static_cast<uint8_t>((bits >> 8) & 0xFF), 0};
  }
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  uint64_t bits = static_cast<uint64_t>(std::llround(std::ldexp(mantissa, 32)));
  if (bits >> 32) {  // rounded up to 1
    bits >>= 1;
    ++exponent;
  }
  bits = (bits & 0x7FFFFFFFu) | (value < 0 ? 0x80000000u : 0u);
  return {static_cast<uint8_t>(exponent + 128), static_cast<uint8_t>(bits >> 24),
          static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits)};
}

// The bytes of a line's statements written as listed ("CLEAR 24999: LOAD
// \"\" CODE"), without the final 0x0D.
inline BasicBytes Tokenise(const std::string& text) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_name = [&is_digit](char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '$'; };
  BasicBytes out;
  bool in_rem = false;
  bool loose_blank = false;  // the last byte out is a blank that a keyword after it takes away
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (static_cast<uint8_t>(c) < 0x20) {  // a control code and its operands
      const std::size_t operands = c >= 0x10 && c <= 0x15 ? 1 : c == 0x16 || c == 0x17 ? 2 : 0;
      for (std::size_t k = 0; k <= operands && at < text.size(); ++k) {
        out.push_back(static_cast<uint8_t>(text[at++]));
      }
      loose_blank = false;
      continue;
    }
    if (c == '"') {
      const std::size_t close = text.find('"', at + 1);
      const std::size_t end = close == std::string::npos ? text.size() : close + 1;
      out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                 text.begin() + static_cast<std::ptrdiff_t>(end));
      at = end;
      loose_blank = false;
      continue;
    }
    const bool after_name = at > 0 && is_name(text[at - 1]) && !out.empty() && out.back() < 0x80;
    int token = -1;
    std::size_t length = 0;
    const char* const* table = KeywordTable();
    for (int k = 0; table[k] != nullptr; ++k) {
      const std::size_t n = std::strlen(table[k]);
      if (n > length && text.compare(at, n, table[k]) == 0 &&
          !(after_name && table[k][0] >= 'A' && table[k][0] <= 'Z')) {
        token = 0xA5 + k;
        length = n;
      }
    }
    if (token >= 0) {
      if (loose_blank) out.pop_back();
      out.push_back(static_cast<uint8_t>(token));
      at += length;
      if (at < text.size() && text[at] == ' ') ++at;
      loose_blank = false;
      if (token == 0xEA) in_rem = true;
      if (token == 0xC4) {  // BIN: its digits, and the number they make
        double value = 0;
        while (at < text.size() && (text[at] == '0' || text[at] == '1')) {
          value = value * 2 + (text[at] - '0');
          out.push_back(static_cast<uint8_t>(text[at++]));
        }
        if (!in_rem) {
          out.push_back(0x0E);
          const BasicBytes form = NumberForm(value);
          out.insert(out.end(), form.begin(), form.end());
        }
      }
      continue;
    }
    std::size_t end = at;
    if (!after_name) {
      while (end < text.size() && is_digit(text[end])) ++end;
      if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && is_digit(text[end])) ++end;
      }
      if (end == at + 1 && text[at] == '.') end = at;
      if (end > at && end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && is_digit(text[e])) {
          while (e < text.size() && is_digit(text[e])) ++e;
          end = e;
        }
      }
    }
    if (end > at) {
      const std::string digits = text.substr(at, end - at);
      out.insert(out.end(), digits.begin(), digits.end());
      if (!in_rem) {
        out.push_back(0x0E);
        const BasicBytes form = NumberForm(std::strtod(digits.c_str(), nullptr));
        out.insert(out.end(), form.begin(), form.end());
      }
      at = end;
      loose_blank = false;
      continue;
    }
    loose_blank = c == ' ' && !(at > 0 && text[at - 1] == ' ');
    out.push_back(static_cast<uint8_t>(c));
    ++at;
  }
  return out;
}

// Program lines written as listed ("10 CLEAR 24999: LOAD \"\" CODE"): each
// line's number, its length, its tokenised text and 0x0D.
inline BasicBytes TokenisedLines(const std::vector<std::string>& lines) {
  BasicBytes bytes;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    const unsigned long number = std::strtoul(line.c_str() + at, nullptr, 10);
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at < line.size() && line[at] == ' ') ++at;
    const BasicBytes whole = BasicLine(static_cast<uint16_t>(number), Tokenise(line.substr(at)));
    bytes.insert(bytes.end(), whole.begin(), whole.end());
  }
  return bytes;
}

}  // namespace zxtest

#endif
