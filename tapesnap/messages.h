// Every text tapesnap prints: the usage, the line for each tape and the
// failures (each "tapesnap: " and the file it is about).
#ifndef ZX_TAPESNAP_MESSAGES_H
#define ZX_TAPESNAP_MESSAGES_H

#include <cstddef>
#include <string>
#include <vector>

#include "tapesnap/files.h"
#include "tapesnap/session.h"

namespace tapesnap {

extern const char kUsage[];
extern const char kHelp[];
std::string FormatVersion(const char* version);
std::string FormatBadUsage(const std::string& error);

// The --machine given is neither 48 nor 128.
std::string FormatBadMachine(const std::string& machine);

// The ROM: where it was looked for, and what is wrong with the one given.
// No ROM of the model in the places looked at, as a failure of the run
// ("tapesnap: ...\n") and as the reason alone, for tapedisk's lines.
std::string FormatNoRom(const std::vector<std::string>& places);
std::string FormatNoRom128(const std::vector<RomHalves>& places);
std::string NoRomText(const std::vector<std::string>& places);
std::string NoRom128Text(const std::vector<RomHalves>& places);
// `size` bytes, or more than the model's ROM when `longer`.
std::string FormatRomSize(const std::string& path, bool longer, std::size_t size,
                          machine48::Model model = machine48::Model::k48);
// A half of the 128's ROM from the usual places that is not 16384 bytes.
std::string FormatRomHalfSize(const std::string& path, bool longer, std::size_t size);
std::string FormatNotBasicRom(const std::string& path,
                              machine48::Model model = machine48::Model::k48);

std::string FormatFileError(const std::string& path, const char* system_text);
std::string FormatTooLong(const std::string& path);
std::string FormatBadTape(const std::string& path, const std::string& reason);
std::string FormatSameName(const std::string& path);

// The blocks read of the tape's blocks, and those that stay on it: "5 of 7
// blocks read (blocks 6, 7 stay on the tape)".
std::string FormatBlocks(const Result& result);

// The report BASIC printed, as the ROM prints it: "C Nonsense in BASIC, 60:1".
std::string ReportAt(const Result& result);

// What the machine is given to stop in, said in parentheses after the time:
// "(the tape's length and 60 s)", from Options' extra_tstates.
std::string FormatAllowance();

// The tape's line on standard output, after its snapshot was written.
std::string FormatDone(const std::string& tape, const std::string& snapshot, const Result& result);
// The tapes that give no snapshot: the program reset the machine (kReset),
// BASIC stopped with a report (kReport, "C Nonsense in BASIC, 60:1" as the
// ROM prints it), or no stop came (kTimeUp).
std::string FormatReset(const std::string& tape, const Result& result);
std::string FormatReport(const std::string& tape, const Result& result);
std::string FormatTimeUp(const std::string& tape, const Result& result);
// The progress line on a terminal, without its carriage return.
std::string FormatProgress(const std::string& tape, int blocks_read, int blocks, uint64_t tstates);

}  // namespace tapesnap

#endif
