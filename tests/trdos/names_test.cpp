// File names as the catalogue and a command's quotes take them.
#include "trdos/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using trdos::NameUse;

// Each row goes through one buffer in order: whether the raw name already fits, what FitName
// leaves there, and what QuotedName makes of that result.
TEST(FitName, EachUseKeepsWhatItCanAndStandsInForTheRest) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // A row with a zero byte needs the `s` suffix: built from a plain literal, the string would
    // end at the first zero and lose the rest.
    std::string in;  // 8 bytes
    NameUse use;
    std::string out;
    // Trailing blanks go, inner ones stay. Empty where the catalogue use kept something the
    // command use replaces, such as the colon in `D:\Users`.
    std::string quoted;  // what a command quotes of the output
  } rows[] = {
      {"catalogue: a plain name", "game    ", NameUse::kCatalogue, "game    ", "game"},
      {"catalogue: first byte the end mark", "\0ame    "s, NameUse::kCatalogue, "_ame    ", "_ame"},
      {"catalogue: first byte the deleted mark",
       "\x01"
       "ame    ",
       NameUse::kCatalogue, "_ame    ", "_ame"},
      {"catalogue: marks further on, quotes and blanks stay", "a\x01\"\0    "s, NameUse::kCatalogue,
       "a\x01\"\0    "s, ""},
      {"catalogue: blanks alone stay", "        ", NameUse::kCatalogue, "        ", ""},
      {"command: a quote and control bytes", "g\"a\x05m\x01 e", NameUse::kCommand, "g_a_m_ e",
       "g_a_m_ e"},
      {"command: blanks alone", "        ", NameUse::kCommand, "noname  ", "noname"},
      {"command: a colon second, read as a drive", "D:\\Users", NameUse::kCommand, "D_\\Users",
       "D_\\Users"},
      {"command: a colon elsewhere stays", "ab:c:   ", NameUse::kCommand, "ab:c:   ", "ab:c:"},
      {"catalogue: a colon second stays", "D:\\Users", NameUse::kCatalogue, "D:\\Users", ""},
      {"command: first byte the end mark", "\0       "s, NameUse::kCommand, "_       ", "_"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> name(row.in.begin(), row.in.end());
    // Asked before FitName rewrites the buffer: a name fits exactly when fitting would change
    // nothing.
    EXPECT_EQ(trdos::NameFits(name.data(), row.use), row.in == row.out);
    trdos::FitName(name.data(), row.use);
    EXPECT_EQ(std::string(name.begin(), name.end()), row.out);
    EXPECT_TRUE(trdos::NameFits(name.data(), row.use));
    const std::vector<uint8_t> quoted = trdos::QuotedName(name.data());
    EXPECT_EQ(std::string(quoted.begin(), quoted.end()), row.quoted);
  }
}

}  // namespace
