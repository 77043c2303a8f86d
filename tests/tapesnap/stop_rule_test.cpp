// The rule that ends a run, put each case directly: no ROM, no machine.
#include "tapesnap/stop_rule.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using tapesnap::kSettle;
using tapesnap::Moment;
using tapesnap::Stop;

constexpr std::optional<Stop> kRunOn = std::nullopt;

std::optional<Stop> StopAt(const Moment& moment) {
  Stop stop = Stop::kBadTape;
  if (!tapesnap::StopAt(moment, &stop)) return kRunOn;
  return stop;
}

// A program running in BASIC's ROM with the tape still playing, on the 48K
// ROM: nothing stops it.
Moment Playing(uint16_t pc) {
  Moment m;
  m.pc = pc;
  m.err_nr = 0xFF;
  m.rom_ld_bytes = true;
  m.rom_main4 = true;
  return m;
}

// The tape played out `for_tstates` ago, its last block read or not.
Moment Ended(uint16_t pc, uint64_t for_tstates, bool last_read = true) {
  Moment m = Playing(pc);
  m.last_block_read = last_read;
  m.quiet = true;
  m.quiet_for = for_tstates;
  m.ended = true;
  m.ended_for = for_tstates;
  return m;
}

// The ROM's loader called at `pc`'s moment (in it since).
Moment InLoader(Moment m) {
  m.in_loader = true;
  return m;
}

Moment With(Moment m, void (*change)(Moment*)) {
  change(&m);
  return m;
}

TEST(TapesnapStopRule, EachMomentStopsAsTheRuleSays) {
  struct Row {
    const char* name;
    Moment moment;
    std::optional<Stop> want;
  };
  const Row rows[] = {
      // The machine reset, whatever else holds.
      {"PC 0000 while the tape plays", Playing(0x0000), Stop::kReset},
      {"PC 0000 with an interrupt due after the tape",
       With(Ended(0x0000, kSettle), [](Moment* m) { m->interrupt_due = true; }), Stop::kReset},
      {"PC 0001", Playing(0x0001), kRunOn},

      // Reports at MAIN-4.
      {"MAIN-4 with C Nonsense in BASIC",
       With(Playing(tapesnap::kMain4), [](Moment* m) { m->err_nr = 0x0B; }), Stop::kReport},
      {"MAIN-4 with R Tape loading error, the tape still playing",
       With(Playing(tapesnap::kMain4), [](Moment* m) { m->err_nr = 0x1A; }), Stop::kReport},
      {"MAIN-4 with 1 NEXT without FOR (ERR_NR 0)",
       With(Playing(tapesnap::kMain4), [](Moment* m) { m->err_nr = 0x00; }), Stop::kReport},
      {"MAIN-4 with C Nonsense in BASIC, the tape ended: the key wait after it stops",
       With(Ended(tapesnap::kMain4, 0), [](Moment* m) { m->err_nr = 0x0B; }), kRunOn},
      {"MAIN-4 with C Nonsense in BASIC, the last block read, the tape playing on",
       With(Playing(tapesnap::kMain4), [](Moment* m) {
         m->err_nr = 0x0B;
         m->last_block_read = true;
       }),
       kRunOn},
      {"MAIN-4 with R Tape loading error, the tape ended",
       With(Ended(tapesnap::kMain4, 0), [](Moment* m) { m->err_nr = 0x1A; }), Stop::kReport},
      {"MAIN-4 with 0 OK", Ended(tapesnap::kMain4, 0), kRunOn},
      {"MAIN-4 with 9 STOP statement",
       With(Ended(tapesnap::kMain4, 0), [](Moment* m) { m->err_nr = 0x08; }), kRunOn},
      {"MAIN-4 with 0 OK, the tape quiet long enough, an interrupt due",
       With(Ended(tapesnap::kMain4, kSettle), [](Moment* m) { m->interrupt_due = true; }),
       Stop::kInterrupt},
      {"a report's ERR_NR one byte past MAIN-4",
       With(Playing(tapesnap::kMain4 + 1), [](Moment* m) { m->err_nr = 0x0B; }), kRunOn},
      {"MAIN-4 with a report, a ROM of another MAIN-4",
       With(Playing(tapesnap::kMain4),
            [](Moment* m) {
              m->err_nr = 0x0B;
              m->rom_main4 = false;
            }),
       kRunOn},

      // The ROM's loader and the tape's end.
      {"LD-BYTES called once the tape has ended", InLoader(Ended(tapesnap::kLdBytes, 0)),
       Stop::kTapeWait},
      {"LD-BYTES called by the LOAD \"\" typed once the tape has ended",
       InLoader(With(Ended(tapesnap::kLdBytes, kSettle), [](Moment* m) { m->typed_load = true; })),
       kRunOn},
      {"LD-BYTES called while the tape plays", InLoader(Playing(tapesnap::kLdBytes)), kRunOn},
      {"LD-BYTES called with the tape stopped by a block of its own",
       InLoader(With(Playing(tapesnap::kLdBytes),
                     [](Moment* m) {
                       m->quiet = true;
                       m->quiet_for = 10 * kSettle;
                     })),
       kRunOn},
      {"LD-BYTES called once the tape has ended, a ROM of another LD-BYTES",
       InLoader(
           With(Ended(tapesnap::kLdBytes, kSettle), [](Moment* m) { m->rom_ld_bytes = false; })),
       kRunOn},
      {"in the loader's edge loop, the tape ended just under kSettle ago",
       InLoader(Ended(0x05ED, kSettle - 1)), kRunOn},
      {"in the loader's edge loop, the tape ended kSettle ago", InLoader(Ended(0x05ED, kSettle)),
       Stop::kTapeWait},
      {"in the loader's last byte, the tape ended kSettle ago",
       InLoader(Ended(tapesnap::kLdBytesEnd - 1, kSettle)), Stop::kTapeWait},
      {"the edge loop called by other code, the tape ended long ago", Ended(0x05ED, 10 * kSettle),
       kRunOn},

      // BASIC's key wait.
      {"KEY-INPUT, the last block read", Ended(tapesnap::kKeyInput, 0), Stop::kKeyWait},
      {"KEY-INPUT, the last block read while the tape plays on",
       With(Playing(tapesnap::kKeyInput), [](Moment* m) { m->last_block_read = true; }),
       Stop::kKeyWait},
      {"KEY-INPUT, the tape quiet with its last block unread", Ended(tapesnap::kKeyInput, 0, false),
       Stop::kKeyWait},
      {"KEY-INPUT while the tape plays, its last block unread", Playing(tapesnap::kKeyInput),
       kRunOn},

      // Interrupts.
      {"an interrupt in RAM after the last block",
       With(Ended(0x4000, 0), [](Moment* m) { m->interrupt_due = true; }), Stop::kInterrupt},
      {"RAM after the last block, no interrupt due", Ended(0x8000, 0), kRunOn},
      {"an interrupt in RAM, the last block still to come",
       With(Playing(0x8000), [](Moment* m) { m->interrupt_due = true; }), kRunOn},
      {"an interrupt in the ROM just after the last block",
       With(Ended(0x3FFF, 0), [](Moment* m) { m->interrupt_due = true; }), kRunOn},
      {"an interrupt in the ROM, the tape quiet just under kSettle",
       With(Ended(0x1F3D, kSettle - 1), [](Moment* m) { m->interrupt_due = true; }), kRunOn},
      {"an interrupt in the ROM, the tape quiet kSettle",
       With(Ended(0x1F3D, kSettle), [](Moment* m) { m->interrupt_due = true; }), Stop::kInterrupt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StopAt(row.moment), row.want);
  }
}

// The 128: the 48K ROM's addresses count only with 48 BASIC's ROM paged,
// the editor's key wait is BASIC's, and its paging routines in RAM are the
// ROM's.
TEST(TapesnapStopRule, The128sRomsAndPagingRoutines) {
  struct Row {
    const char* name;
    Moment moment;
    std::optional<Stop> want;
  };
  auto rom0 = [](Moment m) {
    m.basic_rom = false;
    return m;
  };
  auto editor_wait = [](Moment m) {
    m.basic_rom = false;
    m.editor_key_wait = true;
    return m;
  };
  auto interrupt = [](Moment m) {
    m.interrupt_due = true;
    return m;
  };
  auto paging = [](Moment m) {
    m.paging_routine = true;
    return m;
  };
  const Row rows[] = {
      {"KEY-INPUT's address in ROM 0, the last block read", rom0(Ended(tapesnap::kKeyInput, 0)),
       kRunOn},
      {"the editor's key wait, the last block read", editor_wait(Ended(0x3683, 0)), Stop::kKeyWait},
      {"the editor's key wait while the tape plays", editor_wait(Playing(0x3683)), kRunOn},
      {"MAIN-4's address in ROM 0 with C Nonsense in BASIC",
       rom0(With(Playing(tapesnap::kMain4), [](Moment* m) { m->err_nr = 0x0B; })), kRunOn},
      {"the editor's report wait with C Nonsense in BASIC while the tape plays",
       With(editor_wait(Playing(0x25E3)),
            [](Moment* m) {
              m->editor_report_wait = true;
              m->err_nr = 0x0B;
            }),
       Stop::kReport},
      {"the editor's report wait with C Nonsense in BASIC after the tape",
       With(editor_wait(Ended(0x25E3, 0)),
            [](Moment* m) {
              m->editor_report_wait = true;
              m->err_nr = 0x0B;
            }),
       Stop::kKeyWait},
      {"the editor's report wait with 0 OK while the tape plays",
       With(editor_wait(Playing(0x25E3)), [](Moment* m) { m->editor_report_wait = true; }), kRunOn},
      {"PC 0000 in ROM 0", rom0(Playing(0x0000)), Stop::kReset},
      {"an interrupt in the paging routines after the last block",
       interrupt(paging(Ended(0x5B00, 0))), kRunOn},
      {"an interrupt in the paging routines, the tape quiet kSettle",
       interrupt(paging(Ended(0x5B00, kSettle))), Stop::kInterrupt},
      {"an interrupt in RAM past them", interrupt(Ended(0x5C00, 0)), Stop::kInterrupt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StopAt(row.moment), row.want);
  }
}

}  // namespace
