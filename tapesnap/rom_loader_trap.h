// The ROM's loader done at once: a standard block that LD-BYTES, called
// now, would load whole and right is taken from the deck, put in memory and
// the machine left as the routine leaves it.
#ifndef ZX_TAPESNAP_ROM_LOADER_TRAP_H
#define ZX_TAPESNAP_ROM_LOADER_TRAP_H

#include "machine48/machine.h"
#include "machine48/tape_deck.h"

namespace tapesnap {

// At LD-BYTES (the PC at kLdBytes): the flag matches, the block's length is
// the one asked for and its checksum holds. The registers are those the
// routine leaves at its end on the way to SA/LD-RET, the clock moved on to
// the block's last edge. False (and nothing done) for anything else, which
// then plays through the routine itself.
bool TrapLdBytes(machine48::Machine* machine, machine48::TapeDeck* deck);

}  // namespace tapesnap

#endif
