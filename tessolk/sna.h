// The 48 KB SNA snapshot and its conversion to a one-file SCL magic set,
// done in place in one working buffer of the SNA file's size.
#ifndef ZX_TESSOLK_SNA_H
#define ZX_TESSOLK_SNA_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessolk {

constexpr std::size_t kSnaHeaderSize = 27;
constexpr std::size_t kSnaFileSize = 49179;   // header and 48 KB of RAM
constexpr std::size_t kArchiveHeadSize = 23;  // signature, count, entry
constexpr std::size_t kOutputNameSize = 256;  // 255 characters at most

// SnaHeader offsets.
constexpr std::size_t kSnaI = 0;
constexpr std::size_t kSnaHlAlt = 1;
constexpr std::size_t kSnaDeAlt = 3;
constexpr std::size_t kSnaBcAlt = 5;
constexpr std::size_t kSnaAfAlt = 7;
constexpr std::size_t kSnaHl = 9;
constexpr std::size_t kSnaDe = 11;
constexpr std::size_t kSnaBc = 13;
constexpr std::size_t kSnaIy = 15;
constexpr std::size_t kSnaIx = 17;
constexpr std::size_t kSnaInterrupt = 19;
constexpr std::size_t kSnaR = 20;
constexpr std::size_t kSnaAf = 21;
constexpr std::size_t kSnaSp = 23;
constexpr std::size_t kSnaInterruptMode = 25;
constexpr std::size_t kSnaBorder = 26;

// The register report exactly as printed on standard output.
std::string FormatRegisterReport(const uint8_t* header);

// SP = 0 (top of memory) or 0x4019..0xFFFF leaves room for the frame.
bool StackPointerAccepted(uint16_t sp);

// Pushes the twelve frame words below the snapshot's SP into the image of
// `buffer` (RAM address A at index A - 0x4000 + 27); returns the frame's
// start. The stack pointer must have been accepted.
uint16_t PushSnaFrame(uint8_t* buffer);

// Writes the 23-byte archive head over buffer bytes 0..22.
void BuildArchiveHead(uint8_t* buffer, uint16_t frame_start);

// Sum of the archive head (index 0..22) and the image (index 27..).
uint32_t ArchiveChecksum(const uint8_t* buffer);

// The output name: base name of `input` with its extension replaced by (or
// extended with) ".scl". False when it would not fit `size` bytes.
bool MakeOutputName(const char* input, char* out, std::size_t size);

}  // namespace tessolk

#endif
