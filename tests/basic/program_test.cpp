/*
 * Checks how ReadProgram turns the bytes of a program into lines and variables, how WriteProgram
 * and WriteLines turn them back, and how Tokenise makes a line's bytes from typed text. The reader
 * takes lines up to the program length and leaves the bytes after it as variables; on a fault it
 * keeps the lines before it and reports the faulty one by index. BasicLine supplies head and end
 * byte for the reader's cases, while Tokenise gives the text without an end byte.
 */
#include "basic/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/keywords.h"
#include "builders/basic_builder.h"

namespace {

using basic::ReadFault;
using zxtest::BasicBytes;
using zxtest::BasicLine;
using zxtest::Join;
using zxtest::Text;

// The two lengths stay apart so that a test can put the boundary anywhere, even past the end of
// the bytes.
basic::ReadOutcome Read(const BasicBytes& bytes, std::size_t program_length) {
  return basic::ReadProgram(bytes.data(), program_length, bytes.size());
}

// Three lines with distinct numbers (one above 255, so that a swapped
// number shows), a hidden number holding 0x0D, a line longer than 255
// bytes, then variables.
BasicBytes Sample(std::size_t* program_length) {
  // BasicLine adds the end byte, so the line's stored length is 300, or 0x012C, which needs both
  // bytes of the length.
  BasicBytes long_text(300 - 1, 'x');
  long_text[0] = 0xEA;  // REM
  // The line numbers run 4660, 2, 9999, so the reader must take lines that are out of order.
  const BasicBytes lines =
      Join({BasicLine(0x1234, Text({0xF5, "13", 0x0E, 0x00, 0x00, 0x0D, 0x00, 0x00})),
            BasicLine(0x0002, long_text), BasicLine(9999, Text({0xFE}))});
  *program_length = lines.size();
  return Join({lines, {0x61, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x80}});
}

TEST(ReadProgram, TakesLinesAndKeepsTheVariablesBoundary) {
  std::size_t program_length = 0;
  const BasicBytes bytes = Sample(&program_length);
  const basic::ReadOutcome outcome = Read(bytes, program_length);
  ASSERT_EQ(outcome.fault, ReadFault::kNone);
  EXPECT_EQ(outcome.line_index, -1);
  const basic::Program& program = outcome.program;
  ASSERT_EQ(program.lines.size(), 3u);
  EXPECT_EQ(program.lines[0].number, 0x1234);
  // The 0x0D within the hidden number stays in the text, so a line's end must come from its length
  // and not from a search for that byte.
  EXPECT_EQ(program.lines[0].text, Text({0xF5, "13", 0x0E, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x0D}));
  EXPECT_EQ(program.lines[1].number, 2);
  EXPECT_EQ(program.lines[1].text.size(), 300u);
  EXPECT_EQ(program.lines[2].number, 9999);
  EXPECT_EQ(program.lines[2].text, Text({0xFE, 0x0D}));
  EXPECT_EQ(program.variables, (BasicBytes{0x61, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x80}));

  EXPECT_EQ(basic::WriteProgram(program), bytes);
  EXPECT_EQ(basic::WriteLines(program), BasicBytes(bytes.begin(), bytes.begin() + program_length));
}

TEST(ReadProgram, AllLinesOrNoLinesAtAll) {
  const BasicBytes vars{0x41, 0x03, 0x00, 'a', 'b', 'c'};
  // A length of 0 makes all the bytes variables; they are not read as a line head, so they raise
  // no fault.
  const basic::ReadOutcome no_lines = Read(vars, 0);
  EXPECT_EQ(no_lines.fault, ReadFault::kNone);
  EXPECT_TRUE(no_lines.program.lines.empty());
  EXPECT_EQ(no_lines.program.variables, vars);

  const BasicBytes line = BasicLine(10, Text({0xFB}));
  const basic::ReadOutcome no_vars = Read(line, line.size());
  EXPECT_EQ(no_vars.fault, ReadFault::kNone);
  EXPECT_EQ(no_vars.program.lines.size(), 1u);
  EXPECT_TRUE(no_vars.program.variables.empty());
  EXPECT_EQ(basic::WriteProgram(no_vars.program), line);
}

TEST(ReadProgram, NamesTheFaultAndTheLine) {
  const BasicBytes good = BasicLine(10, Text({0xFB}));
  // A good line here is 6 bytes, so two of them with a program length of 11 cut the second by one
  // byte, though the file holds it. In the high-byte row the length is 0x0102 = 258 with 2 bytes
  // left; a reader that took the low byte alone would accept the line.
  const struct {
    const char* what;
    BasicBytes bytes;
    std::size_t program_length;  // 0: all of the bytes
    ReadFault fault;
    int line_index;
  } cases[] = {
      {"three bytes left for a head", Join({good, {0x00, 0x14, 0x02}}), 0, ReadFault::kCutHead, 1},
      {"no room for the length", {0x00}, 0, ReadFault::kCutHead, 0},
      {"length one past the end", Join({good, {0x00, 0x14, 0x03, 0x00, 0xFB, 0x0D}}), 0,
       ReadFault::kRunsPast, 1},
      {"length runs into the variables", Join({good, good, {0x41}}), 2 * good.size() - 1,
       ReadFault::kRunsPast, 1},
      {"length high byte", Join({good, {0x00, 0x14, 0x02, 0x01, 0xFB, 0x0D}}), 0,
       ReadFault::kRunsPast, 1},
      {"no end of line", Join({good, good, {0x00, 0x1E, 0x02, 0x00, 0xFB, 0x3A}}), 0,
       ReadFault::kNoEndOfLine, 2},
      {"empty line", Join({{0x00, 0x0A, 0x00, 0x00}, good}), 0, ReadFault::kEmptyLine, 0},
      {"program longer than the file", good, good.size() + 1, ReadFault::kProgramLength, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t length = c.program_length ? c.program_length : c.bytes.size();
    const basic::ReadOutcome outcome = Read(c.bytes, length);
    EXPECT_EQ(outcome.fault, c.fault);
    // The index counts from 0, so it is also the number of lines read before the fault; -1 marks a
    // fault that belongs to no line.
    EXPECT_EQ(outcome.line_index, c.line_index);
    // The lines before the fault are read; the variables are not.
    EXPECT_EQ(outcome.program.lines.size(),
              c.line_index < 0 ? 0u : static_cast<std::size_t>(c.line_index));
    EXPECT_TRUE(outcome.program.variables.empty());
  }
}

TEST(WriteLines, StoresTheNumberHighByteFirstAndTheLengthLowByteFirst) {
  basic::Program program;
  // The text is 772 bytes of 0x0D, the last being its end byte: the writer adds none, so the whole
  // is 4 + 772 + 1 bytes.
  program.lines.push_back({0x0102, BasicBytes(0x0304, 0x0D)});
  program.variables = {0x80};
  const BasicBytes bytes = basic::WriteProgram(program);
  ASSERT_EQ(bytes.size(), 4u + 0x0304 + 1);
  EXPECT_EQ(BasicBytes(bytes.begin(), bytes.begin() + 4), (BasicBytes{0x01, 0x02, 0x04, 0x03}));
  EXPECT_EQ(bytes.back(), 0x80);
}

struct TokeniseCase {
  const char* what;
  const char* text;
  BasicBytes bytes;
};

// Forms a tape loader holds, in the text the listing gives them.
TEST(Tokenise, TurnsListedStatementsIntoTheirBytes) {
  // A number keeps its digits and gets 0x0E and its five-byte value behind them, except after REM.
  // The TO in toad and the digit in x1 belong to names and stay plain characters. A single blank
  // before a keyword is dropped because the lister puts it back; of two, both stay, since the
  // lister leaves its own out after a listed blank. So " PRINT  a;  PRINT" keeps one blank before
  // a and two after the semicolon. BIN without digits gets a hidden 0.
  const TokeniseCase cases[] = {
      {"the TR-DOS call, plain digits after REM",
       "RANDOMIZE USR 15619: REM : LOAD \"boot\" CODE 16384",
       Text({0xF9, 0xC0, "15619", 0x0E, 0x00, 0x00, 0x03, 0x3D, 0x00, ":", 0xEA, ":", 0xEF,
             "\"boot\"", 0xAF, "16384"})},
      {"a tape loader", "CLEAR 24999: LOAD \"\"SCREEN$ : LOAD \"\"CODE : RANDOMIZE USR 25000",
       Text({0xFD, "24999", 0x0E, 0x00, 0x00, 0xA7,   0x61, 0x00, ":",
             0xEF, "\"\"",  0xAA, ":",  0xEF, "\"\"", 0xAF, ":",  0xF9,
             0xC0, "25000", 0x0E, 0x00, 0x00, 0xA8,   0x61, 0x00})},
      {"code at an address and a length", "LOAD \"name\"CODE 16384,6912",
       Text({0xEF, "\"name\"", 0xAF, "16384", 0x0E, 0x00, 0x00, 0x00, 0x40, 0x00, ",6912", 0x0E,
             0x00, 0x00, 0x00, 0x1B, 0x00})},
      {"arrays", "LOAD \"x\" DATA a(): LOAD \"\" DATA b$()",
       Text({0xEF, "\"x\"", 0xE4, "a():", 0xEF, "\"\"", 0xE4, "b$()"})},
      {"names that hold keywords", "LET toad=1: LET formats=2: PRINT toad",
       Text({0xF1,        "toad=1", 0x0E, 0x00, 0x00, 0x01, 0x00, 0x00, ":",  0xF1,
             "formats=2", 0x0E,     0x00, 0x00, 0x02, 0x00, 0x00, ":",  0xF5, "toad"})},
      {"digits of a name", "LET x1=2", Text({0xF1, "x1=2", 0x0E, 0x00, 0x00, 0x02, 0x00, 0x00})},
      {"any case, blanks inside keywords", "go to 10: Go Sub 20",
       Text({0xEC, "10", 0x0E, 0x00, 0x00, 0x0A, 0x00, 0x00, ":", 0xED, "20", 0x0E, 0x00, 0x00,
             0x14, 0x00, 0x00})},
      {"the longest keyword", "FORMAT \"a\": PRINT INKEY$;VAL$ \"1\";INPUT",
       Text({0xD0, "\"a\":", 0xF5, 0xA6, ";", 0xAE, "\"1\";", 0xEE})},
      {"operators of two signs", "IF a<>b THEN PRINT a<=b;a>=b",
       Text({0xFA, "a", 0xC9, "b", 0xCB, 0xF5, "a", 0xC7, "b;a", 0xC8, "b"})},
      {"channels and functions", "DEF FN f(x)=x: OPEN #3: CLOSE #3",
       Text({0xCE, "f(x)=x:", 0xD3, "3", 0x0E, 0x00, 0x00, 0x03, 0x00, 0x00, ":", 0xD4, "3", 0x0E,
             0x00, 0x00, 0x03, 0x00, 0x00})},
      {"strings as they stand", "PRINT \"say \"\"PRINT 1\"\"\";VAL \"12\"",
       Text({0xF5, "\"say \"\"PRINT 1\"\"\";", 0xB0, "\"12\""})},
      {"numbers of many shapes", "PRINT 0;1e3;.5;65536",
       Text({0xF5, "0",  0x0E,     0x00, 0x00, 0x00,  0x00, 0x00, ";1e3", 0x0E,
             0x00, 0x00, 0xE8,     0x03, 0x00, ";.5", 0x0E, 0x80, 0x00,   0x00,
             0x00, 0x00, ";65536", 0x0E, 0x91, 0x00,  0x00, 0x00, 0x00})},
      {"an exponent needs digits", "PRINT 2e",
       Text({0xF5, "2", 0x0E, 0x00, 0x00, 0x02, 0x00, 0x00, "e"})},
      {"BIN's value", "PRINT BIN 101;BIN",
       Text({0xF5, 0xC4, "101", 0x0E, 0x00, 0x00, 0x05, 0x00, 0x00, ";", 0xC4, 0x0E, 0x00, 0x00,
             0x00, 0x00, 0x00})},
      {"NOT PI", "PRINT NOT PI", Text({0xF5, 0xC3, 0xA7})},
      {"keywords stay tokens after REM", "REM go to 10 \"go to\"",
       Text({0xEA, 0xEC, "10 \"go to\""})},
      {"one blank either side of a keyword goes, a second stays", " PRINT  a;  PRINT",
       Text({0xF5, " a;  ", 0xF5})},
      {"blanks around keywords that list none", "PRINT a <= PI ;RND",
       Text({0xF5, "a", 0xC7, 0xA7, ";", 0xA5})},
      {"an open string runs to the end", "PRINT \"a: GO TO", Text({0xF5, "\"a: GO TO"})},
  };
  for (const TokeniseCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(basic::Tokenise(c.text), c.bytes);
  }
}

TEST(Tokenise, EveryKeywordAloneIsItsToken) {
  for (int token = basic::kFirstToken; token <= 0xFF; ++token) {
    if (token == basic::token::kBin) continue;  // a number too: above
    const char* text = basic::KeywordText(static_cast<uint8_t>(token));
    SCOPED_TRACE(text);
    // Braces make one element of the token; in parentheses it would be a size.
    EXPECT_EQ(basic::Tokenise(text), BasicBytes{static_cast<uint8_t>(token)});
  }
}

TEST(Tokenise, LeavesHiddenNumbersOutWhenAsked) {
  // Without hidden numbers the digits stay and the 0x0E with its five bytes goes, for BIN as well.
  EXPECT_EQ(basic::Tokenise("GO TO 10: PRINT BIN 1", false), Text({0xEC, "10:", 0xF5, 0xC4, "1"}));
}

}  // namespace
