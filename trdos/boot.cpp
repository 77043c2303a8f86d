#include "trdos/boot.h"

#include <cstring>

#include "basic/keywords.h"
#include "trdos/command.h"
#include "trdos/layout.h"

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

DiskFile BootFile(const basic::Program& program) {
  DiskFile boot;
  boot.bytes = basic::WriteProgram(program);
  std::memcpy(boot.file.name, kBootName, kNameSize);
  boot.file.type = kBasicType;
  boot.file.start = static_cast<uint16_t>(boot.bytes.size());
  boot.file.length = static_cast<uint16_t>(basic::WriteLines(program).size());
  boot.file.sectors =
      static_cast<uint8_t>(FileSectors(static_cast<uint32_t>(boot.bytes.size()), true));
  boot.trailer = BasicTrailer(kBootLine);
  return boot;
}

bool IsBoot(const Descriptor& file) {
  return file.type == kBasicType && std::memcmp(file.name, kBootName, kNameSize) == 0;
}

}  // namespace trdos
