#include "quillet/converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/output_file.h"
#include "common/platform.h"
#include "quillet/messages.h"
#include "quillet/tap_reader.h"
#include "quillet/tape_files.h"
#include "quillet/trd_image.h"

namespace quillet {

namespace {

// Standard error after whatever the listing has written so far.
void Warn(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
}

// Reads exactly `count` bytes; false with errno set otherwise (EIO when the
// file simply ended early).
bool ReadExactly(std::FILE* in, uint8_t* to, std::size_t count) {
  if (count == 0) return true;
  errno = 0;
  if (std::fread(to, 1, count, in) == count) return true;
  if (!std::ferror(in) || errno == 0) errno = EIO;
  return false;
}

// Opens staging file k and reads its record; false after the system error
// report naming it.
bool OpenStaged(const TapContext& context, int k, uint8_t* work, std::FILE** in,
                StagingRecord* record) {
  const char* name = context.staging_names[k];
  *in = std::fopen(name, "rb");
  if (*in == nullptr) {
    zx::ReportSystemError(name);
    return false;
  }
  if (!ReadExactly(*in, work, kStagingRecordSize)) {
    zx::ReportSystemError(name);
    std::fclose(*in);
    return false;
  }
  *record = DecodeStagingRecord(work);
  return true;
}

enum class Refusal { kNone, kCatalogueFull, kTooLong };

// Why a complete tape file stays off the disk. The catalogue's limit is
// looked at before the file's own length. A file of more than 255 sectors
// has no correct catalogue entry, so it is refused alike on both builds.
Refusal StagingRefusal(const TapContext& context) {
  if (context.staged_count >= kMaxStaged) return Refusal::kCatalogueFull;
  if (SectorCount(context.record) > kMaxEntrySectors) return Refusal::kTooLong;
  return Refusal::kNone;
}

}  // namespace

int ReportTapError(const char* message) {
  Warn(FormatTapError(message));
  return -1;
}

int ConvertTap(const char* tap_name, uint8_t* work) {
  TapContext context;
  context.tap_name = tap_name;
  std::FILE* in = std::fopen(tap_name, "rb");
  if (in == nullptr) {
    zx::ReportSystemError(tap_name);
    return -1;
  }
  context.tap_length = zx::FileLength(in);
  FileTapSource source(in);
  // Runs in one directory take turns from before the first staging file is
  // made until the last is removed: the staging names are the same for all.
  zx::DirectoryLock staging_lock;
  staging_lock.Lock();

  int result = 0;
  Pairing pairing;
  for (bool reading = true; reading;) {
    TapFault fault = TapFault::kNone;
    const int block = ReadTapBlock(source, context, work, &fault);
    if (fault == TapFault::kReadError) zx::ReportSystemError(tap_name);
    if (const char* message = TapFaultMessage(fault)) ReportTapError(message);

    switch (PairBlock(pairing, block, context)) {
      case PairingStep::kWait:
        break;
      case PairingStep::kStop:
        reading = false;
        break;
      case PairingStep::kLengthMismatch:
        Warn(FormatLengthWarning(tap_name, context.record));
        break;
      case PairingStep::kComplete: {
        const std::string line = FormatListing(context.record);
        std::fwrite(line.data(), 1, line.size(), stdout);
        const Refusal refusal = StagingRefusal(context);
        if (refusal == Refusal::kNone) {
          if (StageTapeFile(context, work) != 0) {
            result = -1;
            reading = false;
            break;
          }
          ++context.staged_count;
        } else if (refusal == Refusal::kCatalogueFull) {
          Warn(FormatCatalogueFull(tap_name, context.record));
        } else {
          Warn(FormatTooLong(tap_name, context.record));
        }
        context.payload_length = 0;
        context.record.valid = 0;
        break;
      }
    }
  }
  std::fclose(in);

  if (result != -1 && context.staged_count > 0) {
    result = WriteTrdImage(MakeTrdName(tap_name).c_str(), context, work);
  }
  RemoveStagingFiles(context);
  return result;
}

int StageTapeFile(TapContext& context, const uint8_t* work) {
  char* name = context.staging_names[context.staged_count];
  std::snprintf(name, kStagingNameSize, "%s", StagingName(context.staged_count).c_str());
  zx::OutputFile out;
  if (!out.OpenFresh(name)) {
    zx::ReportSystemError(name);
    name[0] = '\0';
    return -1;
  }
  uint8_t head[kStagingRecordSize];
  EncodeStagingRecord(context.record, head);
  out.Write(head, sizeof head);
  out.Write(work + 1, context.payload_length);
  // A failed file is not counted as staged: Commit has removed it.
  if (!out.Commit()) {
    zx::ReportSystemError(name);
    name[0] = '\0';
    return -1;
  }
  return 0;
}

void RemoveStagingFiles(TapContext& context) {
  for (int k = 0; k < context.staged_count; ++k) {
    char* name = context.staging_names[k];
    if (name[0] != '\0' && std::remove(name) != 0) zx::ReportSystemError(name);
    name[0] = '\0';
  }
}

int WriteTrdImage(const char* image_name, const TapContext& context, uint8_t* work) {
  if (context.staged_count == 0) return 0;
  // A failure leaves no image: an earlier image of that name stays as it was.
  zx::OutputFile image;
  if (!image.Open(image_name, "wb")) {
    zx::ReportSystemError(image_name);
    return -1;
  }

  // The catalogue.
  TrdPosition position;
  int32_t free_sectors = kFreeOnEmptyDisk;
  int entries = 0;
  bool failed = false;
  for (int k = 0; k < context.staged_count && !failed && !image.failed(); ++k) {
    std::FILE* in = nullptr;
    StagingRecord record;
    if (!OpenStaged(context, k, work, &in, &record)) {
      failed = true;
      break;
    }
    if (record.valid != 0) {
      const uint32_t count = SectorCount(record);
      free_sectors -= static_cast<int32_t>(count);
      if (free_sectors < 0) {
        Warn(FormatNoRoom(context.tap_name, record));
        failed = true;
      } else {
        BuildTrdEntry(record, count, position, work);
        image.Write(work, kEntrySize);
        position = Advance(position, count);
        ++entries;
      }
    }
    std::fclose(in);
  }
  if (failed) return -1;

  // The rest of the catalogue, the disk information sector and the zero
  // sectors after it. A record found invalid leaves no entry and no count.
  std::memset(work, 0, kCatalogueSize);
  image.Write(work, static_cast<std::size_t>(kMaxStaged - entries) * kEntrySize);
  std::memset(work, 0, kInfoAreaSize);
  BuildDiskInfo(position, entries, free_sectors, work);
  image.Write(work, kInfoAreaSize);

  // The data, each file completed to its last sector.
  for (int k = 0; k < context.staged_count && !failed && !image.failed(); ++k) {
    std::FILE* in = nullptr;
    StagingRecord record;
    if (!OpenStaged(context, k, work, &in, &record)) {
      failed = true;
      break;
    }
    const uint32_t count = record.valid != 0 ? SectorCount(record) : 0;
    if (count > 0) {
      if (!ReadExactly(in, work, record.length)) {
        zx::ReportSystemError(context.staging_names[k]);
        failed = true;
      } else {
        const std::size_t size = count * kSectorSize;
        FillLastSector(record, size - record.length, work + record.length);
        image.Write(work, size);
      }
    }
    std::fclose(in);
  }

  // The free sectors.
  if (!failed) {
    std::memset(work, 0, kWorkBufferSize);
    for (std::size_t left = static_cast<std::size_t>(free_sectors) * kSectorSize; left > 0;) {
      const std::size_t piece = left < kWorkBufferSize ? left : kWorkBufferSize;
      image.Write(work, piece);
      left -= piece;
    }
  }
  if (failed) return -1;
  if (!image.Commit()) {
    zx::ReportSystemError(image_name);
    return -1;
  }
  return 0;
}

}  // namespace quillet
