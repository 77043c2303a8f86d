// Creating a file afresh: whatever stands under its name (a file or a
// symbolic link) is removed first, and the new file is created exclusively,
// so that a write never goes through a link that someone else put there.
#ifndef ZX_COMMON_FRESH_FILE_H
#define ZX_COMMON_FRESH_FILE_H

#include <cstdio>

namespace zx {

// Opens `path` as a new, empty file for writing raw bytes ("wb"). Null with
// errno set when the old entry cannot be removed (a directory, for one) or
// the new file cannot be created (also when a new entry appeared between
// the removal and the creation).
std::FILE* CreateFreshFile(const char* path);

}  // namespace zx

#endif
