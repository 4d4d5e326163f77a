#pragma once

#include <string_view>

#include "host/console.h"
#include "host/file_system.h"
#include "report/run_events.h"

namespace brackwater {

// What a command shows of an image on standard output.
enum class CommandView : std::uint8_t {
  Nothing,  // cat, get, extract: data and files only
  Names,    // ls
  Long,     // ls -l
  Info,     // info
  Health,   // check
};

// One image's run as the commands print it: the listing, facts or health
// report on `output`, every error and warning on `errors` as one line
// "brackwater: IMAGE: ...", with the host's reason where the host refused.
class CommandRenderer final : public RunEvents {
 public:
  CommandRenderer(Console& output, Console& errors, const FileSystem& files, std::string_view imageLabel,
                  CommandView view)
      : output_(output), errors_(errors), files_(files), label_(imageLabel), view_(view) {}

  // What the run found, for its exit status.
  bool volumeFound() const { return volumeFound_; }
  bool problemsFound() const { return problemsFound_; }
  int errorsShown() const { return errorsShown_; }
  bool showsHashes = false;
  // info: the unreadable sectors counted after the run, when loading left them uncounted.
  bool sectorsUncounted() const { return unreadableSectors_ < 0; }
  void countUnreadableSectors(int sectors) { unreadableSectors_ = sectors; }  // ls --hash: each file's SHA-256 before its name

  bool wantsSteps() const override { return false; }
  bool wantsHostReasons() const override { return true; }
  bool wantsOtherVolumes() const override { return view_ == CommandView::Info; }
  void loadStep(LoadStep) override {}
  void loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) override;
  void containerNote(std::string_view note) override;
  void layerOpened(std::string_view format, std::string_view fileName, bool holdsFiles) override;
  void containerLoaded(std::string_view container, std::string_view order, int unreadableSectors) override;
  void sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                         int namedEntries) override;

  void fault(const Fault& fault) override;
  void volumeRead(const VolumeSummary& summary) override;
  void step(const VolumeStep&) override {}
  void otherVolumeFound(std::string_view fileSystem) override;
  void listOffsetContradicted(std::string_view fileName) override;

  void usageText(std::string_view) override {}
  void inputRefused(std::string_view what, std::string_view text, std::string_view limit) override;
  void noImageName() override {}
  void settingsChosen(const SettingsShown&) override {}
  void libraryPairWouldReplaceImage(std::string_view, std::string_view) override {}

  void deletedEntrySkipped(const FileEntry&) override {}
  void entryStarted(const FileEntry& facts) override;
  void entryListed(const FileEntry& facts) override;
  void entryHashed(std::string_view hex) override;
  void output(OutputEvent event, std::string_view outputName) override;
  void hostReason(std::string_view reason) override;
  void writeFailureReason(std::string_view reason) override;
  void outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) override;
  void outputWritten(std::string_view, std::uint64_t) override {}
  void listingStopped(std::string_view outputName, std::string_view why, std::size_t offset, int lines,
                      int lastLineNumber) override;
  void pictureDamaged(std::string_view outputName, std::string_view why) override;
  void runSucceeded() override {}
  void entryFailed(const FileEntry& facts) override;
  void failureSummary(int, int) override {}
  void deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) override;
  void healthReported(const HealthReport& report) override;
  void runEnded(int exitStatus) override;

 private:
  void error(std::string_view text);
  void flushPending();
  void heading();
  void fileLine(const FileEntry& facts, std::string_view mark);
  void infoLines();

  Console& output_;
  Console& errors_;
  const FileSystem& files_;
  std::string_view label_;
  CommandView view_;

  bool volumeFound_ = false;
  bool problemsFound_ = false;
  int errorsShown_ = 0;
  bool headingShown_ = false;
  int filesListed_ = 0;
  int deletedListed_ = 0;
  int dividersListed_ = 0;
  int directoriesListed_ = 0;
  FileName entryName_;
  BoundedText<64> hash_;
  Message pending_;  // an output the host refused, until its reason comes

  // What the image and its volume are, as the heading and `info` show them.
  BoundedText<160> container_;  // outermost first, ", " between
  BoundedText<32> order_;
  BoundedText<32> innerContainer_;
  int unreadableSectors_ = 0;
  BoundedText<16> fileSystem_;
  BoundedText<16> otherVolume_;
  BoundedText<20> volumeName_;
  VolumeSummary summary_{};
};

}  // namespace brackwater
