// A 48 KB SNA snapshot through tessolk's core: the register report, the
// stack test, the frame pushed into the image and the archive header and
// checksum written over the buffer. A short input is completed with zeros.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builders/tessolk_model.h"
#include "common/bytes.h"
#include "fuzz_check.h"
#include "scl/scl_archive.h"
#include "tessolk/sna.h"

using namespace tessolk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static std::vector<uint8_t> buffer(kSnaFileSize);
  static std::vector<uint8_t> before(kSnaFileSize);
  std::memset(buffer.data(), 0, kSnaFileSize);
  std::memcpy(buffer.data(), data, size < kSnaFileSize ? size : kSnaFileSize);
  uint8_t* b = buffer.data();

  const std::string report = FormatRegisterReport(b);
  FUZZ_CHECK(!report.empty() && report.back() == '\n');
  int lines = 0;
  for (char c : report) lines += c == '\n';
  FUZZ_CHECK(lines == 9 && report.size() < 512);

  const uint16_t sp = zx::GetLe16(b + kSnaSp);
  bool in_ram = sp == 0 || sp > zx::kRamStart;
  for (int k = 1; k <= 24; ++k) in_ram = in_ram && zx::AddWord(sp, -k) > zx::kRamStart;
  FUZZ_CHECK(StackPointerAccepted(sp) == in_ram);
  if (!in_ram) return 0;

  std::memcpy(before.data(), b, kSnaFileSize);
  const uint16_t frame_start = PushSnaFrame(b);
  FUZZ_CHECK(frame_start == zx::AddWord(sp, -24));
  // Only the 24 frame bytes below SP change; the header stays as it was.
  FUZZ_CHECK(std::memcmp(b, before.data(), kSnaHeaderSize) == 0);
  const std::size_t frame = frame_start - zx::kRamStart + kSnaHeaderSize;
  FUZZ_CHECK(frame + 24 <= kSnaFileSize);
  FUZZ_CHECK(std::memcmp(b, before.data(), frame) == 0);
  FUZZ_CHECK(std::memcmp(b + frame + 24, before.data() + frame + 24, kSnaFileSize - frame - 24) ==
             0);
  // The frame as the tests' model has it, from the R word up to AF: the PC
  // is already on the snapshot's stack.
  FUZZ_CHECK(std::memcmp(b + frame, zxtest::SnaFrame(before).data(), 24) == 0);

  BuildArchiveHead(b, frame_start);
  FUZZ_CHECK(std::memcmp(b, "SINCLAIR", 8) == 0 && b[8] == 1);
  FUZZ_CHECK(b[9] == (before[kSnaInterruptMode] == 2 ? '$' : '@'));
  FUZZ_CHECK(b[17] == 'C' && zx::GetLe16(b + 18) == frame_start && zx::GetLe16(b + 20) == 0);
  FUZZ_CHECK(b[22] == scl::kMainSectors);
  // Bytes 23 to 26 (SP, interrupt mode, border) are not the archive's.
  FUZZ_CHECK(std::memcmp(b + kArchiveHeadSize, before.data() + kArchiveHeadSize, 4) == 0);

  // The sum of the archive header, of the RAM as it came (zeros after the
  // input) and of the change that the frame made.
  uint32_t sum = 0;
  for (std::size_t i = 0; i < kArchiveHeadSize; ++i) sum += b[i];
  for (std::size_t i = kSnaHeaderSize; i < size && i < kSnaFileSize; ++i) sum += data[i];
  for (std::size_t i = frame; i < frame + 24; ++i) sum += b[i] - before[i];
  FUZZ_CHECK(ArchiveChecksum(b) == sum);
  return 0;
}
