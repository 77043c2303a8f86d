/*
 * Checks finished SCL and TRD images and picks staging files out of a directory listing. Both
 * image checks stop at the first problem and return it as text; an empty string means none was
 * found. The TRD check walks the catalogue in order, adding up sectors, then compares the totals
 * with the disk information.
 */
#include "output_checks.h"

#include <cstdint>
#include <cstdio>

#include "builders/scl_reader.h"
#include "builders/trd_reader.h"

namespace zxtest {

namespace {

// Both values are long, so a format may use only %ld or %lX; one that names a single value leaves
// b unused.
std::string Text(const char* format, long a, long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::string SclProblem(const Bytes& archive) {
  const SclArchive parsed = ParseScl(archive);
  if (!parsed.well_formed) return parsed.problem;
  if (parsed.files.empty()) return "archive holds no file";
  for (std::size_t k = 0; k < parsed.files.size(); ++k) {
    const char type = parsed.files[k].name_type[8];
    if (type != 'B' && type != 'C') {
      return Text("entry %ld has type %ld", static_cast<long>(k), static_cast<uint8_t>(type));
    }
  }
  return "";
}

std::string TrdProblem(const Bytes& image) {
  constexpr int kFreeOnEmptyDisk = 159 * 16;
  if (image.size() != kTrdImageSize) {
    return Text("image of %ld bytes", static_cast<long>(image.size()));
  }
  const TrdDiskInfo info = ReadTrdDiskInfo(image);
  if (info.disk_type != 0x16) return Text("disk type %02lX", info.disk_type);
  if (info.tr_dos_id != 0x10) return Text("TR-DOS identifier %02lX", info.tr_dos_id);
  if (info.files > 128) return Text("%ld files in the disk information", info.files);
  // Where the next file must start, so gaps and overlaps both show. A first file of 20 sectors
  // moves this from sector 0, track 1 to sector 4, track 2.
  int sector = 0;
  int track = 1;
  int used = 0;
  for (int k = 0; k < 128; ++k) {
    const TrdEntry entry = ReadTrdEntry(image, static_cast<std::size_t>(k));
    if (k >= info.files) {
      for (uint8_t b : entry.bytes) {
        if (b != 0) return Text("catalogue entry %ld beyond the file count is not empty", k);
      }
      continue;
    }
    const char type = entry.type();
    if (type != 'B' && type != 'C' && type != 'D') {
      return Text("entry %ld has type %ld", k, static_cast<uint8_t>(type));
    }
    if (entry.first_sector != sector || entry.first_track != track) {
      // Sector and track share one decimal number, track in the high byte: sector 4, track 2
      // prints as 516.
      return Text("entry %ld does not start where the previous file ended (sector/track %ld)", k,
                  entry.first_sector | (entry.first_track << 8));
    }
    used += entry.sectors;
    sector += entry.sectors;
    track += sector / 16;
    sector %= 16;
  }
  if (info.first_sector != sector || info.first_track != track) {
    return Text("first free sector/track %04lX, files end at %04lX",
                info.first_sector | (info.first_track << 8), sector | (track << 8));
  }
  if (info.free != kFreeOnEmptyDisk - used) {
    return Text("%ld free sectors recorded, %ld left", info.free, kFreeOnEmptyDisk - used);
  }
  return "";
}

std::vector<std::string> StagingFilesIn(const std::vector<std::string>& names) {
  std::vector<std::string> staging;
  for (const std::string& name : names) {
    // Four characters of any kind may stand in the middle, as in _ZX0000_.@@@. The length is
    // tested first because compare throws when its start lies past the end.
    if (name.size() == 12 && name.compare(0, 3, "_ZX") == 0 && name.compare(7, 5, "_.@@@") == 0) {
      staging.push_back(name);
    }
  }
  return staging;
}

}  // namespace zxtest
