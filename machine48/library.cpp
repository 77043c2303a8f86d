/*
 * Initialises libspectrum and steers its error reports through one process-wide pointer into a
 * caller's string.
 */
#include "machine48/library.h"

#include <libspectrum.h>

#include <cstdarg>
#include <cstdio>

namespace machine48 {
namespace {

// While this is null, reports are dropped.
std::string* g_reports = nullptr;

libspectrum_error KeepReport(libspectrum_error error, const char* format, va_list ap) {
  if (g_reports != nullptr) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, ap);
    *g_reports = text;
  }
  return error;
}

}  // namespace

bool InitLibrary() {
  // Runs once; a failure is remembered too and not retried.
  static const bool ready = [] {
    libspectrum_error_function = KeepReport;
    return libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
  }();
  return ready;
}

// Keeping the previous target lets these objects nest, provided they end in reverse order.
LibraryReports::LibraryReports(std::string* text) : previous_(g_reports) { g_reports = text; }
LibraryReports::~LibraryReports() { g_reports = previous_; }

}  // namespace machine48
