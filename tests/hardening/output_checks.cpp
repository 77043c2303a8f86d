#include "output_checks.h"

#include <cstdint>
#include <cstdio>

namespace zxtest {

namespace {

std::string Text(const char* format, long a, long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::string SclProblem(const Bytes& archive) {
  const std::size_t size = archive.size();
  if (size < 9 + 4) return Text("archive of %ld bytes is too short", static_cast<long>(size));
  if (std::string(archive.begin(), archive.begin() + 8) != "SINCLAIR") return "no SINCLAIR signature";
  const std::size_t count = archive[8];
  if (count == 0) return "archive holds no file";
  const std::size_t bodies = 9 + 14 * count;
  if (size < bodies + 4) return Text("%ld files but only %ld bytes", static_cast<long>(count), static_cast<long>(size));
  std::size_t sectors = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const uint8_t* entry = archive.data() + 9 + 14 * k;
    if (entry[8] != 'B' && entry[8] != 'C') return Text("entry %ld has type %ld", static_cast<long>(k), entry[8]);
    sectors += entry[13];
  }
  const std::size_t whole = bodies + 256 * sectors + 4;
  if (size != whole) {
    return Text("archive of %ld bytes where its entries ask for %ld", static_cast<long>(size),
                static_cast<long>(whole));
  }
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 < size; ++i) sum += archive[i];
  const uint32_t stored = static_cast<uint32_t>(archive[size - 4]) |
                          (static_cast<uint32_t>(archive[size - 3]) << 8) |
                          (static_cast<uint32_t>(archive[size - 2]) << 16) |
                          (static_cast<uint32_t>(archive[size - 1]) << 24);
  if (stored != sum) return Text("checksum %08lX stored, %08lX summed", static_cast<long>(stored), static_cast<long>(sum));
  return "";
}

std::string TrdProblem(const Bytes& image) {
  constexpr std::size_t kImageSize = 655360;
  constexpr int kFreeOnEmptyDisk = 159 * 16;
  if (image.size() != kImageSize) return Text("image of %ld bytes", static_cast<long>(image.size()));
  const uint8_t* info = image.data() + 8 * 256;
  if (info[0xE3] != 0x16) return Text("disk type %02lX", info[0xE3]);
  if (info[0xE7] != 0x10) return Text("TR-DOS identifier %02lX", info[0xE7]);
  const int count = info[0xE4];
  if (count > 128) return Text("%ld files in the disk information", count);
  int sector = 0;
  int track = 1;
  int used = 0;
  for (int k = 0; k < 128; ++k) {
    const uint8_t* entry = image.data() + 16 * k;
    if (k >= count) {
      for (int i = 0; i < 16; ++i) {
        if (entry[i] != 0) return Text("catalogue entry %ld beyond the file count is not empty", k);
      }
      continue;
    }
    if (entry[8] != 'B' && entry[8] != 'C' && entry[8] != 'D') return Text("entry %ld has type %ld", k, entry[8]);
    if (entry[14] != sector || entry[15] != track) {
      return Text("entry %ld does not start where the previous file ended (sector/track %ld)", k,
                  entry[14] | (entry[15] << 8));
    }
    const int length = entry[13];
    used += length;
    sector += length;
    track += sector / 16;
    sector %= 16;
  }
  if (info[0xE1] != sector || info[0xE2] != track) {
    return Text("first free sector/track %04lX, files end at %04lX", info[0xE1] | (info[0xE2] << 8),
                sector | (track << 8));
  }
  const int free_sectors = info[0xE5] | (info[0xE6] << 8);
  if (free_sectors != kFreeOnEmptyDisk - used) {
    return Text("%ld free sectors recorded, %ld left", free_sectors, kFreeOnEmptyDisk - used);
  }
  return "";
}

std::vector<std::string> StagingFilesIn(const std::string& dir) {
  std::vector<std::string> staging;
  for (const std::string& name : ListDir(dir)) {
    if (name.size() == 12 && name.compare(0, 3, "_ZX") == 0 && name.compare(7, 5, "_.@@@") == 0) {
      staging.push_back(name);
    }
  }
  return staging;
}

}  // namespace zxtest
