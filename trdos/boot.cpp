#include "trdos/boot.h"

#include "basic/keywords.h"
#include "trdos/command.h"

namespace trdos {

basic::Program BootProgram(const std::vector<uint8_t>& name, bool run) {
  std::vector<uint8_t> text = CommandStart();
  text.insert(text.end(), {run ? basic::token::kRun : basic::token::kLoad, '"'});
  text.insert(text.end(), name.begin(), name.end());
  text.push_back('"');
  text.push_back(basic::kEndOfLine);
  basic::Program program;
  basic::Line line;
  line.number = kBootLine;
  line.text = std::move(text);
  program.lines.push_back(std::move(line));
  return program;
}

}  // namespace trdos
