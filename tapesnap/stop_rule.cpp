#include "tapesnap/stop_rule.h"

#include "basic/reports.h"

namespace tapesnap {
namespace {

bool Found(Stop found, Stop* stop) {
  *stop = found;
  return true;
}

}  // namespace

bool IsErrorReport(const Moment& m) {
  const bool printed = (m.rom_main4 && m.basic_rom && m.pc == kMain4) || m.editor_report_wait;
  return printed && m.err_nr != basic::kReportOk && m.err_nr != basic::kReportStop;
}

bool StopAt(const Moment& m, Stop* stop) {
  if (m.pc == 0x0000) return Found(Stop::kReset, stop);
  const bool after_tape = m.last_block_read || m.quiet;
  // A report while the tape still plays is a load that failed, and so is a
  // tape loading error whenever it comes; any other after the tape is where
  // the program itself ends on this machine, and BASIC's key wait stops the
  // run there.
  if (IsErrorReport(m) && (!after_tape || m.err_nr == basic::kReportTapeLoadingError)) {
    return Found(Stop::kReport, stop);
  }
  if (m.rom_ld_bytes && m.in_loader && !m.typed_load && m.ended &&
      (m.pc == kLdBytes || m.ended_for >= kSettle)) {
    return Found(Stop::kTapeWait, stop);
  }
  const bool key_wait = (m.basic_rom && m.pc == kKeyInput) || m.editor_key_wait;
  if (after_tape && key_wait) return Found(Stop::kKeyWait, stop);
  // The game runs on its own where an interrupt finds it in RAM: one that
  // comes while the ROM runs (BASIC between its statements, LOAD on its way
  // back) is not yet the program's.
  const bool settled = m.quiet && m.quiet_for >= kSettle;
  const bool in_ram = m.pc >= machine48::kRomSize && !m.paging_routine;
  if (after_tape && (in_ram || settled) && m.interrupt_due) {
    return Found(Stop::kInterrupt, stop);
  }
  return false;
}

}  // namespace tapesnap
