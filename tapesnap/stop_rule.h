// Where a run stops once LOAD "" has been typed: the rule over what the
// machine and the deck show at an instruction boundary, with no machine of
// its own, so that each case can be put to it directly.
#ifndef ZX_TAPESNAP_STOP_RULE_H
#define ZX_TAPESNAP_STOP_RULE_H

#include <cstdint>

#include "machine48/machine.h"
#include "tapesnap/session.h"

namespace tapesnap {

// Once the tape is quiet, the time a program has to reach RAM or BASIC's
// key wait before any interrupt stops it. Once the tape has ended, the time
// the ROM's loader has to give up a block that it was in the middle of: one
// still in it then is looking for a block's leader, and finds none.
constexpr uint64_t kSettle = uint64_t{2} * machine48::kTStatesPerSecond;

// The machine and the deck at an instruction boundary, after the ENTER of
// LOAD "".
struct Moment {
  uint16_t pc = 0;
  bool interrupt_due = false;    // the CPU accepts the frame interrupt now
  uint8_t err_nr = 0;            // the byte at ERR_NR
  bool last_block_read = false;  // the tape's last data block has been read
  // Quiet: played out, or stopped by a block of its own with no loader
  // listening to start it again; ended: played out, no edge left. How long
  // each has held, in T-states.
  bool quiet = false;
  uint64_t quiet_for = 0;
  bool ended = false;
  uint64_t ended_for = 0;
  // The code at kLdBytes was called, its block not taken at once, and the PC
  // has stayed within kLdBytes..kLdBytesEnd since: it runs there now.
  bool in_loader = false;
  // That call came from the ROM while BASIC ran the line typed (PPC 0xFFFE):
  // the LOAD "" typed still looks for a program, which the tape does not
  // hold. No program of the tape runs to want a block.
  bool typed_load = false;
  // The ROM's routines as the 48K ROM has them, by their first bytes:
  // LD-BYTES at kLdBytes, MAIN-4 at kMain4.
  bool rom_ld_bytes = false;
  bool rom_main4 = false;
  // The 128: whether 48 BASIC's ROM is at 0000 (always on the 48K), so that
  // the PC in the ROM is at its routines; whether the 128 editor (ROM 0)
  // waits for a key at its menu, its editor or after its report, and
  // whether that is the wait after its report, where 128 BASIC stands once
  // it has printed one (as the 48K's at MAIN-4); whether the PC is in the
  // routines in RAM that 128 BASIC pages the ROMs through, which count as
  // the ROM's.
  bool basic_rom = true;
  bool editor_key_wait = false;
  bool editor_report_wait = false;
  bool paging_routine = false;
};

// Whether BASIC prints an error report at `moment`: the PC at MAIN-4 (the
// ROM's), or at the 128 editor's wait after its report, with any ERR_NR but
// "0 OK" and "9 STOP statement", the ends a program comes to of its own.
bool IsErrorReport(const Moment& moment);

// Whether the run stops at `moment`, with the stop in `stop`; false to run
// on. The stops, in this order:
//   kReset     the PC at 0000.
//   kReport    an error report (IsErrorReport) while the tape still plays
//              (neither its last block read nor the tape quiet), or "R Tape
//              loading error" at any time. Any other report after the tape
//              ends the run at the key wait that follows it.
//   kTapeWait  the ROM's LD-BYTES running for the program once the tape
//              has ended: called now (the PC at kLdBytes), or still in it
//              kSettle after the end; not for the LOAD "" typed.
//   kKeyWait   the PC at KEY-INPUT (or the 128 editor's key wait), the last
//              block read or the tape quiet.
//   kInterrupt an interrupt due, the last block read or the tape quiet, the
//              PC in RAM or the tape quiet for kSettle: a program that has
//              neither gone to RAM nor ended in BASIC by then (one waiting
//              in PAUSE, with blocks left that it never asked for) stops at
//              any interrupt.
bool StopAt(const Moment& moment, Stop* stop);

}  // namespace tapesnap

#endif
