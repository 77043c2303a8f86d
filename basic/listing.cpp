#include "basic/listing.h"

#include <cstdio>

#include "basic/control_codes.h"
#include "basic/keywords.h"
#include "basic/number.h"

namespace basic {

namespace {

constexpr uint16_t kFirstUnlistedLine = 16384;  // the ROM's listing ends at such a number

constexpr uint8_t kSpectrumToken = 0xA3;  // the 128's SPECTRUM and PLAY
constexpr uint8_t kPlayToken = 0xA4;

// Codes that listbasic lists as the other machine's keywords where a
// statement may begin.
const char* StatementWord(uint8_t byte) {
  switch (byte) {
    case 0x0C:
      return "DELETE";
    case 0x7B:
      return "ON ERR";
    case 0x7C:
      return "STICK";
    case 0x7D:
      return "SOUND";
    case 0x7E:
      return "FREE";
    case 0x7F:
      return "RESET";
    default:
      return nullptr;
  }
}

class Lister {
 public:
  explicit Lister(std::string& out) : out_(out) {}

  void List(const std::vector<uint8_t>& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      const uint8_t byte = text[at++];
      if (byte == kNumberMark) {
        at += kNumberFormSize;  // the hidden number
      } else if (OperandBytes(byte) > 0) {
        at += OperandBytes(byte);
      } else {
        Byte(byte);
      }
    }
  }

 private:
  void Byte(uint8_t byte) {
    const char* word = statement_start_ ? StatementWord(byte) : nullptr;
    if (word != nullptr) {
      Word(word, true, true);
      statement_start_ = byte == 0x7B;  // a statement follows ON ERR
      return;
    }
    if (byte < 0x20) return;  // other control codes list as nothing
    if (byte >= kSpectrumToken && !(in_string_ && byte <= kPlayToken)) {
      Token(byte);
      return;
    }
    statement_start_ = false;
    if (byte == '"' && !in_rem_) in_string_ = !in_string_;
    if (byte == ':' && !in_string_ && !in_rem_) statement_start_ = true;
    if (byte == '\\') {
      Put("\\\\");
    } else if (byte == 0x7F) {
      Put("\\*");  // the copyright sign
    } else if (byte >= 0x80 && byte <= 0x8F) {
      // A block graphic: the left and the right half, each of a top and a
      // bottom quarter.
      static const char kHalves[] = " '.:";
      const int cell = byte - 0x80;
      const char text[] = {'\\', kHalves[((cell >> 1) & 1) | ((cell >> 2) & 2)],
                           kHalves[(cell & 1) | ((cell >> 1) & 2)], '\0'};
      Put(text);
      blank_last_ = false;
    } else if (byte >= 0x90) {
      // A user-defined graphic, A to U (the 128 keeps only A to S).
      const char text[] = {'\\', static_cast<char>('a' + byte - 0x90), '\0'};
      Put(text);
    } else {
      // The pound sign (0x60) stays a backquote, as listbasic writes it.
      const char text[] = {static_cast<char>(byte), '\0'};
      Put(text);
    }
  }

  void Token(uint8_t byte) {
    if (byte == kSpectrumToken || byte == kPlayToken) {
      Word(byte == kSpectrumToken ? "SPECTRUM" : "PLAY", true, true);
    } else {
      Word(KeywordText(byte), BlankBefore(byte), BlankAfter(byte));
    }
    // A statement follows THEN; REM leaves the statement's start as it was.
    if (byte == token::kThen) {
      statement_start_ = true;
    } else if (byte == token::kRem) {
      in_rem_ = true;
    } else {
      statement_start_ = false;
    }
  }

  void Word(const char* text, bool blank_before, bool blank_after) {
    if (blank_before && !blank_last_) Put(" ");
    Put(text);
    if (blank_after) Put(" ");
  }

  void Put(const char* text) {
    out_ += text;
    blank_last_ = out_.back() == ' ';
  }

  std::string& out_;
  bool statement_start_ = true;
  bool in_string_ = false;
  bool in_rem_ = false;
  bool blank_last_ = false;  // a blank was the last thing listed: no blank before a keyword
};

}  // namespace

std::string ListLine(const Line& line) {
  char number[8];
  std::snprintf(number, sizeof number, "%5u", static_cast<unsigned>(line.number));
  std::string out = number;
  Lister(out).List(line.text);
  return out;
}

std::string ListProgram(const Program& program) {
  std::string out;
  for (const Line& line : program.lines) {
    if (line.number >= kFirstUnlistedLine) break;
    out += ListLine(line);
    out += '\n';
  }
  return out;
}

}  // namespace basic
