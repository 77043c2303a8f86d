#include "quillet/converter.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "quillet/messages.h"
#include "quillet/tap_reader.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "quillet/trd_image.h"
#include "trdos/image_writer.h"
#if ZX_QUILLET_TAPES
#include "tape/tape_reader.h"
#endif

namespace quillet {

namespace {

// The tape's stream buffer: a tape arrives in few reads.
char tap_buffer[65536];

// Standard error after whatever the listing has written so far.
void Warn(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
}

// A staging file open for reading, closed with the object.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile() {
    if (stream_ == nullptr) return;
    const int error = errno;
    std::fclose(stream_);
    errno = error;
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Opens the file and reads its record; false with errno set. The stream
  // is unbuffered: the record and the data are each read straight to
  // where they go.
  bool Open(const char* name) {
    stream_ = std::fopen(name, "rb");
    if (stream_ == nullptr) return false;
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    uint8_t head[kStagingRecordSize];
    if (!Read(head, sizeof head)) return false;
    record_ = DecodeStagingRecord(head);
    return true;
  }

  // Reads exactly `count` bytes; false with errno set otherwise (EIO when
  // the file simply ended early).
  bool Read(uint8_t* to, std::size_t count) {
    if (count == 0) return true;
    errno = 0;
    if (std::fread(to, 1, count, stream_) == count) return true;
    if (!std::ferror(stream_) || errno == 0) errno = EIO;
    return false;
  }

  const StagingRecord& record() const { return record_; }

 private:
  std::FILE* stream_ = nullptr;
  StagingRecord record_;
};

// The data of a staging file read together with its record, so that the
// second pass need not open the file again; as long as the data of all
// such files stay within kHeldDataLimit bytes.
struct HeldData {
  bool held = false;  // read in the first pass, whole or not
  int error = 0;      // the errno of a failed read; 0 when `bytes` is whole
  std::vector<uint8_t> bytes;
};
constexpr std::size_t kHeldDataLimit = 1 << 20;

// Reads the records of the staging files and plans the disk; false after
// the report. A file left off is reported before a staging file that
// cannot be read after it, as the files come in that order. The data read
// with the records wait in `held` (one per staging file) for the second
// pass, which reports a failed read of them where it reads the rest.
bool PlanImage(const char* tap_name, const StagingList& staging, DiskPlan* plan,
               std::vector<HeldData>* held) {
  std::vector<StagingRecord> records;
  held->assign(static_cast<std::size_t>(staging.count), HeldData());
  std::size_t held_bytes = 0;
  int unread = -1;
  int error = 0;
  for (int k = 0; k < staging.count; ++k) {
    StagedFile file;
    if (!file.Open(staging.names[k])) {
      unread = k;
      error = errno;
      break;
    }
    records.push_back(file.record());
    const std::size_t length = file.record().length;
    if (file.record().valid != 0 && held_bytes + length <= kHeldDataLimit) {
      HeldData& data = (*held)[static_cast<std::size_t>(k)];
      data.held = true;
      data.bytes.resize(length);
      if (!file.Read(data.bytes.data(), length)) data.error = errno;
      held_bytes += length;
    }
  }
  *plan = PlanDisk(records);
  if (plan->left_off >= 0) {
    Warn(FormatLeftOff(plan->reason, tap_name, records[plan->left_off]));
    return false;
  }
  if (unread >= 0) {
    errno = error;
    zx::ReportSystemError(staging.names[unread]);
    return false;
  }
  return true;
}

// The image's bytes, written to the output file.
class ImageSink final : public trdos::Sink {
 public:
  explicit ImageSink(zx::OutputFile& image) : image_(image) {}
  void Write(const uint8_t* bytes, std::size_t count) override { image_.Write(bytes, count); }

 private:
  zx::OutputFile& image_;
};

// The data of the planned files, each completed to its last sector; false
// after the report. Every staging file whose data are not held is opened
// again, one at a time.
bool WriteFileData(zx::OutputFile& image, trdos::ImageWriter& writer, const StagingList& staging,
                   const DiskPlan& plan, const std::vector<HeldData>& held, uint8_t* work) {
  std::size_t next = 0;
  for (int k = 0; k < staging.count && !image.failed(); ++k) {
    const HeldData& data = held[static_cast<std::size_t>(k)];
    StagedFile file;
    if (!data.held && !file.Open(staging.names[k])) {
      zx::ReportSystemError(staging.names[k]);
      return false;
    }
    if (next == plan.files.size() || plan.files[next].staged != k) continue;
    const StagingRecord& record = plan.files[next++].record;
    const uint8_t* bytes = work;
    if (data.held && data.error != 0) {
      errno = data.error;
      zx::ReportSystemError(staging.names[k]);
      return false;
    }
    if (data.held && !data.bytes.empty()) {
      bytes = data.bytes.data();
    } else if (!data.held && !file.Read(work, record.length)) {
      zx::ReportSystemError(staging.names[k]);
      return false;
    }
    writer.WriteFile(bytes, record.length, TrdTrailer(record));
  }
  return true;
}

}  // namespace

int ReportTapError(const char* message) {
  Warn(FormatTapError(message));
  return -1;
}

namespace {

// Reads the tape's blocks from `source`, pairs them, lists and stages its
// tape files; 0, or -1 when the run must stop (already reported).
int StageTape(TapSource& source, TapState& tap, const char* tap_name, StagingList& staging,
              uint8_t* work) {
  int result = 0;
  Pairing pairing;
  for (bool reading = true; reading;) {
    TapFault fault = TapFault::kNone;
    const int block = ReadTapBlock(source, tap, work, &fault);
    if (fault == TapFault::kReadError) zx::ReportSystemError(tap_name);
    if (const char* message = TapFaultMessage(fault)) ReportTapError(message);

    switch (PairBlock(pairing, block, tap)) {
      case PairingStep::kWait:
        break;
      case PairingStep::kStop:
        reading = false;
        break;
      case PairingStep::kLengthMismatch:
        Warn(FormatLengthWarning(tap_name, tap.record));
        break;
      case PairingStep::kComplete: {
        const std::string line = FormatListing(tap.record);
        std::fwrite(line.data(), 1, line.size(), stdout);
        const LeftOff refusal = EntryRefusal(staging.count, tap.record);
        if (refusal != LeftOff::kNone) {
          Warn(FormatLeftOff(refusal, tap_name, tap.record));
        } else if (StageTapeFile(staging, tap.record, work + 1, tap.payload_length) != 0) {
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
// The most bytes quillet reads of a tape for libspectrum: far more than any
// tape holds, and little enough to read whole.
constexpr std::size_t kMostTapeBytes = 64u << 20;

// A tape of libspectrum's formats: read whole, turned into the blocks of a
// TAP file, and from there converted as a TAP file is.
int ConvertLibraryTape(const char* tape_name, uint8_t* work) {
  std::FILE* in = std::fopen(tape_name, "rb");
  if (in == nullptr) {
    zx::ReportSystemError(tape_name);
    return -1;
  }
  std::vector<uint8_t> bytes;
  bool too_long = false;
  bool read = zx::ReadWhole(in, kMostTapeBytes, &bytes, &too_long);
  if (read && too_long) {
    errno = EFBIG;
    read = false;
  }
  const int error = errno;
  std::fclose(in);
  if (!read) {
    errno = error;
    zx::ReportSystemError(tape_name);
    return 0;
  }
  const tape::Reading reading = tape::ReadTape(bytes.data(), bytes.size(), tape_name);
  switch (reading.status) {
    case tape::Status::kNoLibrary:
      return ReportTapError(NoLibraryMessage(tape_name, reading.reason).c_str());
    case tape::Status::kDamaged:
      ReportTapError(TapeDamagedMessage(tape_name, reading.reason).c_str());
      return 0;
    case tape::Status::kRead:
      break;
  }
  if (!reading.title.empty()) {
    const std::string line = FormatTitle(reading.title);
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  for (const tape::Note& note : reading.notes) Warn(FormatTapeNote(tape_name, note));
  if (reading.blocks.empty()) {
    ReportTapError(NoDataBlockMessage(tape_name).c_str());
    return 0;
  }

  const std::vector<uint8_t> tap_bytes = tape::TapFile(reading);
  MemoryTapSource source(tap_bytes);
  TapState tap;
  tap.tap_length = static_cast<int32_t>(tap_bytes.size());
  zx::DirectoryLock staging_lock;
  staging_lock.Lock();
  StagingList staging;
  int result = StageTape(source, tap, tape_name, staging, work);
  if (result != -1 && staging.count > 0) {
    result = WriteTrdImage(MakeImageName(tape_name).c_str(), tape_name, staging, work);
  }
  RemoveStagingFiles(staging);
  return result;
}
#endif

}  // namespace

int ConvertTap(const char* tap_name, uint8_t* work) {
  std::FILE* in = std::fopen(tap_name, "rb");
  if (in == nullptr) {
    zx::ReportSystemError(tap_name);
    return -1;
  }
  std::setvbuf(in, tap_buffer, _IOFBF, sizeof tap_buffer);
#if ZX_QUILLET_TAPES
  // What the file holds decides how it is read, not its name: a TAP named
  // game.tzx is converted as the TAP it is.
  uint8_t head[32];
  const std::size_t got = std::fread(head, 1, sizeof head, in);
  if (tape::IdentifyTape(head, got) != tape::Content::kTap) {
    std::fclose(in);
    return ConvertLibraryTape(tap_name, work);
  }
  std::rewind(in);
#endif
  TapState tap;
  tap.tap_length = zx::FileLength(in);
  FileTapSource source(in);
  // Runs in one directory take turns from before the first staging file is
  // made until the last is removed: the staging names are the same for all.
  zx::DirectoryLock staging_lock;
  staging_lock.Lock();

  StagingList staging;
  int result = StageTape(source, tap, tap_name, staging, work);
  std::fclose(in);

  if (result != -1 && staging.count > 0) {
    result = WriteTrdImage(MakeImageName(tap_name).c_str(), tap_name, staging, work);
  }
  RemoveStagingFiles(staging);
  return result;
}

int StageTapeFile(StagingList& staging, const StagingRecord& record, const uint8_t* payload,
                  uint16_t length) {
  char* name = staging.names[staging.count];
  std::snprintf(name, kStagingNameSize, "%s", StagingName(staging.count).c_str());
  zx::OutputFile out;
  if (!out.OpenFresh(name)) {
    zx::ReportSystemError(name);
    name[0] = '\0';
    return -1;
  }
  uint8_t head[kStagingRecordSize];
  EncodeStagingRecord(record, head);
  // The record and the data leave in one write, straight from where they are.
  const zx::Piece pieces[] = {{head, sizeof head}, {payload, length}};
  out.WritePieces(pieces, 2);
  // A failed file is not counted as staged: Commit has removed it.
  if (!out.Commit()) {
    zx::ReportSystemError(name);
    name[0] = '\0';
    return -1;
  }
  ++staging.count;
  return 0;
}

void RemoveStagingFiles(StagingList& staging) {
  for (int k = 0; k < staging.count; ++k) {
    char* name = staging.names[k];
    if (name[0] != '\0' && std::remove(name) != 0) zx::ReportSystemError(name);
    name[0] = '\0';
  }
}

int WriteTrdImage(const char* image_name, const char* tap_name, const StagingList& staging,
                  uint8_t* work) {
  if (staging.count == 0) return 0;
  // A failure leaves no image: an earlier image of that name stays as it was.
  zx::OutputFile image;
  if (!image.Open(image_name, "wb", zx::kLargeOutputBuffer)) {
    zx::ReportSystemError(image_name);
    return -1;
  }
  DiskPlan plan;
  std::vector<HeldData> held;
  if (!PlanImage(tap_name, staging, &plan, &held)) return -1;
  ImageSink sink(image);
  trdos::ImageWriter writer(plan.layout, sink);
  WriteSystemTrack(writer);
  if (!WriteFileData(image, writer, staging, plan, held, work)) return -1;
  writer.WriteFreeSectors(trdos::TotalSectors(plan.layout.geometry));
  if (!image.Commit()) {
    zx::ReportSystemError(image_name);
    return -1;
  }
  return 0;
}

}  // namespace quillet
