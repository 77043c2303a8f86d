// The reports of 48K BASIC: the code the interpreter leaves in ERR_NR when a
// program or a command stops, and the message the ROM prints for it
// ("C Nonsense in BASIC, 60:1": the report, then the line and statement).
#ifndef ZX_BASIC_REPORTS_H
#define ZX_BASIC_REPORTS_H

#include <cstdint>
#include <string>

namespace basic {

// The system variables of a report.
constexpr uint16_t kErrNr = 23610;   // ERR_NR: the report's code less one
constexpr uint16_t kPpc = 23621;     // PPC: the line running (two bytes)
constexpr uint16_t kSubppc = 23623;  // SUBPPC: the statement within it

// The ERR_NR of the two reports that end a program of its own accord.
constexpr uint8_t kReportOk = 0xFF;    // "0 OK": the program ran to its end
constexpr uint8_t kReportStop = 0x08;  // "9 STOP statement"
constexpr uint8_t kReportTapeLoadingError = 0x1A;  // "R Tape loading error"

// The report as the ROM prints it, its code and its message, for the 28 of
// the 48K ROM (ERR_NR 0xFF, 0x00 to 0x1A): "0 OK", "C Nonsense in BASIC",
// "R Tape loading error". Any other ERR_NR (one an interface's ROM or the
// program set) gives "report ERR_NR=0x1B".
std::string ReportText(uint8_t err_nr);

// The line number the report shows for PPC: a command typed, not a line of
// the program (PPC 0xFFFE, any with bit 15 set), shows as line 0.
uint16_t ReportLine(uint16_t ppc);

}  // namespace basic

#endif
