// What the tape printed for the headers it passed, and where the first
// program's own message goes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/listing.h"
#include "basic/number.h"
#include "common/bytes.h"
#include "trdboot/disk_work.h"
#include "trdos/command.h"
#include "trdos/names.h"

namespace trdboot {

std::vector<uint8_t> TapeMessages(const std::vector<std::vector<uint8_t>>& lines) {
  std::vector<uint8_t> out;
  if (lines.empty()) return out;
  out.push_back(tk::kPoke);
  AppendNumber(out, kScrollCount, true);
  out.push_back(',');
  AppendNumber(out, kTapeScrollCount, true);
  out.insert(out.end(), {':', tk::kPrint});
  for (const std::vector<uint8_t>& line : lines) {
    out.insert(out.end(), {'\'', kQuote});
    for (uint8_t byte : line) {
      if (byte == kQuote) out.push_back(kQuote);
      out.push_back(byte < ' ' ? static_cast<uint8_t>('?') : byte);
    }
    out.push_back(kQuote);
  }
  out.push_back(':');
  return out;
}

void AppendTapeName(std::vector<uint8_t>& line, const uint8_t* name) {
  line.insert(line.end(), name, name + trdos::kNameSize);
  line.insert(line.end(), kTapeNameSize - trdos::kNameSize, ' ');
}

DiskWork::EntryPlan DiskWork::PlanEntryMessage(const BasicFile& file) const {
  EntryPlan plan;
  const Analysis& analysis = file.analysis;
  if (file.runs_from_trdos || file.entry != first_ || file.autostart >= trdos::kNoAutostart ||
      analysis.entry < 0) {
    return plan;
  }
  // Cleared before anything shows: nothing to print.
  if (analysis.clears_first) return plan;
  const uint8_t* name = catalogue_.entries[static_cast<std::size_t>(file.entry)].file.name;
  std::vector<uint8_t> message(kProgramMessage, kProgramMessage + sizeof kProgramMessage - 1);
  AppendTapeName(message, name);
  std::vector<uint8_t> print = TapeMessages({message});
  print.pop_back();  // its ':'
  const std::size_t line = static_cast<std::size_t>(analysis.nodes[analysis.entry].line);
  const std::vector<uint8_t>& text = file.program.lines[line].text;
  // Written by an earlier run, whatever the name it printed.
  std::vector<uint8_t> head = TapeMessages(
      {std::vector<uint8_t>(kProgramMessage, kProgramMessage + sizeof kProgramMessage - 1)});
  head.resize(head.size() - 2);  // the closing quote and ':'
  if (text.size() > head.size() && std::equal(head.begin(), head.end(), text.begin())) {
    plan.where = EntryPlan::kThere;
    return plan;
  }
  // The RUN line an earlier run put before a program saved without an
  // autostart line: RUN clears the screen, as it did after the tape.
  if (line == 0 && file.program.lines.size() > 1 &&
      RunLine(file.program.lines[1].number).text == text) {
    plan.where = EntryPlan::kThere;
    return plan;
  }
  // The boot of an earlier run RUNs it: saved without an autostart line, it
  // starts on the screen RUN cleared, as on the tape; else that run put the
  // message where it goes, found above.
  if (found_boot_runs_) {
    plan.where = EntryPlan::kThere;
    return plan;
  }
  const uint32_t number = file.program.lines[line].number;
  const uint32_t before = line > 0 ? file.program.lines[line - 1].number : 0;
  // The line before gives the statements after a load of its own the
  // numbers that follow it: the gap may be theirs.
  bool before_splits = false;
  for (const Node& node : analysis.nodes) {
    if (line > 0 && node.line == static_cast<int>(line) - 1 && node.load >= 0) {
      before_splits = true;
    }
  }
  // A line of its own before the first line may be line 0: the boot then
  // RUNs the program (TR-DOS's LOAD starts none at line 0).
  const bool free_before = line == 0 ? number >= 1 : number >= 2 && number - 1 > before;
  if (free_before && !before_splits && !analysis.fallen_into[line] && !analysis.computed_target &&
      !TargetIn(analysis, before, number - 1) &&
      !(line == 0 && (HasTarget(analysis, 0) || analysis.runs_from_start))) {
    plan.where = EntryPlan::kOwnLine;
    plan.text = print;
    return plan;
  }
  if (!analysis.entry_again) {
    plan.where = EntryPlan::kInLine;
    plan.text = print;
    plan.text.push_back(':');
  }
  return plan;
}

std::vector<std::vector<uint8_t>> DiskWork::MessagesBetween(int after, int read) const {
  std::vector<std::vector<uint8_t>> lines;
  for (int k = after + 1; k <= read; ++k) {
    if (!Live(k) || k == own_boot_ || Headerless(k)) continue;
    const trdos::Descriptor& d = catalogue_.entries[static_cast<std::size_t>(k)].file;
    const uint8_t* kind = nullptr;
    std::size_t size = 0;
    if (d.type == trdos::kBasicType) {
      kind = kProgramMessage;
      size = sizeof kProgramMessage - 1;
    } else if (d.type == trdos::kCodeType) {
      kind = kBytesMessage;
      size = sizeof kBytesMessage - 1;
    } else if (d.type == trdos::kDataType) {
      const bool chars = d.length + trdos::kTrailerSize <= SectorBytes(k) &&
                         (DataOf(k)[d.length + 3] & trdos::kArrayKindMask) ==
                             trdos::kCharacterArrayName;
      kind = chars ? kCharArrayMessage : kNumberArrayMessage;
      size = chars ? sizeof kCharArrayMessage - 1 : sizeof kNumberArrayMessage - 1;
    } else {
      continue;
    }
    std::vector<uint8_t> line(kind, kind + size);
    AppendTapeName(line, d.name);
    lines.push_back(line);
  }
  return lines;
}

// A first program that starts on the screen the tape left, stops at a key
// wait before it clears it, and has no place for the tape's message: on
// TR-DOS, which clears the screen, the user would see another screen.
Stop DiskWork::CheckEntryScreen() {
  const BasicFile& first = basic_.front();
  if (!first.runs_from_trdos && first.autostart < trdos::kNoAutostart &&
      entry_plan_.where == EntryPlan::kNone && first.analysis.stops_uncleared) {
    return Stop{Reason::kScreenDiffers, 0, first.analysis.entry};
  }
  return Stop{};
}

}  // namespace trdboot
