// trdboot's command line: the images to make run, or one of the options
// --help and --version. "--" ends the options: every argument after it is
// an image, whatever it begins with; before it, an argument that begins
// with '-' (but "-" alone, a name) is an option.
#ifndef ZX_TRDBOOT_COMMAND_LINE_H
#define ZX_TRDBOOT_COMMAND_LINE_H

#include <string>
#include <vector>

namespace trdboot {

struct CommandLine {
  enum Action {
    kRun,        // make `images` run
    kNoImage,    // nothing named: the usage, status 1
    kHelp,       // the usage on standard output, status 0
    kVersion,    // the version on standard output, status 0
    kBadOption,  // `option` is none of ours: it and the usage, status 2
  };
  Action action = kNoImage;
  std::vector<std::string> images;
  std::string option;
};

// The first option decides; without one, the images are run.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

}  // namespace trdboot

#endif
