// The conversion of one TAP file: reading and pairing its blocks, listing
// and staging its tape files in the current directory, writing the TRD
// image from the staging files and removing them. This is where quillet
// touches files and the console; the steps themselves are conversion.h's,
// which the conversion in memory (memory_disk.h) takes too.
#ifndef ZX_QUILLET_CONVERTER_H
#define ZX_QUILLET_CONVERTER_H

#include <cstdint>

#include "quillet/records.h"
#include "quillet/staging.h"

namespace quillet {

// Writes the error line for a format fault; always -1.
int ReportTapError(const char* message);

// Converts one TAP file with the kWorkBufferSize bytes of `work`: 0, or -1
// when the run must stop (already reported). A malformed tape gives 0.
int ConvertTap(const char* tap_name, uint8_t* work);

// Writes the next staging file, the record then the `length` bytes of
// `payload`, and adds it to the list; 0, or -1 after the system error
// report, with nothing added and no file left.
int StageTapeFile(StagingList& staging, const StagingRecord& record, const uint8_t* payload,
                  uint16_t length);

// Removes the staging files of the list and empties their names.
void RemoveStagingFiles(StagingList& staging);

// Writes the image from the staging files of the TAP file `tap_name`; 0,
// or -1 after a report. A failure leaves no image: one that stood under
// the name stays as it was.
int WriteTrdImage(const char* image_name, const char* tap_name, const StagingList& staging,
                  uint8_t* work);

}  // namespace quillet

#endif
