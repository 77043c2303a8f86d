/*
 * Turns token bytes into keyword texts and back through one table, indexed by token minus
 * kFirstToken, so the order of its entries is the encoding. The two blank rules take the spacing
 * from the token's place and the first or last character of its text.
 */
#include "basic/keywords.h"

#include <cstring>

namespace basic {

namespace {

// The listing text of every token from kFirstToken, in token order.
constexpr const char* kKeywords[] = {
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
    "CLEAR",   "RETURN", "COPY",
};
// 0x100 - 0xA5 = 91 texts. Only the count is checked: two texts in each other's places would still
// compile.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 0x100 - kFirstToken,
              "one text per token up to 0xFF");

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const char* KeywordText(uint8_t token) {
  return token < kFirstToken ? nullptr : kKeywords[token - kFirstToken];
}

int TokenOf(const char* text, std::size_t length) {
  // An int, since a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (int token = kFirstToken; token <= 0xFF; ++token) {
    const char* keyword = kKeywords[token - kFirstToken];
    // Equal lengths first, so that IN does not match the start of INT and the comparison stays
    // inside keyword.
    if (std::strlen(keyword) != length) continue;
    std::size_t i = 0;
    while (i < length && Upper(text[i]) == keyword[i]) ++i;
    if (i == length) return token;
  }
  return -1;
}

bool BlankBefore(uint8_t token) {
  // The ROM counts the first 32 tokens (RND to BIN) as functions.
  return token >= kFirstToken + 32 && KeywordText(token)[0] >= 'A';
}

bool BlankAfter(uint8_t token) {
  // RND, INKEY$ and PI never have one.
  if (token < token::kPi + 1) return false;
  const char* text = KeywordText(token);
  const char last = text[std::strlen(text) - 1];
  // '$' lies below 'A' in ASCII and needs its own test; the last characters of OPEN # and <= fail
  // both.
  return last == '$' || last >= 'A';
}

}  // namespace basic
