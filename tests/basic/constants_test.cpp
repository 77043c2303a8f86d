// The constants a program's variables hold, and the values of expressions
// made of them.
#include "basic/constants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builders/basic_builder.h"
#include "builders/basic_tokeniser.h"

namespace {

using basic::Constants;
using basic::Item;
using basic::Value;
using zxtest::BasicBytes;
using zxtest::Text;

// The statements of lines of statement text, as the analysis reads them.
std::vector<std::vector<Item>> Statements(const std::vector<BasicBytes>& lines) {
  std::vector<std::vector<Item>> statements;
  // The line is copied because the end marker 0x0D is appended to it; the caller's bytes stay as
  // they were.
  for (BasicBytes text : lines) {
    text.push_back(0x0D);
    // The loop binds to a data member of the returned object, which keeps the whole temporary
    // alive until the loop ends.
    for (const basic::Statement& s : basic::SplitStatements(text).statements) {
      statements.push_back(basic::ItemsOf(text, s.begin, s.end));
    }
  }
  return statements;
}

Constants Of(std::initializer_list<std::string> lines, const BasicBytes& saved = {}) {
  std::vector<BasicBytes> texts;
  for (const std::string& line : lines) texts.push_back(zxtest::Tokenise(line));
  return Constants(Statements(texts), saved);
}

basic::Name NameOf(const std::string& text) { return basic::Name(text.begin(), text.end()); }

// The values as text: numbers as %g, strings quoted; "unknown" for none.
std::string Shown(const std::vector<Value>* values) {
  // A null pointer is how ValuesOf says that a variable's values are not known.
  if (values == nullptr) return "unknown";
  std::string shown;
  for (const Value& v : *values) {
    if (!shown.empty()) shown += ' ';
    if (v.kind == Value::kString) {
      shown += '"' + std::string(v.text.begin(), v.text.end()) + '"';
    } else {
      char number[32];
      // %g keeps six significant digits: 25000 prints as it is, but 1000000 would print as 1e+06.
      std::snprintf(number, sizeof number, "%g", v.number);
      shown += number;
    }
  }
  return shown;
}

// A change that is not a plain constant, such as INPUT or LET a=a+1, makes the variable unknown
// altogether, even where LET a=5 stands beside it.
TEST(Constants, AVariableIsKnownWhereItIsOnlyGivenConstants) {
  struct Row {
    const char* name;
    Constants constants;
    const char* variable;
    std::string values;
  };
  // b=25000 and a$="xy", saved after the lines; then a FOR variable i.
  const BasicBytes kSaved = {0x62, 0, 0, 0xA8, 0x61, 0, 0x41, 2, 0, 'x', 'y'};
  const BasicBytes kSavedFor = {0xE9, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 10, 0, 2};
  // The saved name ends in a capital G while the row asks for big, so this also checks that saved
  // names match in any case.
  const BasicBytes kLongName = {0xA2, 'i', 'G' | 0x80, 0, 0, 7, 0, 0};  // big=7
  // Values come in the order first met, without repeats: 5, 7 and 5 again give "5 7", and saved
  // values follow those of the lines, as in "1 25000". MERGE, an extended keyword and a saved area
  // cut short make even a variable they do not name unknown.
  const Row rows[] = {
      {"one LET", Of({"LET a=5"}), "a", "5"},
      {"every constant it gets", Of({"LET a=5: LET a=VAL \"7\"", "LET a=5"}), "a", "5 7"},
      {"names in any case", Of({"LET Score=1"}), "score", "1"},
      {"a string", Of({"LET n$=\"lev1\""}), "n$", "\"lev1\""},
      {"never given a value", Of({"LET a=5"}), "b", "unknown"},
      {"an expression", Of({"LET a=5: LET a=a+1"}), "a", "unknown"},
      {"INPUT", Of({"LET a=5: INPUT \"x\";a"}), "a", "unknown"},
      {"READ", Of({"LET a=5: READ a"}), "a", "unknown"},
      {"FOR", Of({"LET i=5: FOR i=1 TO 2: NEXT i"}), "i", "unknown"},
      {"DIM of the string", Of({"LET a$=\"x\": DIM a$(3)"}), "a$", "unknown"},
      {"a slice", Of({"LET a$=\"x\": LET a$(1)=\"y\""}), "a$", "unknown"},
      {"LOAD DATA", Of({"LET a$=\"x\": LOAD \"\" DATA a$()"}), "a$", "unknown"},
      {"a DEF FN parameter", Of({"LET a=5: DEF FN f(a)=a*2"}), "a", "unknown"},
      {"more than one in a LET", Of({"LET b=1", "LET a=1,b=2"}), "b", "unknown"},
      {"MERGE", Of({"LET a=5: MERGE \"\""}), "a", "unknown"},
      {"an extended BASIC's keyword",
       Constants(Statements({zxtest::Tokenise("LET a=5"), Text({0xF1, 'b', '=', 0x9E, '1'})}), {}),
       "a", "unknown"},
      {"saved number", Of({"PRINT b"}, kSaved), "b", "25000"},
      {"saved and given", Of({"LET b=1"}, kSaved), "b", "1 25000"},
      {"saved string", Of({"PRINT a$"}, kSaved), "a$", "\"xy\""},
      {"saved long name", Of({"PRINT big"}, kLongName), "big", "7"},
      {"saved FOR variable", Of({"LET i=1"}, kSavedFor), "i", "unknown"},
      {"saved area cut short", Of({"LET a=1"}, {0x62, 0, 0}), "a", "unknown"},
  };
  for (const Row& row : rows) {
    // The trace names the row in a failure message, and EXPECT_EQ lets the remaining rows run.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Shown(row.constants.ValuesOf(NameOf(row.variable))), row.values);
  }
}

TEST(Constants, TooManyValuesAreNone) {
  std::vector<BasicBytes> lines;
  // The bound is included, so the lines give `a` kMaxValues + 1 different values, one too many.
  for (int k = 0; k <= static_cast<int>(Constants::kMaxValues); ++k) {
    lines.push_back(zxtest::Tokenise("LET a=" + std::to_string(k)));
  }
  // The temporary Constants lives to the end of this full expression, so what ValuesOf points to
  // can still be read by Shown.
  EXPECT_EQ(Shown(Constants(Statements(lines), {}).ValuesOf(NameOf("a"))), "unknown");
}

TEST(ValuesWith, EveryCombinationOfTheKnownValues) {
  // With a at 1 or 2 and b at 10, a+b gives 11 and 12, and (a+b)*2 gives 22 and 24. c is set from
  // itself, so it is unknown and so is a+c.
  const Constants constants =
      Of({"LET a=1: LET a=2: LET b=10: LET n$=\"lev\": LET c=c+1: LET v$=\"3\""});
  struct Row {
    const char* expression;
    std::string values;
  };
  // STR$ a and b(1) come out unknown although a and b have values, while VAL v$ turns the string
  // "3" into the number 3.
  const Row rows[] = {
      {"a+b", "11 12"},         {"(a+b)*2", "22 24"},
      {"n$+\"1\"", "\"lev1\""}, {"n$+v$+\"x\"", "\"lev3x\""},
      {"VAL v$", "3"},          {"a+c", "unknown"},
      {"n$+STR$ a", "unknown"}, {"b(1)", "unknown"},
      {"25000", "25000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expression);
    const BasicBytes text = zxtest::Tokenise(row.expression);
    const std::vector<Item> items = basic::ItemsOf(text, 0, text.size());
    const std::vector<Value> values = basic::ValuesWith(items, 0, items.size(), constants);
    // ValuesWith reports unknown as an empty list, not as a null pointer. Without this step Shown
    // would return an empty text instead of "unknown".
    EXPECT_EQ(Shown(values.empty() ? nullptr : &values), row.values);
  }
}

}  // namespace
