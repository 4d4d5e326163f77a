#pragma once

#include <cstdint>
#include <string_view>

#include "report/settings_shown.h"
#include "fs/recovery.h"
#include "fs/file_entry.h"
#include "fs/health_report.h"
#include "fs/volume_events.h"

namespace brackwater {

// Why an output takes another name than the one planned.
enum class RenameReason : std::uint8_t {
  AlreadyWritten,  // an earlier file of this run has the name
  BlankName,       // the catalog name is blanks and gives no host name
  NamesFolder,     // the name is "." or "..", which name folders
};

// What happens to an output file.
enum class OutputEvent : std::uint8_t {
  NotWriting,         // the run does not write this file (a verbose step)
  IsTheDiskImage,     // the output would be the disk image itself: not written
  Opening,            // a verbose step
  CannotOpen,         // the host refused to create it
  WriteFailed,        // the host refused its bytes
};

// Everything a run reports, in the order it happens: the command line's
// refusals, the settings, loading, the volume's steps and faults, each entry
// and each output file. A renderer turns these into what the user sees; the
// text renderer prints today's listing and messages.
class RunEvents : public VolumeEvents {
 public:
  // ---- The command line.
  virtual void usageText(std::string_view text) = 0;
  // An option, a value or a derived name longer than its limit.
  virtual void inputRefused(std::string_view what, std::string_view text, std::string_view limit) = 0;
  virtual void noImageName() = 0;
  virtual void settingsChosen(const SettingsShown& settings) = 0;
  virtual void libraryPairWouldReplaceImage(std::string_view member, std::string_view imageName) = 0;

  // ---- The catalog's entries.
  virtual void deletedEntrySkipped(const FileEntry& facts) = 0;
  virtual void entryStarted(const FileEntry& facts) = 0;
  // The entry's listing line, once everything about it is done.
  virtual void entryListed(const FileEntry& facts) = 0;
  // The SHA-256 of the entry's data as it is written (64 hexadecimal
  // digits), just before it is listed.
  virtual void entryHashed(std::string_view hex) { (void)hex; }

  // ---- Output files.
  virtual void output(OutputEvent event, std::string_view outputName) = 0;
  // Why the host refused an output file, in its own words: a verbose step,
  // or for a renderer that wants the reasons, after every refusal.
  virtual void hostReason(std::string_view reason) = 0;
  virtual bool wantsHostReasons() const { return wantsSteps(); }
  // Why the host did not store an output's bytes, right after WriteFailed;
  // only a renderer that wants the reasons shows it.
  virtual void writeFailureReason(std::string_view reason) { (void)reason; }
  // A BASIC listing that stopped before the program's end: where, and why.
  virtual void listingStopped(std::string_view outputName, std::string_view why, std::size_t offset, int lines,
                              int lastLineNumber) {
    (void)outputName, (void)why, (void)offset, (void)lines, (void)lastLineNumber;
  }
  // A picture drawn only as far as its file decodes (the rest black): why.
  virtual void pictureDamaged(std::string_view outputName, std::string_view why) {
    (void)outputName, (void)why;
  }
  // The output cannot have the name it was to have; it gets another.
  virtual void outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) = 0;
  // An output file arrived whole under its final name, with this many bytes.
  virtual void outputWritten(std::string_view outputName, std::uint64_t bytes) = 0;

  // ---- KEEPGOING: an entry that failed, after the messages of its faults,
  // with what is known of it; and at the end of the walk, how many failed.
  virtual void entryFailed(const FileEntry& facts) = 0;
  virtual void failureSummary(int failedFiles, int files) = 0;

  // ---- DELETED: a deleted entry and what can be recovered of it; the
  // output, if any, follows as for any file.
  virtual void deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) = 0;

  // ---- CHECK: the volume's health after the listing.
  virtual void healthReported(const HealthReport& report) = 0;

  // ---- The end of a run that got through.
  virtual void runSucceeded() = 0;
  // The end of every run, with its exit status: a renderer that builds a
  // document closes it here.
  virtual void runEnded(int exitStatus) = 0;
};

}  // namespace brackwater
