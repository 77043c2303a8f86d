#include "quillet/conversion.h"

#include <climits>

#include "quillet/messages.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#if ZX_QUILLET_TAPES
#include "tape/tape_reader.h"
#endif

namespace quillet {

int ReportTapError(Console& console, const char* message) {
  console.Err(FormatTapError(message));
  return -1;
}

bool ReadsAsTap(const uint8_t* head, std::size_t length) {
#if ZX_QUILLET_TAPES
  return tape::IdentifyTape(head, length) == tape::Content::kTap;
#else
  (void)head;
  (void)length;
  return true;
#endif
}

int32_t TapLength(std::size_t length) {
  return length > INT32_MAX ? -1 : static_cast<int32_t>(length);
}

int StageTape(TapSource& source, TapState& tap, const char* tape_name, TapeFileKeeper& keeper,
              Console& console, uint8_t* work) {
  int result = 0;
  Pairing pairing;
  for (bool reading = true; reading;) {
    TapFault fault = TapFault::kNone;
    const int block = ReadTapBlock(source, tap, work, &fault);
    if (fault == TapFault::kReadError) console.SystemError(tape_name);
    if (const char* message = TapFaultMessage(fault)) ReportTapError(console, message);

    switch (PairBlock(pairing, block, tap)) {
      case PairingStep::kWait:
        break;
      case PairingStep::kStop:
        reading = false;
        break;
      case PairingStep::kLengthMismatch:
        console.Err(FormatLengthWarning(tape_name, tap.record));
        break;
      case PairingStep::kComplete: {
        console.Out(FormatListing(tap.record));
        const LeftOff refusal = EntryRefusal(keeper.count(), tap.record);
        if (refusal != LeftOff::kNone) {
          console.Err(FormatLeftOff(refusal, tape_name, tap.record));
        } else if (!keeper.Keep(tap.record, work + 1, tap.payload_length)) {
          result = -1;
          reading = false;
          break;
        }
        tap.payload_length = 0;
        tap.record.valid = 0;
        break;
      }
    }
  }
  return result;
}

#if ZX_QUILLET_TAPES
int ReadLibraryTape(const uint8_t* bytes, std::size_t length, const char* tape_name,
                    Console& console, std::vector<uint8_t>* tap) {
  tap->clear();
  const tape::Reading reading = tape::ReadTape(bytes, length, tape_name);
  switch (reading.status) {
    case tape::Status::kNoLibrary:
      return ReportTapError(console, NoLibraryMessage(tape_name, reading.reason).c_str());
    case tape::Status::kDamaged:
      ReportTapError(console, TapeDamagedMessage(tape_name, reading.reason).c_str());
      return 0;
    case tape::Status::kRead:
      break;
  }
  if (!reading.title.empty()) console.Out(FormatTitle(reading.title));
  for (const tape::Note& note : reading.notes) console.Err(FormatTapeNote(tape_name, note));
  if (reading.blocks.empty()) {
    ReportTapError(console, NoDataBlockMessage(tape_name).c_str());
    return 0;
  }
  *tap = tape::TapFile(reading);
  return 0;
}
#endif

bool PlanTakesAll(const DiskPlan& plan, const std::vector<StagingRecord>& records,
                  const char* tape_name, Console& console) {
  if (plan.left_off < 0) return true;
  console.Err(FormatLeftOff(plan.reason, tape_name, records[plan.left_off]));
  return false;
}

bool WritePlannedImage(const DiskPlan& plan, int count, KeptData& data, trdos::Sink& sink) {
  trdos::ImageWriter writer(plan.layout, sink);
  WriteSystemTrack(writer);
  std::size_t next = 0;
  for (int k = 0; k < count && !data.Stopped(); ++k) {
    if (next == plan.files.size() || plan.files[next].staged != k) {
      if (!data.Pass(k)) return false;
      continue;
    }
    const StagingRecord& record = plan.files[next++].record;
    const uint8_t* bytes = data.Data(k, record);
    if (bytes == nullptr) return false;
    writer.WriteFile(bytes, record.length, TrdTrailer(record));
  }
  writer.WriteFreeSectors(trdos::TotalSectors(plan.layout.geometry));
  return true;
}

}  // namespace quillet
