// The rewritten lines: each tape load a TR-DOS command, the statements
// after it on the next free lines, the start and the channel addresses.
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

// Appends the digits and, if `hidden`, the number mark and binary form that BASIC keeps behind a
// number in a program line. For 10 that is '1', '0', the mark and the form; without `hidden` only
// the two digits. The largest value has five digits, so the buffer has room to spare.
void AppendNumber(std::vector<uint8_t>& out, uint16_t value, bool hidden) {
  char digits[8];
  const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  out.insert(out.end(), digits, digits + n);
  if (!hidden) return;
  out.push_back(basic::kNumberMark);
  const basic::NumberForm form = basic::EncodeNumber(value);
  out.insert(out.end(), form.begin(), form.end());
}

// Builds the text that replaces one tape load: the messages, the start of a TR-DOS command, then
// LOAD with the quoted disk name and what the kind of load needs. The end of line is not included,
// because MakeLine adds it.
std::vector<uint8_t> TrdosLoad(const std::vector<uint8_t>& messages,
                               const std::vector<uint8_t>& name, const TapeLoad& load,
                               uint16_t file_start) {
  std::vector<uint8_t> out = messages;
  const std::vector<uint8_t> command = trdos::CommandStart();
  out.insert(out.end(), command.begin(), command.end());
  out.insert(out.end(), {tk::kLoad, kQuote});
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(kQuote);
  switch (load.kind) {
    case LoadKind::kProgram:
      break;
    case LoadKind::kScreen:
      out.push_back(tk::kCode);
      AppendNumber(out, kScreenStart, false);
      break;
    case LoadKind::kCode:
      out.push_back(tk::kCode);
      // The address is written only where it differs from the one in the file's descriptor:
      // loading to 32768 a file that starts at 32768 needs just CODE.
      if (load.has_address && load.address != file_start) AppendNumber(out, load.address, false);
      break;
    case LoadKind::kNumberArray:
    case LoadKind::kCharArray:
      out.push_back(tk::kData);
      out.insert(out.end(), load.array.begin(), load.array.end());
      out.insert(out.end(), {'(', ')'});
      break;
  }
  return out;
}

// The text must come without its end of line, which is added here. CallLoads builds its line by
// hand because the text it copies already has one.
basic::Line MakeLine(uint16_t number, std::vector<uint8_t> text) {
  basic::Line line;
  line.number = number;
  line.text = std::move(text);
  line.text.push_back(basic::kEndOfLine);
  return line;
}

basic::Line RunLine(uint16_t first) {
  std::vector<uint8_t> run = {tk::kRun};
  AppendNumber(run, first, true);
  return MakeLine(static_cast<uint16_t>(first - 1), run);
}

// Looks at the half-open range [from, to), so an empty range gives false.
bool HasSignificantBytes(const std::vector<uint8_t>& text, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    if (!IsWhite(text[k])) return true;
  }
  return false;
}

// Whether a constant jump lands in (low, high].
bool DiskWork::TargetIn(const Analysis& analysis, uint32_t low, uint32_t high) {
  // `low` itself does not count, as it is usually the number of an existing line that may well be
  // jumped to. BASIC continues a jump to a missing line at the next one, so a target inside a gap
  // would be caught by a line added there.
  for (uint16_t t : analysis.jump_targets) {
    if (t > low && t <= high) return true;
  }
  return false;
}

// The loads must have been mapped to files before this, since the new commands take their names
// from load_files. The first refusal ends the work.
Stop DiskWork::RewritePrograms() {
  for (BasicFile& file : basic_) {
    const Stop stop = RewriteProgram(file);
    if (stop.reason != Reason::kNone) return stop;
    const basic::Program& program = file.rewritten ? file.new_program : file.program;
    // The total counts lines and variables and is set for unchanged programs too, as is the new
    // autostart below.
    file.new_total = static_cast<uint32_t>(basic::WriteProgram(program).size());
    if (!file.rewritten) file.new_autostart = file.autostart;
  }
  return Stop{};
}

bool DiskWork::HasTarget(const Analysis& analysis, uint16_t target) {
  return std::find(analysis.jump_targets.begin(), analysis.jump_targets.end(), target) !=
         analysis.jump_targets.end();
}

// Works on a copy of the lines: moves the addresses, settles the start line, then passes each line
// on unchanged or through SplitAtLoads. Lines that CallLoads sets aside are merged in at the end.
// The result goes to file.new_program and file.program stays as it was, so the changes can list
// both.
Stop DiskWork::RewriteProgram(BasicFile& file) {
  const Analysis& analysis = file.analysis;
  if (file.program.lines.empty()) return Stop{};  // nothing runs, from the tape or the disk
  if (file.runs_from_trdos) return Stop{};
  // Saved without an autostart line, the tape's user starts it with RUN:
  // from its first line, its saved variables cleared. The disk file gets
  // that line, and no variables, and the boot RUNs it.
  const bool fix_start = file.entry == first_ && file.autostart >= trdos::kNoAutostart;
  // TR-DOS's LOAD starts no program at line 0: the boot RUNs the first
  // program as it is; in a chained one the line or the autostart moves to 1.
  const bool zero_start = file.entry != first_ && file.autostart == 0;
  // Only the first program gets the entry plan; a chained one works with a default plan.
  const EntryPlan entry_plan = file.entry == first_ ? entry_plan_ : EntryPlan();
  const std::vector<uint8_t> entry_message =
      entry_plan.where == EntryPlan::kInLine ? entry_plan.text : std::vector<uint8_t>();
  const int entry_line = analysis.entry >= 0 ? analysis.nodes[analysis.entry].line : -1;
  if (analysis.loads.empty() && !fix_start && !zero_start && analysis.relocations.empty() &&
      (entry_plan.where == EntryPlan::kNone || entry_plan.where == EntryPlan::kThere)) {
    return Stop{};
  }
  std::vector<basic::Line> lines = file.program.lines;
  std::vector<bool> relocated(lines.size(), false);
  for (const Relocation& r : analysis.relocations) {
    // Relocate keeps the length of the text, so the statement spans found by the analysis still
    // fit when the line is split later.
    Relocate(r, lines[static_cast<std::size_t>(r.line)].text);
    relocated[static_cast<std::size_t>(r.line)] = true;
  }
  basic::Program out;
  out.variables = file.program.variables;
  file.new_autostart = file.autostart;
  const Stop here{Reason::kNone, Index(file), -1};
  // CallLoads collects into these two members for one program at a time, so what the previous
  // program left must go first.
  subroutines_.clear();
  gap_lines_.clear();
  const bool renumber_first = zero_start && lines.front().number == 0;
  if (zero_start && !renumber_first) file.new_autostart = lines.front().number;
  if (renumber_first) {
    // The target of a computed jump is not known, so it cannot be told whether renumbering would
    // upset it.
    if (analysis.computed_jump) return Refuse(here, Reason::kComputedJump);
    file.new_autostart = 1;
  }
  if (fix_start) {
    file.new_autostart = lines.front().number;
    Change change;
    change.kind = Change::kStartLine;
    change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
    change.line = file.new_autostart;
    // Noted before the variables are cleared below, or it would be false each time.
    change.variables_cleared = !out.variables.empty();
    outcome_.changes.push_back(change);
    out.variables.clear();
  }
  // A listing would show a line changed from `lists_from` on.
  int lists = -1;
  // Finds the first LIST that can be reached, so that a refusal can point at it; -1 if there is
  // none.
  for (std::size_t n = 0; n < analysis.nodes.size() && lists < 0; ++n) {
    if (analysis.reachable[n] && analysis.nodes[n].span.keyword == tk::kList) {
      lists = static_cast<int>(n);
    }
  }
  const Stop listed{Reason::kListsItself, Index(file), lists};
  auto shown = [&analysis](uint32_t number) { return number >= analysis.lists_from; };
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::vector<int> nodes;
    // The nodes are gathered in the order of the analysis, and SplitAtLoads needs them from left
    // to right, since it cuts the text in one pass.
    for (std::size_t n = 0; n < analysis.nodes.size(); ++n) {
      if (analysis.nodes[n].line == static_cast<int>(l) && analysis.nodes[n].load >= 0) {
        nodes.push_back(static_cast<int>(n));
      }
    }
    if (entry_plan.where == EntryPlan::kOwnLine && static_cast<int>(l) == entry_line) {
      if (shown(lines[l].number - 1u)) return listed;
      const uint16_t number = static_cast<uint16_t>(lines[l].number - 1);
      out.lines.push_back(MakeLine(number, entry_plan.text));
      file.new_autostart = number;
      Change change;
      change.kind = Change::kEntryLine;
      change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
      change.after.push_back(basic::ListLine(out.lines.back()));
      outcome_.changes.push_back(change);
    }
    const bool message_here = !entry_message.empty() && static_cast<int>(l) == entry_line;
    const bool renumber = renumber_first && l == 0;
    if (nodes.empty() && !message_here && !renumber && !relocated[l]) {
      // Taken over as it is, without an entry in the list of changes.
      out.lines.push_back(lines[l]);
      continue;
    }
    if (shown(lines[l].number)) return listed;
    // One line may become several; this index marks the first of them, for the message and for the
    // listing of the change.
    const std::size_t before = out.lines.size();
    const uint16_t number = renumber ? 1 : lines[l].number;
    const Stop stop = SplitAtLoads(file, l, lines[l], number, nodes, out);
    if (stop.reason != Reason::kNone) return stop;
    if (message_here) {
      std::vector<uint8_t>& text = out.lines[before].text;
      // The message goes in after the split, because putting it in earlier would shift the text
      // against the spans of the nodes.
      text.insert(text.begin(), entry_message.begin(), entry_message.end());
    }
    Change change;
    change.kind = Change::kLine;
    change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
    change.before.push_back(basic::ListLine(file.program.lines[l]));
    for (std::size_t k = before; k < out.lines.size(); ++k) {
      change.after.push_back(basic::ListLine(out.lines[k]));
    }
    outcome_.changes.push_back(change);
  }
  if (!gap_lines_.empty()) {
    Change change;
    change.kind = Change::kLine;
    change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
    // The gap may lie anywhere in the program, so these lines wait until the loop is done. Each
    // goes in front of the first higher number, which keeps the lines in ascending order.
    for (const basic::Line& added : gap_lines_) {
      auto at = std::find_if(out.lines.begin(), out.lines.end(),
                             [&added](const basic::Line& l) { return l.number > added.number; });
      out.lines.insert(at, added);
      change.after.push_back(basic::ListLine(added));
    }
    outcome_.changes.push_back(change);
  }
  if (!subroutines_.empty()) {
    // A STOP in front, so that a program that runs off its end stops there
    // and does not run into them.
    const uint16_t end = file.program.lines.back().number;
    Change change;
    change.kind = Change::kLine;
    change.file = ListName(entries_[static_cast<std::size_t>(file.entry)].file.name);
    out.lines.push_back(MakeLine(static_cast<uint16_t>(end + 1), {tk::kStop}));
    for (std::size_t k = 0; k < subroutines_.size(); ++k) {
      out.lines.push_back(MakeLine(static_cast<uint16_t>(end + 2 + 2 * k), subroutines_[k]));
      out.lines.push_back(MakeLine(static_cast<uint16_t>(end + 3 + 2 * k), {tk::kReturn}));
    }
    // The lines just added are the last 1 + 2 * size ones, the STOP included.
    for (std::size_t k = out.lines.size() - 1 - 2 * subroutines_.size(); k < out.lines.size();
         ++k) {
      change.after.push_back(basic::ListLine(out.lines[k]));
    }
    outcome_.changes.push_back(change);
  }
  file.new_program = out;
  file.rewritten = true;
  changed_ = true;
  return Stop{};
}

// Writes the moved address over the old one without changing the length of the line. A number
// inside a string has no hidden form, so only its digits are replaced.
void DiskWork::Relocate(const Relocation& r, std::vector<uint8_t>& text) {
  const uint16_t moved = static_cast<uint16_t>(r.value + trdos::kTrdosShift);
  std::vector<uint8_t> bytes;
  AppendNumber(bytes, moved, !r.in_string);
  // When the sum has more digits than the old number, as when four become five, the digits do not
  // fit. Then just the hidden form is replaced: BASIC calculates with it, and the listing goes on
  // showing the old digits.
  if (bytes.size() != r.end - r.begin) {
    bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(basic::kNumberFormSize));
  }
  // Aligned to the end of the number, where the hidden form stands, so that both cases use the
  // same copy.
  std::copy(bytes.begin(), bytes.end(),
            text.begin() + static_cast<std::ptrdiff_t>(r.end - bytes.size()));
}

Stop DiskWork::SplitAtLoads(const BasicFile& file, std::size_t l, const basic::Line& line,
                            uint16_t number, const std::vector<int>& nodes, basic::Program& out) {
  const Analysis& analysis = file.analysis;
  const std::vector<uint8_t>& text = line.text;
  // Index of the end of line, which is left out of the pieces because MakeLine adds a new one.
  const std::size_t last = text.size() - 1;
  const std::vector<std::vector<uint8_t>> load_texts = AllLoads(file, nodes);
  std::vector<std::vector<uint8_t>> pieces;
  std::size_t from = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node& node = analysis.nodes[static_cast<std::size_t>(nodes[k])];
    std::vector<uint8_t> piece(text.begin() + static_cast<std::ptrdiff_t>(from),
                               text.begin() + static_cast<std::ptrdiff_t>(node.span.begin));
    piece.insert(piece.end(), load_texts[k].begin(), load_texts[k].end());
    pieces.push_back(piece);
    // Skips the separator behind the load, but never goes past the end of line.
    from = node.span.end < last ? node.span.end + 1 : last;
    // Statements after a load that depends on an IF run only if the condition holds. On a line of
    // their own they would run in either case, so such a line is not split.
    if (node.span.conditional && HasSignificantBytes(text, from, last)) {
      return CallLoads(file, line, number, nodes, load_texts,
                       Stop{Reason::kSplitConditional, Index(file), nodes[k]}, out);
    }
  }
  // Without loads the whole text is one piece, for a line that is only renumbered, moved or given
  // a message. After a load, a rest of mere blanks is dropped.
  if (nodes.empty() || HasSignificantBytes(text, from, last)) {
    pieces.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(from),
                        text.begin() + static_cast<std::ptrdiff_t>(last));
  }
  const uint32_t added = static_cast<uint32_t>(pieces.size() - 1);
  const uint32_t limit = l + 1 < file.program.lines.size() ? file.program.lines[l + 1].number - 1u
                                                           : kLastLineNumber;
  const Stop here{Reason::kNone, Index(file), nodes.empty() ? -1 : nodes.back()};
  if (number + added > limit) {
    return CallLoads(file, line, number, nodes, load_texts, Refuse(here, Reason::kNoFreeLine), out);
  }
  if (number + added > line.number && TargetIn(analysis, line.number, number + added)) {
    return CallLoads(file, line, number, nodes, load_texts, Refuse(here, Reason::kTargetInGap),
                     out);
  }
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    out.lines.push_back(MakeLine(static_cast<uint16_t>(number + p), pieces[p]));
  }
  return Stop{};
}

// Gives one command text per node, in the same order, so the callers can use one index for both.
// MapLoads must have found a file for each load.
std::vector<std::vector<uint8_t>> DiskWork::AllLoads(const BasicFile& file,
                                                     const std::vector<int>& nodes) const {
  std::vector<std::vector<uint8_t>> texts;
  for (int n : nodes) {
    const Node& node = file.analysis.nodes[static_cast<std::size_t>(n)];
    const TapeLoad& load = file.analysis.loads[static_cast<std::size_t>(node.load)];
    const int read = file.load_files[static_cast<std::size_t>(node.load)];
    const trdos::Descriptor& d = entries_[static_cast<std::size_t>(read)].file;
    // The tape stands behind the file read by the previous load or, for a first load, behind the
    // program itself. The messages for the files from there to the one now read go in front of the
    // command.
    const int passed = load.previous < 0 ? file.entry
                                         : file.load_files[static_cast<std::size_t>(load.previous)];
    texts.push_back(TrdosLoad(TapeMessages(MessagesBetween(passed, read)),
                              trdos::QuotedName(d.name), load, d.start));
  }
  return texts;
}

// Line `line` with each load a GO SUB to its TR-DOS command, on a line of
// its own after the program's last line and a RETURN after it: the line
// keeps its number and its statements, an IF before the load included, and
// no line goes after it where a jump may land.
// `refusal` stands where the added lines would not be safe: a jump or a
// listing that could reach them, or no numbers left for them.
Stop DiskWork::CallLoads(const BasicFile& file, const basic::Line& line, uint16_t number,
                         const std::vector<int>& nodes,
                         const std::vector<std::vector<uint8_t>>& commands, const Stop& refusal,
                         basic::Program& out) {
  const Analysis& analysis = file.analysis;
  // A jump with an unknown target might land in the added lines. Like the other refusals here, it
  // comes before anything is stored, so a refused line leaves no trace in the members.
  if (analysis.computed_target) return refusal;
  const std::vector<basic::Line>& lines = file.program.lines;
  const uint32_t end = lines.back().number;
  uint32_t first = end + 2 + 2 * static_cast<uint32_t>(subroutines_.size());
  const uint32_t needed = 2 * static_cast<uint32_t>(nodes.size());
  bool in_gap = false;
  // The end of the program is no good if the numbers run out, if a jump goes past the last line,
  // where it would now find the STOP or a command, or if a listing would show the new lines.
  if (first + needed - 1 > kLastLineNumber || TargetIn(analysis, end, kLastLineNumber) ||
      end + 1 >= analysis.lists_from) {
    // Else in a gap between two lines, after one that never runs on into
    // the next, where no jump lands and no listing shows; its last number
    // left free (the entry line's message may want it).
    for (std::size_t k = 0; k + 1 < lines.size() && !in_gap; ++k) {
      const uint32_t low = lines[k].number;
      const uint32_t high = lines[k + 1].number;
      uint32_t start = low + 1;
      for (const basic::Line& taken : gap_lines_) {
        // Starts behind the lines already put into this gap by an earlier call: between 10 and 20,
        // with 11 and 12 taken, the next free number is 13.
        if (taken.number > low && taken.number < high) start = std::max(start, taken.number + 1u);
      }
      // Strictly less, to leave the last number free: one load from 11 takes 11 and 12, so the
      // next line must be 14 or higher.
      if (start + needed < high && !analysis.fallen_into[k + 1] &&
          !TargetIn(analysis, low, high - 1) && high - 1 < analysis.lists_from) {
        first = start;
        in_gap = true;
      }
    }
    if (!in_gap) return refusal;
  }
  const std::vector<uint8_t>& text = line.text;
  std::vector<uint8_t> called;
  std::size_t from = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node& node = analysis.nodes[static_cast<std::size_t>(nodes[k])];
    called.insert(called.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                  text.begin() + static_cast<std::ptrdiff_t>(node.span.begin));
    called.push_back(tk::kGoSub);
    // BASIC itself runs the GO SUB, so the number needs its hidden form, unlike the numbers in a
    // TR-DOS command.
    AppendNumber(called, static_cast<uint16_t>(first + 2 * k), true);
    // The separator is kept here, since the statements after the load stay on this line.
    from = node.span.end;
    if (in_gap) {
      // Gap lines are stored with their numbers, the others as bare commands: RewriteProgram
      // numbers those by their position, so they must be stored in the order of the GO SUBs.
      gap_lines_.push_back(MakeLine(static_cast<uint16_t>(first + 2 * k), commands[k]));
      gap_lines_.push_back(MakeLine(static_cast<uint16_t>(first + 2 * k + 1), {tk::kReturn}));
    } else {
      subroutines_.push_back(commands[k]);
    }
  }
  // Copies to the very end of the text, the end of line included.
  called.insert(called.end(), text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
  basic::Line rewritten;
  rewritten.number = number;
  rewritten.text = called;
  out.lines.push_back(rewritten);
  return Stop{};
}

}  // namespace trdboot
