#include "common/command_line.h"

#include <cstring>

namespace zx {

int CommandLine::status() const {
  // There is no default label, so a compiler can warn when a new action is not handled.
  switch (action) {
    case Action::kHelp:
    case Action::kVersion:
    case Action::kRun:
      return 0;
    case Action::kNoFiles:
      return 1;
    case Action::kBadUsage:
      break;
  }
  return 2;
}

CommandLine ReadCommandLine(int argc, const char* const* argv,
                            const std::vector<std::string>& value_options,
                            const std::vector<std::string>& flag_options) {
  CommandLine line;
  line.values.assign(value_options.size(), std::string());
  line.every_value.assign(value_options.size(), std::vector<std::string>());
  line.flags.assign(flag_options.size(), false);
  bool options = true;
  bool help = false;
  bool version = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (!options || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    if (arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    bool known = false;
    for (std::size_t o = 0; o < flag_options.size() && !known; ++o) {
      if (arg == flag_options[o]) known = line.flags[o] = true;
    }
    for (std::size_t o = 0; o < value_options.size() && !known; ++o) {
      const std::string& name = value_options[o];
      if (arg == name) {
        known = true;
        // A value given before does not stand in for one missing here.
        line.values[o] = k + 1 < argc ? argv[++k] : "";
      } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        known = true;
        line.values[o] = arg.substr(name.size() + 1);
      }
      if (known && line.values[o].empty()) {
        line.action = CommandLine::Action::kBadUsage;
        line.error = "option '" + name + "' needs a value";
        return line;
      }
      if (known) line.every_value[o].push_back(line.values[o]);
    }
    if (!known) {
      line.action = CommandLine::Action::kBadUsage;
      line.error = "unknown option '" + arg + "'";
      return line;
    }
  }
  // --help wins over --version, and either over the files.
  if (help) {
    line.action = CommandLine::Action::kHelp;
  } else if (version) {
    line.action = CommandLine::Action::kVersion;
  } else if (line.files.empty()) {
    line.action = CommandLine::Action::kNoFiles;
  }
  return line;
}

}  // namespace zx
