#include "trdboot/rewrite.h"

#include <cstdio>

#include "basic/listing.h"
#include "trdboot/disk_work.h"

namespace trdboot {

Outcome DiskWork::Run() {
  const trdos::CatalogueRead read = trdos::ReadCatalogue(image_, size_);
  if (read.fault != trdos::CatalogueFault::kNone) {
    outcome_.status = Outcome::kDamaged;
    outcome_.catalogue_fault = read.fault;
    outcome_.entry = read.entry;
    // A fault may concern no entry or one that was not kept, so the index is checked before the
    // name is read.
    if (read.entry >= 0 && read.entry < static_cast<int>(read.catalogue.entries.size())) {
      outcome_.file = ListName(read.catalogue.entries[read.entry].file.name);
    }
    return outcome_;
  }
  catalogue_ = read.catalogue;
  entries_ = catalogue_.entries;
  const Stop unread = ReadBasicFiles();
  // ReadBasicFiles reports in two ways: damage through `outcome_`, a refusal through the Stop.
  // Damage is looked at first, or Refused would overwrite its status.
  if (outcome_.status == Outcome::kDamaged) return outcome_;
  if (unread.reason != Reason::kNone) return Refused(unread);
  if (basic_.empty()) {
    outcome_.status = Outcome::kNoProgram;
    return outcome_;
  }
  // The parts in order: the first that refuses ends the work, and nothing
  // is built before every part has passed.
  using Part = Stop (DiskWork::*)();
  for (Part part :
       {&DiskWork::AnalysePrograms, &DiskWork::PlanNames, &DiskWork::CheckEntryScreen}) {
    const Stop stop = (this->*part)();
    if (stop.reason != Reason::kNone) return Refused(stop);
  }
  if (!NeedsChange()) {
    outcome_.status = Outcome::kAlreadyRuns;
    if (!boot_ok_ && boot_wanted_) outcome_.changes.push_back(NoRoomForBoot());
    return outcome_;
  }
  for (Part part : {&DiskWork::MapLoads, &DiskWork::CheckLeftOver, &DiskWork::RewritePrograms,
                    &DiskWork::CheckMemory, &DiskWork::Build}) {
    const Stop stop = (this->*part)();
    if (stop.reason != Reason::kNone) return Refused(stop);
  }
  outcome_.status = Outcome::kChanged;
  return outcome_;
}

Outcome DiskWork::Refused(const Stop& stop) {
  outcome_.status = Outcome::kRefused;
  outcome_.reason = stop.reason;
  // `stop.file` counts BASIC files and `stop.entry` counts catalogue entries; the two are not
  // interchangeable.
  if (stop.file >= 0 && stop.file < static_cast<int>(basic_.size())) {
    const BasicFile& file = basic_[static_cast<std::size_t>(stop.file)];
    outcome_.entry = file.entry;
    outcome_.file = ListName(catalogue_.entries[static_cast<std::size_t>(file.entry)].file.name);
    if (stop.node >= 0 && stop.node < static_cast<int>(file.analysis.nodes.size())) {
      const Node& node = file.analysis.nodes[static_cast<std::size_t>(stop.node)];
      const basic::Line& line = file.program.lines[static_cast<std::size_t>(node.line)];
      outcome_.has_line = true;
      outcome_.line_number = line.number;
      outcome_.statement = node.statement + 1;
      basic::Line part;
      part.number = line.number;
      part.text.assign(line.text.begin() + static_cast<std::ptrdiff_t>(node.span.begin),
                       line.text.begin() + static_cast<std::ptrdiff_t>(node.span.end));
      // The statement was cut out of its line, so it gets the end mark that a whole line has
      // before it is listed.
      part.text.push_back(basic::kEndOfLine);
      outcome_.statement_text = StatementText(part);
    }
  } else if (stop.entry >= 0 && stop.entry < static_cast<int>(entries_.size())) {
    outcome_.entry = stop.entry;
    outcome_.file = ListName(catalogue_.entries[static_cast<std::size_t>(stop.entry)].file.name);
  }
  if (stop.other_entry >= 0 && stop.other_entry < static_cast<int>(entries_.size())) {
    outcome_.other_file =
        ListName(catalogue_.entries[static_cast<std::size_t>(stop.other_entry)].file.name);
  }
  // Changes noted by earlier parts did not take place, so a refusal must not carry them or a
  // half-built image.
  outcome_.changes.clear();
  outcome_.image.clear();
  return outcome_;
}

std::string DiskWork::StatementText(const basic::Line& part) {
  std::string text = basic::ListLine(part);
  std::size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
  // One space goes with the number: "  30 LOAD" becomes "LOAD".
  if (k < text.size() && text[k] == ' ') ++k;
  text.erase(0, k);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ListName(const uint8_t* name) {
  std::size_t n = trdos::kNameSize;
  while (n > 0 && IsWhite(name[n - 1])) --n;
  std::string text;
  // Bytes outside printable ASCII appear as hex, such as \x8F, so a name cannot send control codes
  // to the terminal. A name of blanks gives an empty string.
  for (std::size_t k = 0; k < n; ++k) {
    const uint8_t byte = name[k];
    if (byte >= ' ' && byte < 0x7F) {
      text.push_back(static_cast<char>(byte));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
      text += hex;
    }
  }
  return text;
}

Outcome MakeDiskRun(const uint8_t* image, std::size_t size) {
  return DiskWork(image, size, Beside{}).Run();
}

Outcome MakeDiskRun(const uint8_t* image, std::size_t size, const Beside& beside) {
  return DiskWork(image, size, beside).Run();
}

}  // namespace trdboot
