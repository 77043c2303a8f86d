#include "basic/program.h"

#include <cstdlib>
#include <cstring>

#include "basic/keywords.h"
#include "basic/number.h"
#include "common/bytes.h"

namespace basic {

ReadOutcome ReadProgram(const uint8_t* bytes, std::size_t program_length,
                        std::size_t total_length) {
  ReadOutcome outcome;
  if (program_length > total_length) {
    outcome.fault = ReadFault::kProgramLength;
    return outcome;
  }
  std::vector<Line>& lines = outcome.program.lines;
  std::size_t at = 0;
  while (at < program_length) {
    ReadFault fault = ReadFault::kNone;
    std::size_t length = 0;
    if (program_length - at < kLineHeadSize) {
      fault = ReadFault::kCutHead;
    } else {
      length = zx::GetLe16(bytes + at + 2);
      if (length == 0) {
        fault = ReadFault::kEmptyLine;
      } else if (length > program_length - at - kLineHeadSize) {
        fault = ReadFault::kRunsPast;
      } else if (bytes[at + kLineHeadSize + length - 1] != kEndOfLine) {
        fault = ReadFault::kNoEndOfLine;
      }
    }
    if (fault != ReadFault::kNone) {
      // The lines before the fault stay in the outcome; the variables do not.
      outcome.fault = fault;
      outcome.line_index = static_cast<int>(lines.size());
      return outcome;
    }
    Line line;
    line.number = static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
    line.text.assign(bytes + at + kLineHeadSize, bytes + at + kLineHeadSize + length);
    lines.push_back(std::move(line));
    at += kLineHeadSize + length;
  }
  outcome.program.variables.assign(bytes + program_length, bytes + total_length);
  return outcome;
}

std::vector<uint8_t> WriteLines(const Program& program) {
  std::vector<uint8_t> bytes;
  for (const Line& line : program.lines) {
    const uint16_t length = static_cast<uint16_t>(line.text.size() & 0xFFFF);
    bytes.push_back(static_cast<uint8_t>(line.number >> 8));
    bytes.push_back(static_cast<uint8_t>(line.number & 0xFF));
    bytes.push_back(static_cast<uint8_t>(length & 0xFF));
    bytes.push_back(static_cast<uint8_t>(length >> 8));
    bytes.insert(bytes.end(), line.text.begin(), line.text.end());
  }
  return bytes;
}

std::vector<uint8_t> WriteProgram(const Program& program) {
  std::vector<uint8_t> bytes = WriteLines(program);
  bytes.insert(bytes.end(), program.variables.begin(), program.variables.end());
  return bytes;
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordCharacter(char c) { return IsLetter(c) || IsDigit(c); }

// Whether the `n` characters at `text` are those of `keyword`, in any case.
bool SameLetters(const char* text, const char* keyword, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A')
                                                    : text[i];
    if (c != keyword[i]) return false;
  }
  return true;
}

// The token of the longest keyword at `at`, or -1. A keyword that begins with
// a letter needs a word boundary before it, one that ends with a letter a
// boundary after it, so that names such as "toad" keep their letters. Only
// the texts as listed count: "GOTO" is letters.
int MatchKeyword(const std::string& text, std::size_t at, bool after_word, std::size_t* length) {
  // Every keyword begins with a letter, or with the '<' or '>' of an operator.
  if (!IsLetter(text[at]) && text[at] != '<' && text[at] != '>') return -1;
  const std::size_t left = text.size() - at;
  int best = -1;
  std::size_t best_length = 0;
  for (int token = kFirstToken; token <= 0xFF; ++token) {
    const char* keyword = KeywordText(static_cast<uint8_t>(token));
    if (!SameLetters(text.data() + at, keyword, 1)) continue;
    const std::size_t n = std::strlen(keyword);
    if (n <= best_length || n > left || !SameLetters(text.data() + at, keyword, n)) continue;
    if (IsLetter(keyword[0]) && after_word) continue;
    if (IsLetter(keyword[n - 1]) && n < left && IsWordCharacter(text[at + n])) continue;
    best = token;
    best_length = n;
  }
  *length = best_length;
  return best;
}

// The length of the decimal number at `at` (digits, a point, digits, an
// exponent with at least one digit), 0 for none.
std::size_t DecimalLength(const std::string& text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i == at || (i == at + 1 && text[at] == '.')) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      while (e < text.size() && IsDigit(text[e])) ++e;
      i = e;
    }
  }
  return i - at;
}

void AppendForm(std::vector<uint8_t>& out, double value) {
  const NumberForm form = EncodeNumber(value);
  out.push_back(kNumberMark);
  out.insert(out.end(), form.begin(), form.end());
}

}  // namespace

// listbasic's escapes (\*, \a, a doubled backslash) are not read back: their
// characters stand as they are.
std::vector<uint8_t> Tokenise(const std::string& text, bool hidden_numbers) {
  std::vector<uint8_t> out;
  bool in_rem = false;
  bool after_word = false;   // the last byte out is a letter or digit of a name or number
  bool loose_blank = false;  // the last byte out is a single blank
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      // A string, its doubled quotes included, as it stands.
      std::size_t end = text.find('"', at + 1);
      end = end == std::string::npos ? text.size() : end + 1;
      out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                 text.begin() + static_cast<std::ptrdiff_t>(end));
      at = end;
      after_word = loose_blank = false;
      continue;
    }
    std::size_t length = 0;
    const int token = MatchKeyword(text, at, after_word, &length);
    if (token >= 0) {
      const uint8_t byte = static_cast<uint8_t>(token);
      // One blank on either side of a keyword is the listing's (or a
      // writer's) and goes; the interpreter reads none of them.
      if (loose_blank) out.pop_back();
      out.push_back(byte);
      at += length;
      if (at < text.size() && text[at] == ' ') ++at;
      after_word = loose_blank = false;
      if (byte == token::kRem) in_rem = true;
      if (byte == token::kBin) {
        // BIN's digits; the number is BIN's value, 0 without digits.
        double value = 0;
        while (at < text.size() && (text[at] == '0' || text[at] == '1')) {
          value = value * 2 + (text[at] - '0');
          out.push_back(static_cast<uint8_t>(text[at++]));
        }
        if (hidden_numbers && !in_rem) AppendForm(out, value);
        after_word = true;
      }
      continue;
    }
    const std::size_t digits = after_word ? 0 : DecimalLength(text, at);
    if (digits > 0) {
      const std::string number = text.substr(at, digits);
      out.insert(out.end(), number.begin(), number.end());
      at += digits;
      if (hidden_numbers && !in_rem) AppendForm(out, std::strtod(number.c_str(), nullptr));
      after_word = true;
      loose_blank = false;
      continue;
    }
    // A blank right after something other than a blank goes if a keyword
    // follows; of two blanks the second stays.
    loose_blank = c == ' ' && (at == 0 || text[at - 1] != ' ');
    after_word = IsWordCharacter(c);
    out.push_back(static_cast<uint8_t>(c));
    ++at;
  }
  return out;
}

}  // namespace basic
