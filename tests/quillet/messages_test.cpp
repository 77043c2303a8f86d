/*
 * Checks the Czech messages built for a staging record, and the line for a tape fault, against
 * texts spelled out to the last blank and newline.
 */
#include "quillet/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "builders/record_builder.h"

namespace {

using quillet::StagingRecord;
using zxtest::Record;

TEST(Messages, WarningsAndErrorLinesExactly) {
  const StagingRecord header = Record(0, "loader    ", 5, 1);
  EXPECT_EQ(quillet::FormatLengthWarning("t.tap", header),
            "V TAP souboru t.tap za hlavickou loader     nasleduje blok s jinou delkou,\n"
            "nez deklaruje hlavicka ! Hlavicka i blok budou ignorovany !\n");
  EXPECT_EQ(quillet::FormatNoRoom("dir/t.tap", header),
            "Pro ulozeni bloku 'loader    ' z TAP souboru dir/t.tap je nedostatek mista !\n");
  EXPECT_EQ(quillet::FormatTapError("TAP header is too short"), ": TAP header is too short !\n");
  // No text, whether empty or null, drops the colon as well.
  EXPECT_EQ(quillet::FormatTapError(""), " !\n");
  EXPECT_EQ(quillet::FormatTapError(nullptr), " !\n");
  // A path this long must come through whole, not cut at some buffer size.
  const std::string long_tap(5000, 't');
  EXPECT_EQ(quillet::FormatCatalogueFull(long_tap.c_str(), header).size(),
            quillet::FormatCatalogueFull("", header).size() + 5000);
}

}  // namespace
