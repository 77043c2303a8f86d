#include "quillet/memory_disk.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/platform.h"
#include "quillet/conversion.h"
#include "quillet/records.h"
#include "quillet/tap_reader.h"
#include "quillet/trd_image.h"
#include "trdos/image_writer.h"

namespace quillet {

namespace {

// The texts of the conversion, kept in the result.
class TextConsole final : public Console {
 public:
  explicit TextConsole(MemoryDisk& disk) : disk_(disk) {}
  void Out(const std::string& text) override { disk_.out += text; }
  void Err(const std::string& text) override { disk_.err += text; }
  void SystemError(const char* subject) override {
    disk_.err += zx::FormatSystemError(subject, std::strerror(errno), zx::kDosRules);
  }

 private:
  MemoryDisk& disk_;
};

// The tape files kept in memory until the image is made, where the staging
// files would stand; keeping one never fails.
class KeptFiles final : public TapeFileKeeper, public KeptData {
 public:
  int count() const override { return static_cast<int>(records_.size()); }
  bool Keep(const StagingRecord& record, const uint8_t* payload, uint16_t length) override {
    records_.push_back(record);
    data_.emplace_back(payload, payload + length);
    return true;
  }

  const uint8_t* Data(int k, const StagingRecord&) override {
    const std::vector<uint8_t>& bytes = data_[static_cast<std::size_t>(k)];
    return bytes.empty() ? &kNoByte : bytes.data();
  }
  bool Pass(int) override { return true; }
  bool Stopped() const override { return false; }

  const std::vector<StagingRecord>& records() const { return records_; }

 private:
  static constexpr uint8_t kNoByte = 0;  // where a file without data points
  std::vector<StagingRecord> records_;
  std::vector<std::vector<uint8_t>> data_;
};

// The TAP blocks of the tape, from `tap`, to the image in `disk`.
void ConvertTapBytes(const uint8_t* tap, std::size_t length, const char* tape_name,
                     TextConsole& console, MemoryDisk& disk) {
  std::vector<uint8_t> work(kWorkBufferSize);
  MemoryTapSource source(tap, length);
  TapState state;
  state.tap_length = TapLength(length);
  KeptFiles kept;
  if (StageTape(source, state, tape_name, kept, console, work.data()) != 0) {
    disk.stops_run = true;
    return;
  }
  if (kept.count() == 0) return;
  const DiskPlan plan = PlanDisk(kept.records());
  if (!PlanTakesAll(plan, kept.records(), tape_name, console)) {
    disk.stops_run = true;
    return;
  }
  trdos::MemorySink sink;
  WritePlannedImage(plan, kept.count(), kept, sink);
  disk.image = std::move(sink.bytes());
  disk.written = true;
}

}  // namespace

MemoryDisk ConvertInMemory(const uint8_t* bytes, std::size_t length, const char* tape_name) {
  MemoryDisk disk;
  TextConsole console(disk);
  if (bytes == nullptr) length = 0;
  const std::size_t head = length < kTapeHeadSize ? length : kTapeHeadSize;
  if (ReadsAsTap(bytes, head)) {
    ConvertTapBytes(bytes, length, tape_name, console, disk);
    return disk;
  }
#if ZX_QUILLET_TAPES
  // A tape longer than quillet reads is refused as too large a file.
  if (length > tape::kMostTapeBytes) {
    errno = EFBIG;
    console.SystemError(tape_name);
    return disk;
  }
  std::vector<uint8_t> tap;
  if (ReadLibraryTape(bytes, length, tape_name, console, &tap) != 0) {
    disk.stops_run = true;
  } else if (!tap.empty()) {
    ConvertTapBytes(tap.data(), tap.size(), tape_name, console, disk);
  }
#endif
  return disk;
}

}  // namespace quillet
