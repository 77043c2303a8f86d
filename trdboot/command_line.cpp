/*
 * Walks the arguments once, gathering images until the first option, which ends the walk and
 * discards the images gathered so far.
 */
#include "trdboot/command_line.h"

namespace trdboot {

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
      continue;
    }
    // The size test comes first, so an empty argument is never indexed and counts as an image.
    if (!options || argument.size() < 2 || argument[0] != '-') {
      line.images.push_back(argument);
      continue;
    }
    line.action = argument == "--help"      ? CommandLine::kHelp
                  : argument == "--version" ? CommandLine::kVersion
                                            : CommandLine::kBadOption;
    line.option = argument;
    line.images.clear();
    return line;
  }
  line.action = line.images.empty() ? CommandLine::kNoImage : CommandLine::kRun;
  return line;
}

}  // namespace trdboot
