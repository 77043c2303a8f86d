#include "tapedisk/snapshot_disk.h"

#include <cstring>

#include "basic/program.h"
#include "morvane/magic_set.h"
#include "scl/scl_archive.h"
#include "trdos/boot.h"
#include "trdos/layout.h"
#include "trdos/names.h"

namespace tapedisk {

std::string MagicBase(const std::string& stem) {
  std::string base = stem.substr(0, stem.find('.'));
  for (std::size_t k = 0; k < base.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(base[k]);
    // A ':' second is a drive to TR-DOS: the first two may be, after a '$'.
    if (c <= ' ' || c == '"' || (c == ':' && k < 2))
      base[k] = static_cast<char>(trdos::kNameStandIn);
  }
  // A set of blank names has a loader that names no file.
  if (!base.empty()) return base;
  const std::string noname = trdos::kBlankNameStandIn;
  return noname.substr(0, noname.find(' '));
}

MagicFiles MakeMagicFiles(const std::vector<uint8_t>& z80, const std::string& stem) {
  MagicFiles set;
  const std::string archive_name = MagicBase(stem) + ".scl";
  const morvane::MagicSet magic =
      morvane::MakeMagicSet(z80.data(), z80.size(), archive_name.c_str());
  if (!magic.made) {
    set.refusal = "morvane: " + magic.refusal;
    return set;
  }
  std::vector<scl::ArchiveFile> archived;
  if (!scl::ReadArchive(magic.archive.data(), magic.archive.size(), &archived) ||
      archived.empty()) {
    set.refusal = "morvane: no archive of the magic set";
    return set;
  }
  for (const scl::ArchiveFile& a : archived) {
    trdos::DiskFile file;
    file.file = a.file;
    file.bytes.assign(a.data, a.data + std::size_t{a.file.sectors} * zx::kSectorSize);
    if (set.loader < 0 && a.file.type == trdos::kBasicType) {
      set.loader = static_cast<int>(set.files.size());
    }
    set.files.push_back(file);
  }
  set.made = true;
  return set;
}

SnapshotDisk MakeSnapshotDisk(const std::vector<uint8_t>& z80, const std::string& stem) {
  SnapshotDisk disk;
  MagicFiles set = MakeMagicFiles(z80, stem);
  if (!set.made) {
    disk.refusal = set.refusal;
    return disk;
  }
  const trdos::Descriptor* loader =
      set.loader >= 0 ? &set.files[static_cast<std::size_t>(set.loader)].file : nullptr;
  std::vector<trdos::DiskFile> files = set.files;
  // RUN with no name runs "boot": a loader of that name is the boot itself.
  if (loader != nullptr && !trdos::IsBoot(*loader)) {
    files.push_back(trdos::BootFile(trdos::BootProgram(trdos::QuotedName(loader->name), true)));
  }
  trdos::Geometry geometry;
  trdos::GeometryOf(trdos::kDiskType80Double, &geometry);
  // The disk's label is the set's name, as the loader's is.
  const uint8_t* label = loader != nullptr ? loader->name : set.files.front().file.name;
  if (trdos::MakeDiskImage(geometry, label, files, &disk.image) != trdos::PlaceFault::kNone) {
    disk.refusal = "the magic set does not fit on a disk";
    return disk;
  }
  disk.made = true;
  return disk;
}

}  // namespace tapedisk
