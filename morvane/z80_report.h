// The snapshot report: registers, machine, RAM notes, paging port and the
// Interface I state, as printed before a conversion or after a refusal.
#ifndef ZX_MORVANE_Z80_REPORT_H
#define ZX_MORVANE_Z80_REPORT_H

#include <cstddef>

#include "morvane/z80_header.h"

namespace morvane {

constexpr std::size_t kReportBufferSize = 1024;  // the longest report is 290

// Builds the report of a recognised snapshot in `buffer` (kReportBufferSize
// bytes), replacing its content; returns `buffer`. The text holds no '%'.
char* BuildReport(const Z80Header& h, char* buffer);

}  // namespace morvane

#endif
