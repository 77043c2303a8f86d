#include "basic/reports.h"

#include <cstdio>

namespace basic {
namespace {

// The messages in code order, from "0" (ERR_NR 0xFF) to "R" (ERR_NR 0x1A).
constexpr const char* kMessages[] = {
    "OK",
    "NEXT without FOR",
    "Variable not found",
    "Subscript wrong",
    "Out of memory",
    "Out of screen",
    "Number too big",
    "RETURN without GOSUB",
    "End of file",
    "STOP statement",
    "Invalid argument",
    "Integer out of range",
    "Nonsense in BASIC",
    "BREAK - CONT repeats",
    "Out of DATA",
    "Invalid file name",
    "No room for line",
    "STOP in INPUT",
    "FOR without NEXT",
    "Invalid I/O device",
    "Invalid colour",
    "BREAK into program",
    "RAMTOP no good",
    "Statement lost",
    "Invalid stream",
    "FN without DEF",
    "Parameter error",
    "Tape loading error",
};
constexpr unsigned kReports = sizeof kMessages / sizeof kMessages[0];
static_assert(kReports == 28, "codes 0 to 9 and A to R");

}  // namespace

std::string ReportText(uint8_t err_nr) {
  // The ROM prints ERR_NR + 1 as the code: a digit, then a letter from 10.
  const unsigned code = (err_nr + 1u) & 0xFF;
  if (code >= kReports) {
    char text[24];
    std::snprintf(text, sizeof text, "report ERR_NR=0x%02X", err_nr);
    return text;
  }
  const char letter = static_cast<char>(code < 10 ? '0' + code : 'A' + (code - 10));
  return std::string(1, letter) + " " + kMessages[code];
}

uint16_t ReportLine(uint16_t ppc) { return (ppc & 0x8000) != 0 ? 0 : ppc; }

}  // namespace basic
