// Every text that quillet writes, in one place. The listing goes to the
// standard output, everything here to the standard error stream.
#ifndef ZX_QUILLET_MESSAGES_H
#define ZX_QUILLET_MESSAGES_H

#include <string>

#include "quillet/records.h"
#include "quillet/trd_image.h"
#if ZX_QUILLET_TAPES
#include "tape/tape_reader.h"
#endif

namespace quillet {

constexpr char kUsage[] =
    "Usage : quillet file1.tap [file2.tap ...]\n\tcreates TRD file[s] file1.trd ...\n";

// The tape reader's format faults, each written by ReportTapError.
constexpr char kBlockTooLong[] = "TAP block length is greater than size of TAP file";
constexpr char kHeaderTooShort[] = "TAP header is too short";
constexpr char kUnknownType[] = "unknown block type in TAP header";
constexpr char kBadHeaderChecksum[] = "bad checksum of TAP header";
constexpr char kBadDataChecksum[] = "bad checksum of TAP data block";
constexpr char kBadFlag[] = "flag byte 00h or FFh is expected";

// The name of a tape file up to its terminator (at most 11 characters).
std::string DisplayName(const StagingRecord& record);

// ": message !\n", or " !\n" alone for an absent or empty message.
std::string FormatTapError(const char* message);

// A header whose data block has another length: two lines.
std::string FormatLengthWarning(const char* tap_name, const StagingRecord& header);

// The tape file that does not fit on the disk.
std::string FormatNoRoom(const char* tap_name, const StagingRecord& record);

// A tape file past the 128 that the catalogue holds.
std::string FormatCatalogueFull(const char* tap_name, const StagingRecord& record);

// A tape file of more than 255 sectors, which no catalogue entry can count.
std::string FormatTooLong(const char* tap_name, const StagingRecord& record);

// The one of the three above that says why the file is left off; "" for
// LeftOff::kNone.
std::string FormatLeftOff(LeftOff reason, const char* tap_name, const StagingRecord& record);

#if ZX_QUILLET_TAPES
// The tapes read through libspectrum. Each fault goes through
// FormatTapError, as the TAP reader's do.

// "Title: ...", the archive information's title, before the listing (standard output).
std::string FormatTitle(const std::string& title);

// A block kept with a warning or left out with one.
std::string FormatTapeNote(const char* tape_name, const tape::Note& note);

// The message of a tape that libspectrum refused, with its reason.
std::string TapeDamagedMessage(const char* tape_name, const std::string& reason);

// The message of a tape that holds nothing to convert.
std::string NoDataBlockMessage(const char* tape_name);

// The message of a tape that cannot be read because libspectrum cannot be loaded.
std::string NoLibraryMessage(const char* tape_name, const std::string& reason);
#endif

}  // namespace quillet

#endif
