#include "tapesnap/messages.h"

#include <cstdio>

#include "basic/reports.h"

namespace tapesnap {
namespace {

std::string Seconds(uint64_t tstates, uint32_t per_second = machine48::kTStatesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(tstates) / per_second);
  return text;
}

std::string Hex4(unsigned value) {
  char text[8];
  // The mask keeps the number to four digits, which fit the 8 bytes with their terminator; 0x53F
  // gives 053F.
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

}  // namespace

std::string FormatAllowance() {
  const uint64_t seconds = Options().extra_tstates / machine48::kTStatesPerSecond;
  return "(the tape's length and " + std::to_string(seconds) + " s)";
}

std::string FormatBlocks(const Result& r) {
  std::string text = std::to_string(r.blocks_read) + " of " + std::to_string(r.blocks) +
                     (r.blocks == 1 ? " block read" : " blocks read");
  if (!r.unread.empty()) {
    text += r.unread.size() == 1 ? " (block " : " (blocks ";
    for (std::size_t k = 0; k < r.unread.size(); ++k) {
      if (k != 0) text += ", ";
      text += std::to_string(r.unread[k]);
    }
    text += r.unread.size() == 1 ? " stays on the tape)" : " stay on the tape)";
  }
  return text;
}

const char kUsage[] = "usage: tapesnap [--machine 48|128] [--rom FILE] TAPE...\n";
const char kHelp[] =
    "usage: tapesnap [--machine 48|128] [--rom FILE] TAPE...\n"
    "Loads each tape (TAP or TZX) on an emulated 48K Spectrum with LOAD \"\" (or on a 128\n"
    "with its menu's Tape Loader) and writes the machine, once the tape has been read,\n"
    "as a Z80 snapshot beside it.\n"
    "  --machine M  48 (the default) or 128\n"
    "  --rom FILE   the machine's ROM: the 48K's (16384 bytes) or the 128's (32768\n"
    "               bytes, ROM 0 then ROM 1, or those halves in two --rom); else the\n"
    "               first found of the usual places\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "  --           the end of the options\n";

std::string FormatVersion(const char* version) {
  return std::string("tapesnap (zx-trdos-tools) ") + version + "\n";
}

std::string FormatBadUsage(const std::string& error) {
  return "tapesnap: " + error + "\n" + kUsage;
}

std::string NoRomText(const std::vector<std::string>& places) {
  std::string text = "no 48K ROM found (looked for";
  for (std::size_t k = 0; k < places.size(); ++k) text += (k == 0 ? " " : ", ") + places[k];
  return text + "): give one with --rom FILE";
}

std::string FormatNoRom(const std::vector<std::string>& places) {
  return "tapesnap: " + NoRomText(places) + "\n";
}

std::string FormatBadMachine(const std::string& machine) {
  return "tapesnap: unknown machine '" + machine + "': 48 or 128\n" + kUsage;
}

std::string NoRom128Text(const std::vector<RomHalves>& places) {
  std::string text = "no 128 ROM found (looked for";
  for (std::size_t k = 0; k < places.size(); ++k) {
    text += (k == 0 ? " " : ", ") + places[k].rom0 + " with " + places[k].rom1;
  }
  return text + "): give one with --rom FILE";
}

std::string FormatNoRom128(const std::vector<RomHalves>& places) {
  return "tapesnap: " + NoRom128Text(places) + "\n";
}

std::string FormatRomSize(const std::string& path, bool longer, std::size_t size,
                          machine48::Model model) {
  const bool is128 = model == machine48::Model::k128;
  const char* expected = is128 ? "32768" : "16384";
  return "tapesnap: " + path + ": " +
         (longer ? std::string("more than ") + expected : std::to_string(size)) + " bytes, not " +
         (is128 ? "a 128 ROM (32768" : "a 48K ROM (16384") + " bytes)\n";
}

std::string FormatRomHalfSize(const std::string& path, bool longer, std::size_t size) {
  return "tapesnap: " + path + ": " + (longer ? "more than 16384" : std::to_string(size)) +
         " bytes, not half of a 128 ROM (16384 bytes)\n";
}

std::string FormatNotBasicRom(const std::string& path, machine48::Model model) {
  return "tapesnap: " + path + ": " +
         (model == machine48::Model::k128 ? "no 128 menu and 48 BASIC" : "no 48K BASIC") +
         " in this ROM (it never waits for a key)\n";
}

std::string FormatFileError(const std::string& path, const char* system_text) {
  return "tapesnap: " + path + ": " + system_text + "\n";
}

std::string FormatTooLong(const std::string& path) {
  return "tapesnap: " + path + ": too long for a tape\n";
}

std::string FormatBadTape(const std::string& path, const std::string& reason) {
  return "tapesnap: " + path + ": not a tape: " + reason + "\n";
}

std::string FormatSameName(const std::string& path) {
  return "tapesnap: " + path + ": the snapshot would take the tape's own name\n";
}

std::string ReportAt(const Result& r) {
  return basic::ReportText(r.report) + ", " + std::to_string(basic::ReportLine(r.report_line)) +
         ":" + std::to_string(r.report_statement);
}

std::string FormatDone(const std::string& tape, const std::string& snapshot, const Result& r) {
  std::string why = r.stop == Stop::kKeyWait    ? "BASIC waits for a key"
                    : r.stop == Stop::kTapeWait ? "the program waits for more tape"
                                                : "the program accepted an interrupt";
  if (r.stop == Stop::kKeyWait && r.report != basic::kReportOk) why += " after " + ReportAt(r);
  return tape + ": " + snapshot + ": " + why + " at PC=" + Hex4(r.registers.pc) + ", " +
         FormatBlocks(r) + ", " + Seconds(r.tstates, r.tstates_per_second) + " emulated\n";
}

std::string FormatReset(const std::string& tape, const Result& r) {
  return "tapesnap: " + tape +
         ": the program reset the machine (a jump to 0000 from PC=" + Hex4(r.reset_from) + "), " +
         FormatBlocks(r) + ": no snapshot\n";
}

std::string FormatReport(const std::string& tape, const Result& r) {
  return "tapesnap: " + tape + ": BASIC stopped with " + ReportAt(r) + ", " + FormatBlocks(r) +
         ": no snapshot\n";
}

std::string FormatTimeUp(const std::string& tape, const Result& r) {
  return "tapesnap: " + tape + ": no stop within " + Seconds(r.limit, r.tstates_per_second) + " " +
         FormatAllowance() + " at PC=" + Hex4(r.registers.pc) + ", " + FormatBlocks(r) +
         ": no snapshot\n";
}

std::string FormatProgress(const std::string& tape, int blocks_read, int blocks, uint64_t tstates) {
  return tape + ": " + std::to_string(blocks_read) + " of " + std::to_string(blocks) +
         " blocks read, " + Seconds(tstates);
}

}  // namespace tapesnap
