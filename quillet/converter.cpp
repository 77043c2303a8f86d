#include "quillet/converter.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "quillet/conversion.h"
#include "quillet/tap_reader.h"
#include "quillet/trd_image.h"
#include "trdos/image_writer.h"

namespace quillet {

namespace {

// The tape's stream buffer: a tape arrives in few reads.
char tap_buffer[65536];

// The standard output and error streams; a warning goes after whatever
// the listing has written so far.
class StandardConsole final : public Console {
 public:
  void Out(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void Err(const std::string& text) override {
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
  }
  void SystemError(const char* subject) override { zx::ReportSystemError(subject); }
};
StandardConsole console;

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
  if (!PlanTakesAll(*plan, records, tap_name, console)) return false;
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

// The data of the staging files for the image: those held since the first
// pass, and every other staging file opened again, one at a time, whether
// it goes on the disk or not. A failed read is reported here.
class StagedData final : public KeptData {
 public:
  StagedData(const StagingList& staging, const std::vector<HeldData>& held,
             const zx::OutputFile& image, uint8_t* work)
      : staging_(staging), held_(held), image_(image), work_(work) {}

  const uint8_t* Data(int k, const StagingRecord& record) override {
    const HeldData& data = held_[static_cast<std::size_t>(k)];
    StagedFile file;
    if (!data.held && !file.Open(staging_.names[k])) return Report(k);
    if (data.held && data.error != 0) {
      errno = data.error;
      return Report(k);
    }
    if (data.held) return data.bytes.empty() ? work_ : data.bytes.data();
    if (!file.Read(work_, record.length)) return Report(k);
    return work_;
  }

  bool Pass(int k) override {
    StagedFile file;
    if (held_[static_cast<std::size_t>(k)].held || file.Open(staging_.names[k])) return true;
    Report(k);
    return false;
  }

  bool Stopped() const override { return image_.failed(); }

 private:
  const uint8_t* Report(int k) {
    zx::ReportSystemError(staging_.names[k]);
    return nullptr;
  }

  const StagingList& staging_;
  const std::vector<HeldData>& held_;
  const zx::OutputFile& image_;
  uint8_t* work_;
};

}  // namespace

int ReportTapError(const char* message) { return ReportTapError(console, message); }

namespace {

// The staging files of the tape in hand, each written as its tape file
// comes.
class StagingFiles final : public TapeFileKeeper {
 public:
  explicit StagingFiles(StagingList& staging) : staging_(staging) {}
  int count() const override { return staging_.count; }
  bool Keep(const StagingRecord& record, const uint8_t* payload, uint16_t length) override {
    return StageTapeFile(staging_, record, payload, length) == 0;
  }

 private:
  StagingList& staging_;
};

// Lists and stages the tape's files from `source`, then writes the image
// from the staging files and removes them; 0, or -1 when the run must stop
// (already reported). `in`, the stream that `source` reads, if any, is
// closed once the tape is read.
int ConvertTapBlocks(TapSource& source, TapState& tap, std::FILE* in, const char* tape_name,
                     uint8_t* work) {
  // Runs in one directory take turns from before the first staging file is
  // made until the last is removed: the staging names are the same for all.
  zx::DirectoryLock staging_lock;
  staging_lock.Lock();
  StagingList staging;
  StagingFiles files(staging);
  int result = StageTape(source, tap, tape_name, files, console, work);
  if (in != nullptr) std::fclose(in);
  if (result != -1 && staging.count > 0) {
    result = WriteTrdImage(MakeImageName(tape_name).c_str(), tape_name, staging, work);
  }
  RemoveStagingFiles(staging);
  return result;
}

#if ZX_QUILLET_TAPES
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
  bool read = zx::ReadWhole(in, tape::kMostTapeBytes, &bytes, &too_long);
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
  std::vector<uint8_t> tap_bytes;
  if (ReadLibraryTape(bytes.data(), bytes.size(), tape_name, console, &tap_bytes) != 0) return -1;
  if (tap_bytes.empty()) return 0;
  MemoryTapSource source(tap_bytes);
  TapState tap;
  tap.tap_length = TapLength(tap_bytes.size());
  return ConvertTapBlocks(source, tap, nullptr, tape_name, work);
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
  uint8_t head[kTapeHeadSize];
  const std::size_t got = std::fread(head, 1, sizeof head, in);
  if (!ReadsAsTap(head, got)) {
    std::fclose(in);
    return ConvertLibraryTape(tap_name, work);
  }
  std::rewind(in);
#endif
  TapState tap;
  tap.tap_length = zx::FileLength(in);
  FileTapSource source(in);
  return ConvertTapBlocks(source, tap, in, tap_name, work);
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
  StagedData data(staging, held, image, work);
  if (!WritePlannedImage(plan, staging.count, data, sink)) return -1;
  if (!image.Commit()) {
    zx::ReportSystemError(image_name);
    return -1;
  }
  return 0;
}

}  // namespace quillet
