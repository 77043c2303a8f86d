// The command line of a program that takes files: --help, --version, "--"
// and the options of its own, read into what to do. Nothing is printed here.
#ifndef ZX_COMMON_COMMAND_LINE_H
#define ZX_COMMON_COMMAND_LINE_H

#include <string>
#include <vector>

namespace zx {

struct CommandLine {
  enum class Action {
    kRun,       // files (and option values) to work on
    kHelp,      // the usage on standard output, status 0
    kVersion,   // the version on standard output, status 0
    kNoFiles,   // the usage on standard error, status 1
    kBadUsage,  // `error`, then the usage, on standard error, status 2
  };
  Action action = Action::kRun;
  std::string error;               // "unknown option '--x'", "option '--rom' needs a value"
  std::vector<std::string> files;  // in order
  // The value of each of the program's options, by its index in the list
  // passed: empty when it was not given, the last one when it was given
  // more than once (an empty value is an error).
  std::vector<std::string> values;
  // Every value of each of the program's options, in the order given.
  std::vector<std::vector<std::string>> every_value;
  // Whether each of the program's flag options was given, by its index.
  std::vector<bool> flags;
  // The status the action ends with when it is not kRun.
  int status() const;
};

// Reads argv[1..argc). `value_options` (each "--name") take the next
// argument, or the text after "--name="; "--" ends the options, so that a
// file named "--help" can be given after it; "-" alone is a file.
// `flag_options` take no value ("--name=x" is unknown).
CommandLine ReadCommandLine(int argc, const char* const* argv,
                            const std::vector<std::string>& value_options,
                            const std::vector<std::string>& flag_options = {});

}  // namespace zx

#endif
