// A collection: many tapes on as few disks as they fill, each disk with a
// boot file that is a menu of its entries. An entry is a tape's files as its
// own disk has them, named so that no two files of the disk are one to
// TR-DOS, and the line its own disk's boot starts it with; the menu lists the
// entries' titles, one key each, and starts the chosen one with that line.
// Pure functions from the routes' outcomes to entries and disk images.
#ifndef ZX_TAPEDISK_COLLECTION_H
#define ZX_TAPEDISK_COLLECTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/program.h"
#include "tapedisk/route.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"

namespace tapedisk {

// One key an entry: 1-9, then A-Z.
constexpr std::size_t kMostEntries = 35;
// The key of the entry `index` (0 the first).
uint8_t EntryKey(std::size_t index);

struct Entry {
  std::string title;
  std::vector<trdos::DiskFile> files;
  // The text of the line that starts it (RANDOMIZE USR 15619: REM : RUN
  // "name"), its 0x0D last.
  std::vector<uint8_t> start;
  std::string account;  // the route and what it changed, for the tape's line
  uint32_t sectors = 0;
};

// The entry of a tape whose own disk `outcome` made (kFiles or kSnapshot;
// `stem` names a snapshot's files as it names them there), as entry `index`
// of a disk whose other files are `taken`: its names are the tape's own
// where they are free, else its own first characters and the entry's key
// (and a letter A-Z after the key where that is taken too). False with why
// when its names cannot be made free.
bool MakeEntry(const Outcome& outcome, const std::string& stem,
               const std::vector<trdos::Descriptor>& taken, std::size_t index, Entry* entry,
               std::string* why);

// The menu of a disk headed `heading`: its entries' keys and titles on one
// screen (one column up to 20 entries, two after that), a key waited for,
// and the chosen entry started on a cleared screen.
basic::Program MenuProgram(const std::string& heading, const std::vector<Entry>& entries);

struct CollectionDisk {
  bool fits = false;  // within TR-DOS's 128 entries and the disk's sectors
  std::vector<uint8_t> image;
  int entries = 0;
  int32_t used = 0;  // sectors of files, the menu's among them
  int32_t free = 0;
};

// Disk `number` (1 the first) of the collection `name`: a newly formatted
// 80-track double-sided disk labelled with the name's first 8 characters,
// the entries' files in order, then the menu, headed with the disk's name
// (CollectionDiskName without ".trd"), as its boot.
CollectionDisk MakeCollectionDisk(const std::string& name, int number,
                                  const std::vector<Entry>& entries);

// The disk `number` (1 the first) of the collection `name`: NAME.trd, then
// NAME-2.trd, NAME-3.trd.
std::string CollectionDiskName(const std::string& name, int number);

}  // namespace tapedisk

#endif
