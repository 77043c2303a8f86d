#include "quillet/trd_image.h"

#include <array>
#include <cstring>

#include "common/platform.h"
#include "trdos/names.h"
#if ZX_QUILLET_TAPES
#include "tape/tape_reader.h"
#endif

namespace quillet {

namespace {

bool IsArray(const StagingRecord& record) {
  return record.type == kTapeTypeNumberArray || record.type == kTapeTypeCharacterArray;
}

// The sector count relies on this, so it must agree with TrdTrailer about which types carry a
// trailer.
bool HasTrailer(const StagingRecord& record) {
  return record.type == kTapeTypeProgram || IsArray(record);
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

trdos::Geometry DiskGeometry() {
  trdos::Geometry geometry;
  trdos::GeometryOf(trdos::kDiskType80Double, &geometry);
  return geometry;
}

uint32_t SectorCount(const StagingRecord& record) {
  return trdos::FileSectors(record.length, HasTrailer(record));
}

LeftOff EntryRefusal(int entries, const StagingRecord& record) {
  return trdos::EntryFault(entries, SectorCount(record));
}

trdos::Descriptor TrdDescriptor(const StagingRecord& record, uint32_t count) {
  trdos::Descriptor d;
  std::memcpy(d.name, record.name, trdos::kNameSize);
  trdos::FitName(d.name, trdos::NameUse::kCatalogue);
  if (record.type == kTapeTypeProgram) {
    d.type = trdos::kBasicType;
    // A program has no load address: the start field carries the length of all its data, and the
    // length field takes param2 from the tape header.
    d.start = record.length;
    d.length = record.param2;
  } else if (IsArray(record)) {
    d.type = trdos::kDataType;
    d.start = 0;
    d.length = record.length;
  } else {
    d.type = trdos::kCodeType;
    d.start = record.param1;
    d.length = record.length;
  }
  // The field has one byte, so 256 sectors would be stored as 0. PlanDisk therefore hands Place
  // the full 32-bit count as well.
  d.sectors = static_cast<uint8_t>(count & 0xFF);
  return d;
}

trdos::Trailer TrdTrailer(const StagingRecord& record) {
  if (record.type == kTapeTypeProgram) return trdos::BasicTrailer(record.param1);
  if (!IsArray(record)) return trdos::Trailer();
  const uint8_t kind = record.type == kTapeTypeNumberArray ? trdos::kNumberArrayName
                                                           : trdos::kCharacterArrayName;
  // Only the letter bits come from the tape's name byte; the bits that tell the kind of array come
  // from `kind`.
  return trdos::ArrayTrailer(
      static_cast<uint8_t>(kind | (record.array_name & trdos::kArrayLetterMask)));
}

DiskPlan PlanDisk(const std::vector<StagingRecord>& records) {
  DiskPlan plan;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const StagingRecord& record = records[k];
    // The index still moves on past an invalid record: if record 1 of three is invalid, files
    // holds staged numbers 0 and 2.
    if (record.valid == 0) continue;
    const uint32_t sectors = SectorCount(record);
    const LeftOff reason = trdos::Place(&plan.layout, TrdDescriptor(record, sectors), sectors);
    if (reason != LeftOff::kNone) {
      plan.left_off = static_cast<int>(k);
      plan.reason = reason;
      break;
    }
    // Added only once Place has accepted the file, which keeps files and the layout's entries in
    // step by index.
    plan.files.push_back(PlannedFile{static_cast<int>(k), record});
  }
  return plan;
}

void WriteSystemTrack(trdos::ImageWriter& writer) {
  std::array<uint8_t, trdos::kSystemTrackSize> base;
  trdos::FormatSystemTrack(base.data());
  trdos::DiskInfo info;
  std::memcpy(info.label, kDiskLabel, trdos::kNameSize);
  writer.WriteSystemTrack(base.data(), info);
}

// The name grows with the TAP name: no length is refused here; a name the
// system cannot create is reported when the image is created.
std::string MakeTrdName(const char* tap_name) {
  const char* base = zx::BaseNameEitherSlash(tap_name);
  std::string name = base == nullptr ? "" : base;
  const std::size_t length = name.size();
  bool has_tap = length >= 5;
  for (std::size_t i = 0; has_tap && i < 4; ++i) {
    has_tap = FoldCase(name[length - 4 + i]) == ".tap"[i];
  }
  if (has_tap) name.resize(length - 4);
  return name + ".trd";
}

std::string MakeImageName(const char* tape_name) {
#if ZX_QUILLET_TAPES
  if (tape::ReadsThroughLibrary(tape_name)) return MakeTapeImageName(tape_name);
#endif
  return MakeTrdName(tape_name);
}

#if ZX_QUILLET_TAPES
std::string MakeTapeImageName(const char* tape_name) {
  const char* base = zx::BaseNameEitherSlash(tape_name);
  return tape::TapeStem(base == nullptr ? "" : base) + ".trd";
}
#endif

}  // namespace quillet
