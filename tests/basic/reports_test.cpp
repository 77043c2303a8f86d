#include "basic/reports.h"

#include <gtest/gtest.h>

namespace {

// The code is ERR_NR + 1: a digit to 9, then a letter; the two ends of the
// table and the bytes just past it.
TEST(Reports, TextIsTheCodeOneAboveErrNrAndItsMessage) {
  const struct {
    uint8_t err_nr;
    const char* text;
  } rows[] = {
      {0xFF, "0 OK"},
      {0x00, "1 NEXT without FOR"},
      {0x05, "6 Number too big"},
      {0x08, "9 STOP statement"},
      {0x09, "A Invalid argument"},
      {0x0B, "C Nonsense in BASIC"},
      {0x1A, "R Tape loading error"},
      {0x1B, "report ERR_NR=0x1B"},
      {0xFE, "report ERR_NR=0xFE"},
  };
  for (const auto& row : rows) EXPECT_EQ(basic::ReportText(row.err_nr), row.text) << row.text;
}

TEST(Reports, ACommandTypedShowsAsLineZero) {
  EXPECT_EQ(basic::ReportLine(10), 10);
  EXPECT_EQ(basic::ReportLine(9999), 9999);
  EXPECT_EQ(basic::ReportLine(0x7FFF), 0x7FFF);
  EXPECT_EQ(basic::ReportLine(0x8000), 0);
  EXPECT_EQ(basic::ReportLine(0xFFFE), 0);
}

}  // namespace
