// The Z80 header and the snapshot report: the first bytes of a snapshot
// file, as morvane reads them, with the file's length.
#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "fuzz_check.h"
#include "morvane/magic_frame.h"
#include "morvane/z80_header.h"
#include "morvane/z80_report.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Z80Header s;
  std::memcpy(s.bytes.data(), data, size < kHeaderReadSize ? size : kHeaderReadSize);
  s.file_length = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  const uint8_t* h = s.bytes.data();

  const bool v145 = IsVersion145(s);
  const bool v201 = IsVersion201(s);
  const bool v300 = IsVersion300(s);
  FUZZ_CHECK(v145 + v201 + v300 <= 1);
  FUZZ_CHECK(!(CanMagic48(s) && CanMagic128(s)));
  if (!v145 && !v201 && !v300) FUZZ_CHECK(!CanMagic48(s) && !CanMagic128(s));
  if (v145) FUZZ_CHECK(!CanMagic128(s));
  FUZZ_CHECK(MagicForm(s) == (CanMagic128(s) ? scl::Form::k128 : scl::Form::k48));

  const int32_t start = MemoryDataStart(s);
  const int32_t start300 = h[kZ80ExtraLength] == kExtraLength300Long ? kDataStart300Long
                                                                     : kDataStart300;
  FUZZ_CHECK(start == (v145 ? kDataStart145 : v300 ? start300 : kDataStart201));
  // A recognised extended header lies inside the file.
  if (v201 || v300) FUZZ_CHECK(start < s.file_length);
  FUZZ_CHECK(ProgramCounter(s) == zx::GetLe16(h + (v201 || v300 ? kZ80Pc : kZ80Pc145)));
  if (v145) FUZZ_CHECK(ProgramCounter(s) != 0);

  // The report replaces whatever the buffer held.
  static char report[kReportBufferSize];
  std::memset(report, 'x', sizeof report);
  FUZZ_CHECK(BuildReport(s, report) == report);
  const std::size_t length = strnlen(report, sizeof report);
  FUZZ_CHECK(length < sizeof report);
  FUZZ_CHECK(length <= 290);  // version 3.0, mode 5, RAM notes, port, Interface I
  FUZZ_CHECK(std::strchr(report, '%') == nullptr);
  // Byte 36 counts only on a machine with an Interface I, in the report as in the refusal.
  FUZZ_CHECK((std::strstr(report, "Interface I ROM paged") != nullptr) == IsInterface1RomPaged(s));
  if (IsInterface1RomPaged(s) || IsMgtRomPaged(s)) FUZZ_CHECK(!CanMagic48(s) && !CanMagic128(s));
  FUZZ_CHECK(std::strncmp(report, "AF  = ", 6) == 0);
  FUZZ_CHECK(static_cast<unsigned char>(report[length - 1]) > 32);
  int lines = 1;
  for (std::size_t i = 0; i < length; ++i) lines += report[i] == '\n';
  FUZZ_CHECK(lines >= 9 && lines <= 14);

  // The stack is accepted only when the whole frame lies in RAM.
  const uint16_t sp = StackPointer(s);
  FUZZ_CHECK(sp == zx::GetLe16(h + kZ80Sp));
  bool in_ram = true;
  for (int k = 1; k <= kFrameBytes; ++k) in_ram = in_ram && zx::AddWord(sp, -k) > zx::kRamStart;
  const bool from_ram = sp == 0 || sp > zx::kRamStart;
  FUZZ_CHECK((CheckStack(sp) == StackStatus::kOk) == (from_ram && in_ram));
  const scl::MagicFrame frame = MakeFrame(s);
  FUZZ_CHECK(frame.pc == ProgramCounter(s) && frame.r <= 0x7F);
  FUZZ_CHECK(frame.interrupt_state == 0 || frame.interrupt_state == 4);
  return 0;
}
