// The conversion of one TAP file: reading and pairing its blocks, listing
// and staging its tape files in the current directory, writing the TRD
// image from the staging files and removing them. This is where quillet
// touches files and the console.
#ifndef ZX_QUILLET_CONVERTER_H
#define ZX_QUILLET_CONVERTER_H

#include <cstdint>

#include "quillet/records.h"

namespace quillet {

// Writes the error line for a format fault; always -1.
int ReportTapError(const char* message);

// Converts one TAP file with the kWorkBufferSize bytes of `work`: 0, or -1
// when the run must stop (already reported). A malformed tape gives 0.
int ConvertTap(const char* tap_name, uint8_t* work);

// Writes the staging file of context.record with the payload at work + 1;
// 0, or -1 after the system error report.
int StageTapeFile(TapContext& context, const uint8_t* work);

// Removes the staging files of the TAP file and empties their slots.
void RemoveStagingFiles(TapContext& context);

// Writes the image from the staging files; 0, or -1 after a report. A
// failure leaves no image: one that stood under the name stays as it was.
int WriteTrdImage(const char* image_name, const TapContext& context, uint8_t* work);

}  // namespace quillet

#endif
