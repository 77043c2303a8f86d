// The keyword tokens of 48K Spectrum BASIC, 0xA5 (RND) to 0xFF (COPY), as
// the ROM lists them: one table, read both ways.
#ifndef ZX_BASIC_KEYWORDS_H
#define ZX_BASIC_KEYWORDS_H

#include <cstddef>
#include <cstdint>

namespace basic {

constexpr uint8_t kFirstToken = 0xA5;

// Tokens that the system's own code names.
namespace token {
constexpr uint8_t kRnd = 0xA5;
constexpr uint8_t kInkey = 0xA6;  // INKEY$
constexpr uint8_t kPi = 0xA7;
constexpr uint8_t kScreen = 0xAA;  // SCREEN$
constexpr uint8_t kValString = 0xAE;  // VAL$
constexpr uint8_t kCode = 0xAF;
constexpr uint8_t kVal = 0xB0;
constexpr uint8_t kInt = 0xBA;
constexpr uint8_t kSgn = 0xBC;
constexpr uint8_t kAbs = 0xBD;
constexpr uint8_t kPeek = 0xBE;
constexpr uint8_t kUsr = 0xC0;
constexpr uint8_t kStrString = 0xC1;  // STR$
constexpr uint8_t kChrString = 0xC2;  // CHR$
constexpr uint8_t kNot = 0xC3;
constexpr uint8_t kBin = 0xC4;
constexpr uint8_t kOr = 0xC5;
constexpr uint8_t kAnd = 0xC6;
constexpr uint8_t kLine = 0xCA;
constexpr uint8_t kThen = 0xCB;
constexpr uint8_t kTo = 0xCC;
constexpr uint8_t kStep = 0xCD;
constexpr uint8_t kDefFn = 0xCE;
constexpr uint8_t kMerge = 0xD5;
constexpr uint8_t kVerify = 0xD6;
constexpr uint8_t kInk = 0xD9;
constexpr uint8_t kPaper = 0xDA;
constexpr uint8_t kFlash = 0xDB;
constexpr uint8_t kBright = 0xDC;
constexpr uint8_t kInverse = 0xDD;
constexpr uint8_t kOver = 0xDE;
constexpr uint8_t kLlist = 0xE1;
constexpr uint8_t kStop = 0xE2;
constexpr uint8_t kRead = 0xE3;
constexpr uint8_t kData = 0xE4;
constexpr uint8_t kRestore = 0xE5;
constexpr uint8_t kNew = 0xE6;
constexpr uint8_t kBorder = 0xE7;
constexpr uint8_t kContinue = 0xE8;
constexpr uint8_t kDim = 0xE9;
constexpr uint8_t kRem = 0xEA;
constexpr uint8_t kFor = 0xEB;
constexpr uint8_t kGoTo = 0xEC;
constexpr uint8_t kGoSub = 0xED;
constexpr uint8_t kInput = 0xEE;
constexpr uint8_t kLoad = 0xEF;
constexpr uint8_t kList = 0xF0;
constexpr uint8_t kLet = 0xF1;
constexpr uint8_t kNext = 0xF3;
constexpr uint8_t kPoke = 0xF4;
constexpr uint8_t kPrint = 0xF5;
constexpr uint8_t kRun = 0xF7;
constexpr uint8_t kSave = 0xF8;
constexpr uint8_t kRandomize = 0xF9;
constexpr uint8_t kIf = 0xFA;
constexpr uint8_t kCls = 0xFB;
constexpr uint8_t kClear = 0xFD;
constexpr uint8_t kReturn = 0xFE;
}  // namespace token

// The text of a token ("GO TO", "SCREEN$", "<="); null below kFirstToken.
const char* KeywordText(uint8_t token);

// The token whose text is `text` (`length` characters, any case: "go to",
// "SCREEN$"); -1 for none.
int TokenOf(const char* text, std::size_t length);

// Whether the ROM's listing puts a blank before the token (unless a blank was
// the last thing listed) and after it: the commands and operators from OR on
// that begin with a letter have one before; every token from FN on whose text
// ends in a letter or '$' has one after.
bool BlankBefore(uint8_t token);
bool BlankAfter(uint8_t token);

}  // namespace basic

#endif
