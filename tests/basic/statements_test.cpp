// A line's statements and the constants in them.
#include "basic/statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/program.h"
#include "builders/basic_builder.h"
#include "builders/basic_tokeniser.h"

namespace {

using basic::LineFault;
using basic::Value;
using zxtest::BasicBytes;
using zxtest::Text;

// Token bytes as int, since they serve both as bytes in Text and as the keyword of a Piece, where
// 0 means a statement without one.
constexpr int kPrint = 0xF5, kCls = 0xFB, kIf = 0xFA, kThen = 0xCB, kRem = 0xEA, kLet = 0xF1;

// SplitStatements wants the line's end byte: without it even a complete statement gives a fault.
BasicBytes Ended(BasicBytes text) {
  text.push_back(0x0D);
  return text;
}

// A statement as the split gives it: its bytes, keyword and whether a THEN
// governs it.
struct Piece {
  std::string bytes;
  int keyword;
  bool conditional;
  bool operator==(const Piece& o) const {
    return bytes == o.bytes && keyword == o.keyword && conditional == o.conditional;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Piece;
// without it a failure would show a piece as raw memory.
void PrintTo(const Piece& p, std::ostream* os) {
  *os << ::testing::PrintToString(p.bytes) << " keyword " << p.keyword
      << (p.conditional ? " conditional" : "");
}

// Needs the same text that was split, since begin and end are offsets into it, end being one past
// the statement's last byte.
std::vector<Piece> Pieces(const BasicBytes& text, const basic::SplitLine& split) {
  std::vector<Piece> pieces;
  for (const basic::Statement& s : split.statements) {
    pieces.push_back({std::string(text.begin() + static_cast<std::ptrdiff_t>(s.begin),
                                  text.begin() + static_cast<std::ptrdiff_t>(s.end)),
                      s.keyword, s.conditional});
  }
  return pieces;
}

TEST(SplitStatements, SplitsAtColonsAndThenOutsideStringsNumbersAndRem) {
  struct Row {
    const char* name;
    BasicBytes text;  // without the final 0x0D
    std::vector<Piece> pieces;
  };
  // 58 is ':' and 34 is '"': in a hidden number they are no separators.
  const BasicBytes hidden_colon = Text({kPrint, "58", 0x0E, 0, 0, 58, 34, 0});
  // The colon or THEN that divides two statements belongs to neither piece. IF a THEN PRINT 1: CLS
  // gives three pieces, and both after THEN are conditional, as the condition governs the rest of
  // the line. An operand is skipped with its control code, so 0x11 with ':' behind it does not
  // split. Some literals are broken after a hex escape because a hex digit follows, which the
  // escape would otherwise take in as part of its number.
  const Row rows[] = {
      {"two statements",
       Text({kPrint, "1:", kCls}),
       {{"\xF5"
         "1",
         kPrint, false},
        {"\xFB", kCls, false}}},
      {"colon in a string",
       Text({kPrint, "\"a:b\":", kCls}),
       {{"\xF5\"a:b\"", kPrint, false}, {"\xFB", kCls, false}}},
      {"doubled quote in a string",
       Text({kPrint, "\"a\"\":\":", kCls}),
       {{"\xF5\"a\"\":\"", kPrint, false}, {"\xFB", kCls, false}}},
      {"colour operand that is a quote",
       Text({kPrint, "\"", 0x10, '"', "x\":", kCls}),
       {{"\xF5\"\x10\"x\"", kPrint, false}, {"\xFB", kCls, false}}},
      {"hidden number holding a colon and a quote",
       hidden_colon,
       {{std::string(hidden_colon.begin(), hidden_colon.end()), kPrint, false}}},
      {"after THEN, conditional",
       Text({kIf, "a", kThen, kPrint, "1:", kCls}),
       {{"\xFA"
         "a",
         kIf, false},
        {"\xF5"
         "1",
         kPrint, true},
        {"\xFB", kCls, true}}},
      {"REM's colons are its text",
       Text({kPrint, ":", kRem, "a:b"}),
       {{"\xF5", kPrint, false},
        {"\xEA"
         "a:b",
         kRem, false}}},
      {"empty statements",
       Text({"::", kCls}),
       {{"", 0, false}, {"", 0, false}, {"\xFB", kCls, false}}},
      {"blanks before the keyword", Text({"  ", kCls}), {{"  \xFB", kCls, false}}},
      // INK 7, AT 1,2 and their operands; the codes the ROM steps over alone.
      {"control codes before the keyword",
       Text({0x10, 7, 0x16, 1, 2, 0x06, 0x08, 0x01, kCls, ":", 0x18, 0x11, ':', kCls}),
       {{"\x10\x07\x16\x01\x02\x06\x08\x01\xFB", kCls, false}, {"\x18\x11:\xFB", kCls, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BasicBytes text = Ended(row.text);
    const basic::SplitLine split = basic::SplitStatements(text);
    EXPECT_EQ(split.fault, LineFault::kNone);
    EXPECT_EQ(Pieces(text, split), row.pieces);
  }
}

TEST(SplitStatements, LinesThatBasicDoesNotKeep) {
  struct Row {
    const char* name;
    BasicBytes text;  // the whole text
    LineFault fault;
  };
  // The last byte alone may be the end of line. It does not count as an operand, so 0x16, 1, 0x0D
  // lacks the second operand of AT, and 0x0E followed by two bytes and the end lacks three of its
  // five. A text without the end byte gives the same fault as an open string.
  const Row rows[] = {
      {"end of line inside the line", Text({kPrint, 0x0D, "1", 0x0D}), LineFault::kStrayByte},
      {"hidden number cut by the line's end", Text({kPrint, "1", 0x0E, 0, 0, 0x0D}),
       LineFault::kCutNumber},
      {"AT without its operands", Text({kPrint, 0x16, 1, 0x0D}), LineFault::kCutControl},
      {"INK without its operand", Text({kPrint, 0x10, 0x0D}), LineFault::kCutControl},
      {"string left open", Text({kPrint, "\"abc", 0x0D}), LineFault::kOpenString},
      {"no final 0x0D", Text({kPrint, "1"}), LineFault::kOpenString},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(basic::SplitStatements(row.text).fault, row.fault);
  }
}

// The value of an expression, tokenised as typed; a number's hidden form
// is its value whatever its digits say.
TEST(Evaluate, ConstantsAreKnownAndAnythingElseIsNot) {
  struct Row {
    const char* name;
    BasicBytes text;
    Value::Kind kind;
    double number;
  };
  // NOT binds looser than '+', SGN and INT tighter: NOT 0+1 is NOT 1 = 0, while SGN 7+INT 2.5+NOT
  // 0 is 1 + 2 + 1 = 4. An empty text is kNone, apart from kUnknown, which stands for text whose
  // value cannot be told, a division by zero included.
  const Row rows[] = {
      {"sum and product", zxtest::Tokenise("1+2*3"), Value::kNumber, 7},
      {"brackets", zxtest::Tokenise("(1+2)*3-4/2"), Value::kNumber, 7},
      {"VAL of digits", zxtest::Tokenise("VAL \"25000\""), Value::kNumber, 25000},
      {"VAL with an exponent", zxtest::Tokenise("VAL \"2.5e4\""), Value::kNumber, 25000},
      {"number with an exponent", zxtest::Tokenise("25e3"), Value::kNumber, 25000},
      {"unary minus", zxtest::Tokenise("-5+10"), Value::kNumber, 5},
      {"SGN, INT, NOT", zxtest::Tokenise("SGN 7+INT 2.5+NOT 0"), Value::kNumber, 4},
      {"INT rounds down", zxtest::Tokenise("INT (-2.5)"), Value::kNumber, -3},
      {"NOT of all that follows", zxtest::Tokenise("NOT 0+1"), Value::kNumber, 0},
      {"BIN", zxtest::Tokenise("BIN 101"), Value::kNumber, 5},
      {"CODE of a string", zxtest::Tokenise("CODE \"A\""), Value::kNumber, 65},
      {"hidden value, not its digits", Text({"10", 0x0E, 0, 0, 20, 0, 0}), Value::kNumber, 20},
      {"a string", zxtest::Tokenise("\"game\""), Value::kString, 0},
      {"nothing", {}, Value::kNone, 0},
      {"a variable", zxtest::Tokenise("a+1"), Value::kUnknown, 0},
      {"PEEK", zxtest::Tokenise("PEEK 23635"), Value::kUnknown, 0},
      {"division by zero", zxtest::Tokenise("1/0"), Value::kUnknown, 0},
      {"VAL of a name", zxtest::Tokenise("VAL \"a\""), Value::kUnknown, 0},
      {"an operator left over", zxtest::Tokenise("1+"), Value::kUnknown, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // ItemsOf takes a range of bytes and Evaluate a range of item indexes; the two differ as soon
    // as a number spans several bytes.
    const std::vector<basic::Item> items = basic::ItemsOf(row.text, 0, row.text.size());
    const Value value = basic::Evaluate(items, 0, items.size());
    EXPECT_EQ(value.kind, row.kind);
    if (row.kind == Value::kNumber) {
      EXPECT_DOUBLE_EQ(value.number, row.number);
    }
  }
}

TEST(PossibleValues, SumsOfConstantAndConditionTermsHaveAFewValues) {
  // Each AND term counts as its constant or 0, and the sums come in binary order with the first
  // term as the lowest bit: (5 AND a)+(5 AND b) gives 0, 5, 5, 10, and the second 5 is dropped.
  // Conditions are not weighed against each other, so 1290 is listed although k cannot be 1 and 3
  // at once. Nine terms would mean 512 sets and give no values.
  const struct {
    const char* name;
    const char* text;
    std::vector<double> values;  // in the order of the sets of AND terms; empty for unknown
  } rows[] = {
      {"a constant", "30", {30}},
      {"AND terms: 0, each, and their sums", "(280 AND k=1)+(1010 AND k=3)", {0, 280, 1010, 1290}},
      {"a constant and an AND term", "100+(VAL \"20\" AND (k=1 OR k=2))", {100, 120}},
      {"equal sums once", "(5 AND a)+(5 AND b)", {0, 5, 10}},
      {"AND outside brackets", "280 AND k=1", {}},
      {"OR after the AND", "(280 AND k=1 OR k=2)", {}},
      {"a variable term", "(280 AND k=1)+k", {}},
      {"a product", "(280 AND k=1)*2", {}},
      {"a computed constant side", "(k AND k=1)", {}},
      {"a '+' left over", "(280 AND k=1)+", {}},
      {"nine AND terms",
       "(1 AND a)+(2 AND a)+(3 AND a)+(4 AND a)+(5 AND a)+(6 AND a)+(7 AND a)+(8 AND a)+(9 AND a)",
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const BasicBytes text = zxtest::Tokenise(row.text);
    const std::vector<basic::Item> items = basic::ItemsOf(text, 0, text.size());
    EXPECT_EQ(basic::PossibleValues(items, 0, items.size()), row.values);
  }
}

TEST(JumpList, TheConstantsAfterTheSelector) {
  // The byte 0x9E stands for ON and is put in by hand before the tokenised rest. The selector may
  // be a variable, as its value is not needed, but it may not be empty. One computed target
  // empties the whole list: 10,a gives nothing, not 10.
  const struct {
    const char* name;
    BasicBytes text;
    std::vector<double> targets;
  } rows[] = {
      {"three lines",
       zxtest::Join({Text({0x9E, "k;"}), zxtest::Tokenise("460,1310,VAL \"1550\"")}),
       {460, 1310, 1550}},
      {"a bracketed selector",
       zxtest::Join({Text({0x9E, "(k+1);"}), zxtest::Tokenise("10")}),
       {10}},
      {"a computed target", zxtest::Join({Text({0x9E, "k;"}), zxtest::Tokenise("10,a")}), {}},
      {"no selector", zxtest::Join({Text({0x9E, ";"}), zxtest::Tokenise("10")}), {}},
      {"no ';'", Text({0x9E, "k"}), {}},
      {"no ON", zxtest::Tokenise("k;10"), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<basic::Item> items = basic::ItemsOf(row.text, 0, row.text.size());
    EXPECT_EQ(basic::JumpList(items, 0, items.size()), row.targets);
  }
}

TEST(ItemsOf, ANumberIsOneItemThatSpansItsDigitsAndHiddenForm) {
  const BasicBytes text = zxtest::Tokenise("LET a=2.5e4:");
  // The range ends before the colon. LET, a and = take one byte each, so the number begins at 3
  // and covers 2.5e4, the 0x0E and five bytes, 11 in all, up to 14.
  const std::vector<basic::Item> items = basic::ItemsOf(text, 0, text.size() - 1);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].kind, basic::Item::kKeyword);
  EXPECT_EQ(items[0].byte, kLet);
  EXPECT_EQ(items[3].kind, basic::Item::kNumber);
  EXPECT_DOUBLE_EQ(items[3].number, 25000);
  EXPECT_EQ(items[3].begin, 3u);
  EXPECT_EQ(items[3].end, text.size() - 1);
}

TEST(SplitArguments, CommasInsideBracketsStay) {
  const BasicBytes text = zxtest::Tokenise("a(1,2),3");
  const std::vector<basic::Item> items = basic::ItemsOf(text, 0, text.size());
  const auto parts = basic::SplitArguments(items, 0, items.size());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(basic::Evaluate(items, parts[1].first, parts[1].second).number, 3);
  // A name with its bracket counts as one primary, so its end meets the end of the first part:
  // item 6, the outer comma, which lies in neither part.
  EXPECT_EQ(basic::PrimaryEnd(items, 0, items.size()), parts[0].second);
}

}  // namespace
