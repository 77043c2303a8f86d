// File names as TR-DOS takes them: in the catalogue, where the first byte
// marks the end of the catalogue (0x00) or a deleted file (0x01), and
// between the quotes of a command such as LOAD "name", where a quote or a
// control byte cannot stand, nor a ':' second (TR-DOS reads it as a
// drive). One rule for every program that writes a name.
#ifndef ZX_TRDOS_NAMES_H
#define ZX_TRDOS_NAMES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/catalogue.h"

namespace trdos {

// What stands for a byte that a name cannot keep.
constexpr uint8_t kNameStandIn = '_';
// What a name of blanks alone becomes where it must be quoted.
constexpr char kBlankNameStandIn[kNameSize + 1] = "noname  ";

// Where a name goes: the catalogue alone, or a command's quotes as well.
enum class NameUse { kCatalogue, kCommand };

// Whether the 8 bytes of `name` serve `use` as they stand.
bool NameFits(const uint8_t* name, NameUse use);

// The 8 bytes of `name` made to serve `use`: each byte that cannot stand
// where it is becomes kNameStandIn; for a command, a name of blanks alone
// becomes kBlankNameStandIn.
void FitName(uint8_t* name, NameUse use);

// The bytes a command quotes for `name`: its 8 bytes without the trailing
// blanks; empty when the name does not serve a command.
std::vector<uint8_t> QuotedName(const uint8_t* name);

}  // namespace trdos

#endif
