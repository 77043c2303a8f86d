// Cross-checks with the field's own tools: zmakebas tokenises programs,
// listbasic lists them, and the lister must print the same text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "basic/listing.h"
#include "basic/program.h"
#include "builders/basic_builder.h"
#include "builders/tap_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Bytes;

// The program of a tape whose first file is one: its data block and the
// length of its lines (the header's second parameter).
struct TapeProgram {
  Bytes bytes;
  std::size_t program_length = 0;
};

TapeProgram FirstProgram(const Bytes& tap) {
  TapeProgram program;
  // Header block: length word, flag, type, name, data length, parameters, checksum.
  if (tap.size() < 21 + 2 || tap[0] != 19 || tap[2] != 0x00 || tap[3] != 0x00) return program;
  program.program_length = tap[18] | (tap[19] << 8);
  const std::size_t data_block = tap[21] | (tap[22] << 8);
  if (data_block < 2 || tap.size() < 23 + data_block || tap[23] != 0xFF) return program;
  program.bytes.assign(tap.begin() + 24,
                       tap.begin() + 23 + static_cast<std::ptrdiff_t>(data_block) - 1);
  return program;
}

class Listbasic : public ::testing::Test {
 protected:
  void SetUp() override {
    zmakebas_ = zxtest::FindTool("zmakebas");
    listbasic_ = zxtest::FindTool("listbasic");
    if (zmakebas_.empty() || listbasic_.empty()) {
      ZX_MISSING_TOOLS("zmakebas and listbasic (Debian packages zmakebas and fuse-emulator-utils)");
    }
  }

  // listbasic's listing of the tape, which it must read without a fault.
  std::string List(const Bytes& tap) {
    zxtest::WriteFile(dir_.File("list.tap"), tap);
    const zxtest::RunResult listed = zxtest::RunProgram(listbasic_, {"list.tap"}, dir_.path());
    EXPECT_EQ(listed.status, 0) << zxtest::Describe(listed);
    EXPECT_EQ(listed.err, "");
    return listed.out;
  }

  // Our listing of the tape's program.
  static std::string OurList(const TapeProgram& program, basic::Program* read = nullptr) {
    const basic::ReadOutcome outcome =
        basic::ReadProgram(program.bytes.data(), program.program_length, program.bytes.size());
    EXPECT_EQ(outcome.fault, basic::ReadFault::kNone);
    if (read != nullptr) *read = outcome.program;
    return basic::ListProgram(outcome.program);
  }

  std::string zmakebas_, listbasic_;
  zxtest::TempDir dir_;
};

// The statements a tape loader is made of, and the rest of the language
// around them, tokenised by zmakebas.
TEST_F(Listbasic, ProgramsOfZmakebasListTheSameAndTokeniseBack) {
  const struct {
    const char* text;     // the line as zmakebas reads it
    bool tokenises_back;  // its listing, tokenised, gives its bytes
  } lines[] = {
      {"10 CLEAR 24999: LOAD \"\"SCREEN$ : LOAD \"\"CODE : RANDOMIZE USR 25000", true},
      {"20 LOAD \"name\"CODE 16384: LOAD \"x\" CODE 16384,6912: LOAD \"pic\" SCREEN$", true},
      {"30 LOAD \"\" DATA a(): LOAD \"txt\" DATA b$(): LOAD \"next\": LOAD \"\"", true},
      {"40 REM loader by nobody, (c) 1984", true},
      {"41 REM \\* 1984 ` \\a", false},
      {"50 LET a=0: LET b=1e3: LET c=0.5: LET d=65536: LET e=23739: LET f=1.5e10: LET g=.25", true},
      {"51 PRINT 0.1;3.14159;1e-5;123456789;99999.999;1E+3;12.;65535;70000", true},
      {"60 PRINT \"say \"\"hi\"\"\";\"\";\"`5\"", true},
      {"70 IF a<>b THEN GO TO 90", true},
      {"80 FOR i=1 TO 10 STEP 2: GO SUB 100: NEXT i", true},
      {"90 PRINT VAL \"12\";NOT PI;a<=b;a>=b;INKEY$;RND;SCREEN$ (1,1);ATTR (2,3)", true},
      {"100 PRINT \\{0x10}\\{2}\"red\\{0x11}\\{6}\"; INK 2; PAPER 3; AT 1,2;\"\\a\\b\\::\\ '\\\\\"",
       false},
      {"110 DEF FN f(x)=x*2: OPEN #3,\"p\": CLOSE #3: POKE 23739,111: RETURN", true},
      {"120 PRINT BIN 101;USR \"a\";PEEK 23635+256*PEEK 23636", true},
      {"130 RANDOMIZE USR VAL \"25e3\": MERGE \"\": VERIFY \"\"CODE", true},
      {"140 LOAD \"\" CODE 32768: RUN", true},
      {"9999 STOP", true},
  };
  std::string source;
  for (const auto& line : lines) source += std::string(line.text) + "\n";
  zxtest::WriteFile(dir_.File("loader.bas"), source);
  const zxtest::RunResult made =
      zxtest::RunProgram(zmakebas_, {"-a", "10", "-n", "loader", "-o", "loader.tap", "loader.bas"},
                         dir_.path());
  ASSERT_EQ(made.status, 0) << zxtest::Describe(made);
  const Bytes tap = zxtest::ReadFile(dir_.File("loader.tap"));

  const TapeProgram program = FirstProgram(tap);
  ASSERT_FALSE(program.bytes.empty());
  basic::Program read;
  const std::string ours = OurList(program, &read);
  EXPECT_EQ(ours, List(tap));

  ASSERT_EQ(read.lines.size(), sizeof lines / sizeof lines[0]);
  for (std::size_t i = 0; i < read.lines.size(); ++i) {
    if (!lines[i].tokenises_back) continue;
    SCOPED_TRACE(lines[i].text);
    const basic::Line& line = read.lines[i];
    const std::vector<uint8_t> text(line.text.begin(), line.text.end() - 1);
    EXPECT_EQ(basic::Tokenise(basic::ListLine(line).substr(5)), text);
  }
}

// Lines of bytes that no tool would write, weighted towards what changes
// the listing: quotes, colons, THEN and REM, blanks, control codes and
// their operands, hidden numbers, graphics and the other machines' codes.
TEST_F(Listbasic, LinesOfAnyBytesListTheSame) {
  std::vector<uint8_t> pool;
  for (int b = 0; b < 256; ++b) pool.push_back(static_cast<uint8_t>(b));
  for (int copies = 0; copies < 4; ++copies) {
    for (uint8_t b : {0x22, 0x3A, 0x20, 0xCB, 0xEA, 0x0C, 0x7B, 0x7F, 0x0E, 0x10, 0x16}) {
      pool.push_back(b);
    }
  }
  std::mt19937 random(17);
  Bytes lines;
  for (uint16_t number = 1; number <= 800; ++number) {
    Bytes text(random() % 41);
    for (uint8_t& b : text) b = pool[random() % pool.size()];
    const Bytes line = zxtest::BasicLine(number, text);
    lines.insert(lines.end(), line.begin(), line.end());
  }
  // The listing ends at line 16384; the variables follow the last line.
  for (uint16_t number : {16384, 801}) {
    const Bytes line = zxtest::BasicLine(number, {0xF5});
    lines.insert(lines.end(), line.begin(), line.end());
  }
  Bytes data = lines;
  for (uint8_t b : {0x61, 0x00, 0x00, 0x05, 0x00, 0x00, 0x80}) data.push_back(b);
  const Bytes tap =
      zxtest::Tape().File(0, "random", data, 0x8000, static_cast<uint16_t>(lines.size())).bytes();

  const TapeProgram program = FirstProgram(tap);
  ASSERT_EQ(program.program_length, lines.size());
  const std::string ours = OurList(program);
  const std::string theirs = List(tap);
  // Line by line first, so that a difference names its line.
  std::size_t from = 0, their_from = 0;
  while (from < ours.size() && their_from < theirs.size()) {
    const std::size_t end = ours.find('\n', from), their_end = theirs.find('\n', their_from);
    ASSERT_EQ(ours.substr(from, end - from), theirs.substr(their_from, their_end - their_from));
    from = end + 1;
    their_from = their_end + 1;
  }
  EXPECT_EQ(ours, theirs);
}

}  // namespace
