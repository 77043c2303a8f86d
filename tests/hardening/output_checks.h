// Whole-output checks for the sweeps and the fault tests: an SCL archive or a
// TRD image either is complete and self-consistent or is not.
#ifndef ZX_TESTS_HARDENING_OUTPUT_CHECKS_H
#define ZX_TESTS_HARDENING_OUTPUT_CHECKS_H

#include <string>
#include <vector>

#include "support/run_program.h"

namespace zxtest {

// "" when `archive` is a whole SCL archive: signature, entries, bodies that
// fill exactly their sector counts, and a trailing checksum that matches;
// otherwise what is wrong with it.
std::string SclProblem(const Bytes& archive);

// "" when `image` is a whole TRD image of 655,360 bytes whose catalogue and
// disk information sector agree (file count, contiguous allocation from
// track 1, first free sector and track, free sector count); otherwise what
// is wrong with it.
std::string TrdProblem(const Bytes& image);

// The names among `names` that look like staging files of quillet
// (_ZX????_.@@@).
std::vector<std::string> StagingFilesIn(const std::vector<std::string>& names);

}  // namespace zxtest

#endif
