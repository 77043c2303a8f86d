#include "tapedisk/snapshot_disk.h"

#include <cstring>

#include "basic/program.h"
#include "morvane/magic_set.h"
#include "scl/scl_archive.h"
#include "trdos/boot.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"
#include "trdos/layout.h"
#include "trdos/names.h"

namespace tapedisk {

SnapshotDisk MakeSnapshotDisk(const std::vector<uint8_t>& z80, const std::string& stem) {
  SnapshotDisk disk;
  const std::string archive_name = stem + ".scl";
  const morvane::MagicSet set = morvane::MakeMagicSet(z80.data(), z80.size(), archive_name.c_str());
  if (!set.made) {
    disk.refusal = "morvane: " + set.refusal;
    return disk;
  }
  std::vector<scl::ArchiveFile> archived;
  if (!scl::ReadArchive(set.archive.data(), set.archive.size(), &archived) || archived.empty()) {
    disk.refusal = "morvane: no archive of the magic set";
    return disk;
  }
  std::vector<trdos::DiskFile> files;
  const trdos::Descriptor* loader = nullptr;
  for (const scl::ArchiveFile& a : archived) {
    trdos::DiskFile file;
    file.file = a.file;
    file.bytes.assign(a.data, a.data + std::size_t{a.file.sectors} * zx::kSectorSize);
    files.push_back(file);
    if (loader == nullptr && a.file.type == trdos::kBasicType) loader = &a.file;
  }
  // RUN with no name runs "boot": a loader of that name is the boot itself.
  if (loader != nullptr && std::memcmp(loader->name, trdos::kBootName, trdos::kNameSize) != 0) {
    const basic::Program program = trdos::BootProgram(trdos::QuotedName(loader->name), true);
    trdos::DiskFile boot;
    boot.bytes = basic::WriteProgram(program);
    std::memcpy(boot.file.name, trdos::kBootName, trdos::kNameSize);
    boot.file.type = trdos::kBasicType;
    boot.file.start = static_cast<uint16_t>(boot.bytes.size());
    boot.file.length = static_cast<uint16_t>(boot.bytes.size());
    boot.file.sectors =
        static_cast<uint8_t>(trdos::FileSectors(static_cast<uint32_t>(boot.bytes.size()), true));
    boot.trailer = trdos::BasicTrailer(trdos::kBootLine);
    files.push_back(boot);
  }
  trdos::Geometry geometry;
  trdos::GeometryOf(trdos::kDiskType80Double, &geometry);
  // The disk's label is the set's name, as the loader's is.
  const uint8_t* label = loader != nullptr ? loader->name : archived.front().file.name;
  if (trdos::MakeDiskImage(geometry, label, files, &disk.image) != trdos::PlaceFault::kNone) {
    disk.refusal = "the magic set does not fit on a disk";
    return disk;
  }
  disk.made = true;
  return disk;
}

}  // namespace tapedisk
