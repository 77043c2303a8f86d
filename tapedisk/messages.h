// Every text tapedisk prints: one line a tape on standard output, faults on
// standard error.
#ifndef ZX_TAPEDISK_MESSAGES_H
#define ZX_TAPEDISK_MESSAGES_H

#include <string>
#include <vector>

#include "tapedisk/collection.h"
#include "tapesnap/files.h"
#include "tapesnap/session.h"
#include "trdboot/rewrite.h"

namespace tapedisk {

extern const char kUsage[];
extern const char kHelp[];

std::string FormatVersion(const char* version);
// "tapedisk: ERROR\n" and the usage.
std::string FormatBadUsage(const std::string& error);

// The files route: "files: 2 lines rewritten, boot added", "files: runs
// from TR-DOS already".
std::string FilesAccount(const trdboot::Outcome& outcome);
// The files route of a collection's entry, which the menu starts: as
// FilesAccount but for the boot; "files: no change" where nothing else
// changed.
std::string EntryFilesAccount(const trdboot::Outcome& outcome);
// The snapshot route: "snapshot at PC=800E, 5 of 5 blocks read, 24.8 s
// emulated (WHY)", WHY the reason the files route was not taken; a 128's
// "snapshot on the 128 at PC=...".
std::string SnapshotAccount(const tapesnap::Result& result, const std::string& why);
// Why the machine gave no snapshot.
std::string NoSnapshotText(const tapesnap::Result& result);
// Neither route: "no disk: FILES; no snapshot: SNAPSHOT".
std::string NoDiskAccount(const std::string& files, const std::string& snapshot);

// "TAPE: DISK: ACCOUNT\n", the line of a disk written.
std::string FormatWritten(const std::string& tape, const std::string& disk,
                          const std::string& account);
// "tapedisk: TAPE: ACCOUNT\n", the line of a tape that gave none.
std::string FormatNoDisk(const std::string& tape, const std::string& account);
// A collection's: "TAPE: DISK key K: ACCOUNT\n", the line of a tape on a
// disk written; "DISK: N entries, U sectors used, F free\n", the disk's.
std::string FormatEntryWritten(const std::string& tape, const std::string& disk, uint8_t key,
                               const std::string& account);
std::string FormatCollectionDisk(const std::string& disk, const CollectionDisk& made);
// Why an entry fits on no disk of the collection.
std::string NoRoomText(const Entry& entry);
// "tapedisk: TAPE: no place on the collection: WHY\n".
std::string FormatNoPlace(const std::string& tape, const std::string& why);
// A --collection name that names a path.
std::string CollectionPathText(const std::string& name);
// "tapedisk: NAME: TEXT\n": a file that could not be read or written.
std::string FormatFileError(const std::string& name, const char* system_text);
std::string FormatTooLong(const std::string& tape);
// A ROM of the wrong size: `expected` the size wanted, 0 for a --rom file,
// which may be either model's; `half` for a half of the 128's.
std::string RomSizeText(const std::string& path, bool longer, std::size_t size,
                        std::size_t expected, bool half);

}  // namespace tapedisk

#endif
