// The steps of one tape's conversion that do not care where its texts go
// or where its tape files wait for the image: telling a TAP file from a
// tape of libspectrum's formats, turning the latter into TAP blocks, the
// block loop that pairs, lists and keeps the tape files, and the image of
// the planned disk. The conversion of files in the current directory
// (converter.cpp) and the one in memory (memory_disk.cpp) are both made of
// them.
#ifndef ZX_QUILLET_CONVERSION_H
#define ZX_QUILLET_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/records.h"
#include "quillet/tap_reader.h"
#include "quillet/trd_image.h"
#include "trdos/image_writer.h"
#if ZX_QUILLET_TAPES
#include "tape/tape_reader.h"
#endif

namespace quillet {

// Where quillet's texts go: the listing and the title, the warnings and
// faults.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(const std::string& text) = 0;
  virtual void Err(const std::string& text) = 0;
  // The system error report of errno for `subject`.
  virtual void SystemError(const char* subject) = 0;
};

// Where the complete tape files wait, in tape order, until the image is
// written.
class TapeFileKeeper {
 public:
  virtual ~TapeFileKeeper() = default;
  // The tape files kept so far.
  virtual int count() const = 0;
  // Keeps the record and the `length` bytes of `payload` as the next tape
  // file; false after the report, with nothing kept.
  virtual bool Keep(const StagingRecord& record, const uint8_t* payload, uint16_t length) = 0;
};

// Writes the error line for a format fault; always -1.
int ReportTapError(Console& console, const char* message);

// Whether a tape whose first `length` bytes (up to kTapeHeadSize of them)
// are `head` is read as a TAP file: always under the DOS rules and without
// libspectrum; otherwise unless it has the signature of one of
// libspectrum's formats. The content decides, not the name.
constexpr std::size_t kTapeHeadSize = 32;
bool ReadsAsTap(const uint8_t* head, std::size_t length);

// The bytes a TAP file of this length gives the TAP reader as its length:
// -1 (nothing is read) past what 32 bits count, as for a file.
int32_t TapLength(std::size_t length);

// Reads the tape's blocks from `source`, pairs them, lists them and keeps
// its tape files; 0, or -1 when the run must stop (already reported).
int StageTape(TapSource& source, TapState& tap, const char* tape_name, TapeFileKeeper& keeper,
              Console& console, uint8_t* work);

#if ZX_QUILLET_TAPES
// Reads a tape of libspectrum's formats, writes its title and its notes,
// and gives its blocks as a TAP file in `tap`: 0, with `tap` empty when
// there is nothing to convert (already reported), or -1 when the run must
// stop (already reported).
int ReadLibraryTape(const uint8_t* bytes, std::size_t length, const char* tape_name,
                    Console& console, std::vector<uint8_t>* tap);
#endif

// Reports the file that the plan leaves off, if any; true when it leaves
// off none. `records` are those planned.
bool PlanTakesAll(const DiskPlan& plan, const std::vector<StagingRecord>& records,
                  const char* tape_name, Console& console);

// The data of the kept tape files as the image asks for them, in keeping
// order.
class KeptData {
 public:
  virtual ~KeptData() = default;
  // The `record.length` bytes of kept file k, which goes on the disk; null
  // after the report.
  virtual const uint8_t* Data(int k, const StagingRecord& record) = 0;
  // Kept file k, which the plan passes over; false after the report.
  virtual bool Pass(int k) = 0;
  // True once the image cannot be written any further: nothing more is
  // asked for.
  virtual bool Stopped() const = 0;
};

// Writes the image of the plan of `count` kept files to `sink`: track 0,
// the data of each planned file completed to its last sector, then the
// free sectors; false after a report of `data`, with the image cut short.
bool WritePlannedImage(const DiskPlan& plan, int count, KeptData& data, trdos::Sink& sink);

}  // namespace quillet

#endif
