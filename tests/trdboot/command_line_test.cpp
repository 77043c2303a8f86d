// trdboot's command line: the images, the options, and "--".
#include "trdboot/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using trdboot::CommandLine;

TEST(ReadCommandLine, ImagesOptionsAndTheEndOfOptions) {
  const struct {
    const char* name;
    // What follows the program's own name: the empty list stands for a bare call.
    std::vector<std::string> arguments;
    CommandLine::Action action;
    // Empty whenever an option decides, even if an image came first: "a.trd", "--help" must give
    // no images. Only the first "--" is dropped; a second one after it is an image name.
    std::vector<std::string> images;
    // The deciding argument as typed, for help and version as well as for a bad option; empty when
    // none decided.
    std::string option;
  } rows[] = {
      {"nothing", {}, CommandLine::kNoImage, {}, ""},
      {"images in order", {"b.trd", "a.trd"}, CommandLine::kRun, {"b.trd", "a.trd"}, ""},
      {"help", {"--help"}, CommandLine::kHelp, {}, "--help"},
      {"version", {"--version"}, CommandLine::kVersion, {}, "--version"},
      {"an option after an image", {"a.trd", "--help"}, CommandLine::kHelp, {}, "--help"},
      {"the first option decides", {"--version", "--help"}, CommandLine::kVersion, {}, "--version"},
      {"an unknown long option", {"--force", "a.trd"}, CommandLine::kBadOption, {}, "--force"},
      {"an unknown short option", {"a.trd", "-h"}, CommandLine::kBadOption, {}, "-h"},
      {"a lone dash is a name", {"-"}, CommandLine::kRun, {"-"}, ""},
      {"names after the end of options",
       {"a.trd", "--", "--help", "--", "-x"},
       CommandLine::kRun,
       {"a.trd", "--help", "--", "-x"},
       ""},
      {"the end of options alone", {"--"}, CommandLine::kNoImage, {}, ""},
  };
  for (const auto& row : rows) {
    // Adds the row's name to a failure, since all rows share the same three checks.
    SCOPED_TRACE(row.name);
    const CommandLine line = trdboot::ReadCommandLine(row.arguments);
    // EXPECT rather than ASSERT, so one wrong field hides neither the other fields nor the later
    // rows.
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.images, row.images);
    EXPECT_EQ(line.option, row.option);
  }
}

}  // namespace
