/*
 * Holds the keyword table to fixed answers: KeywordText turns a token byte into its text, TokenOf
 * turns a text back into its token or -1, and BlankBefore and BlankAfter tell which blanks a
 * listing puts around it. The round trip shows that the two lookups agree with each other, but not
 * that a text sits at the right byte, so a second table pairs tokens with literal texts. The tests
 * share no state.
 */
#include "basic/keywords.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

TEST(Keywords, EveryTokenHasATextThatLeadsBackToIt) {
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (int token = basic::kFirstToken; token <= 0xFF; ++token) {
    SCOPED_TRACE(token);
    const char* text = basic::KeywordText(static_cast<uint8_t>(token));
    // A null text must end the test here, since building a std::string from it is undefined.
    ASSERT_NE(text, nullptr);
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(basic::TokenOf(text, std::strlen(text)), token);
    EXPECT_EQ(basic::TokenOf(lower.c_str(), lower.size()), token);
  }
  // Both bytes lie below the table, so kFirstToken must be above 0xA4: the loop demands a text
  // from there on.
  EXPECT_EQ(basic::KeywordText(0xA4), nullptr);
  EXPECT_EQ(basic::KeywordText(0x41), nullptr);
}

// The named tokens against the texts: a table shifted by one fails here.
TEST(Keywords, NamedTokensHaveTheirTexts) {
  namespace t = basic::token;
  const struct {
    uint8_t token;
    const char* text;
  } cases[] = {
      {t::kRnd, "RND"},
      {t::kPi, "PI"},
      {t::kScreen, "SCREEN$"},
      {t::kCode, "CODE"},
      {t::kVal, "VAL"},
      {t::kPeek, "PEEK"},
      {t::kUsr, "USR"},
      {t::kNot, "NOT"},
      {t::kBin, "BIN"},
      {t::kLine, "LINE"},
      {t::kThen, "THEN"},
      {t::kTo, "TO"},
      {t::kStep, "STEP"},
      {t::kDefFn, "DEF FN"},
      {t::kMerge, "MERGE"},
      {t::kVerify, "VERIFY"},
      {t::kStop, "STOP"},
      {t::kRead, "READ"},
      {t::kData, "DATA"},
      {t::kRestore, "RESTORE"},
      {t::kContinue, "CONTINUE"},
      {t::kRem, "REM"},
      {t::kFor, "FOR"},
      {t::kGoTo, "GO TO"},
      {t::kGoSub, "GO SUB"},
      {t::kLoad, "LOAD"},
      {t::kList, "LIST"},
      {t::kNext, "NEXT"},
      {t::kPoke, "POKE"},
      {t::kRun, "RUN"},
      {t::kSave, "SAVE"},
      {t::kRandomize, "RANDOMIZE"},
      {t::kIf, "IF"},
      {t::kClear, "CLEAR"},
      {t::kReturn, "RETURN"},
      {0xC7, "<="},
      {0xC8, ">="},
      {0xC9, "<>"},
      {0xD3, "OPEN #"},
      {0xD4, "CLOSE #"},
      {0xFF, "COPY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(basic::KeywordText(c.token), c.text);
  }
}

TEST(Keywords, TokenOfWantsTheWholeTextWithItsBlanks) {
  // Case is ignored, but a missing blank (GOTO), an added one ("GO TO "), a shorter word (SCREEN
  // for SCREEN$) and a longer one (PRINTS) give -1.
  const struct {
    const char* text;
    int token;
  } cases[] = {
      {"go to", 0xEC}, {"Go Sub", 0xED}, {"open #", 0xD3}, {"def fn", 0xCE},
      {"GOTO", -1},    {"GO", -1},       {"GO TO ", -1},   {"", -1},
      {"SCREEN", -1},  {"<", -1},        {"SPECTRUM", -1}, {"PRINTS", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(basic::TokenOf(c.text, std::strlen(c.text)), c.token);
  }
}

// The ROM's blanks: functions (RND to BIN) have none before them, RND,
// INKEY$ and PI none after; a text that ends in a sign other than '$' none
// after; operators beginning with a sign none before.
TEST(Keywords, BlanksAroundTokensFollowTheRom) {
  // The rows stand at the edges of the groups: 0xA7 is the last function with no blank after it
  // and 0xA8 the first with one, while 0xC4 ends the functions and 0xC5 takes a blank on both
  // sides.
  const struct {
    uint8_t token;
    bool before, after;
  } cases[] = {
      {0xA5, false, false},  // RND
      {0xA6, false, false},  // INKEY$
      {0xA7, false, false},  // PI
      {0xA8, false, true},   // FN
      {0xAA, false, true},   // SCREEN$
      {0xC0, false, true},   // USR
      {0xC4, false, true},   // BIN
      {0xC5, true, true},    // OR
      {0xC7, false, false},  // <=
      {0xC9, false, false},  // <>
      {0xCA, true, true},    // LINE
      {0xCE, true, true},    // DEF FN
      {0xD3, true, false},   // OPEN #
      {0xD4, true, false},   // CLOSE #
      {0xEA, true, true},    // REM
      {0xFF, true, true},    // COPY
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(basic::KeywordText(c.token));
    EXPECT_EQ(basic::BlankBefore(c.token), c.before);
    EXPECT_EQ(basic::BlankAfter(c.token), c.after);
  }
}

}  // namespace
