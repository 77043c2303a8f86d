// A tokenised BASIC program through the basic part: the first two bytes
// (low byte first) give the length of its lines, the rest is the program
// and its variables. The reader and the writer give the input back, the
// listing is printable text, and the listing of each line tokenises again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/listing.h"
#include "basic/number.h"
#include "basic/program.h"
#include "fuzz_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A floating form gives its value back unless the value is a whole number
// that the small-integer form holds.
void CheckNumberForm(const uint8_t* form) {
  const double value = basic::DecodeNumber(form);
  FUZZ_CHECK(std::isfinite(value));
  if (form[0] == 0) return;
  if (value == std::floor(value) && std::fabs(value) <= 65535) return;
  const basic::NumberForm back = basic::EncodeNumber(value);
  FUZZ_CHECK(std::equal(back.begin(), back.end(), form));
}

// The tokens of the text with and without hidden numbers differ by the
// hidden numbers alone.
void CheckTokenise(const std::string& text) {
  const Bytes plain = basic::Tokenise(text, false);
  const Bytes hidden = basic::Tokenise(text, true);
  Bytes stripped;
  for (std::size_t at = 0; at < hidden.size(); ++at) {
    if (hidden[at] == basic::kNumberMark) {
      FUZZ_CHECK(at + basic::kNumberFormSize < hidden.size());
      at += basic::kNumberFormSize;
      continue;
    }
    stripped.push_back(hidden[at]);
  }
  FUZZ_CHECK(stripped == plain);
  for (uint8_t byte : plain) FUZZ_CHECK(byte != basic::kNumberMark);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t program_length = data[0] | (data[1] << 8);
  const uint8_t* bytes = data + 2;
  const std::size_t total = size - 2;

  const basic::ReadOutcome outcome = basic::ReadProgram(bytes, program_length, total);
  const basic::Program& program = outcome.program;
  const Bytes lines = basic::WriteLines(program);
  if (outcome.fault == basic::ReadFault::kNone) {
    FUZZ_CHECK(outcome.line_index == -1);
    FUZZ_CHECK(lines.size() == program_length);
    FUZZ_CHECK(basic::WriteProgram(program) == Bytes(bytes, bytes + total));
  } else {
    // The lines before the fault, as they stand in the input; no variables.
    if (outcome.fault == basic::ReadFault::kProgramLength) {
      FUZZ_CHECK(program_length > total && outcome.line_index == -1 && program.lines.empty());
    } else {
      FUZZ_CHECK(outcome.line_index == static_cast<int>(program.lines.size()));
    }
    FUZZ_CHECK(lines.size() < program_length);
    FUZZ_CHECK(Bytes(bytes, bytes + lines.size()) == lines);
    FUZZ_CHECK(program.variables.empty());
  }

  const std::string listing = basic::ListProgram(program);
  FUZZ_CHECK(listing.empty() || listing.back() == '\n');
  for (const basic::Line& line : program.lines) {
    FUZZ_CHECK(!line.text.empty() && line.text.back() == basic::kEndOfLine);
    const std::string listed = basic::ListLine(line);
    FUZZ_CHECK(listed.size() >= 5);
    for (char c : listed) FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
    CheckTokenise(listed.substr(5));
    for (std::size_t at = 0; at + basic::kNumberFormSize < line.text.size(); ++at) {
      if (line.text[at] == basic::kNumberMark) CheckNumberForm(&line.text[at + 1]);
    }
  }
  return 0;
}
