#pragma once

#include <string_view>

#include "host/console.h"
#include "report/run_events.h"

namespace brackwater {

// The run as text on the console: the listing, every message and, under
// VERBOSE, every step, worded and ordered as the program has always printed
// them. The only place that turns run events into text.
class TextRenderer final : public RunEvents {
 public:
  explicit TextRenderer(Console& console) : console_(console) {}

  bool wantsSteps() const override { return verbose_; }
  void setVerbose(bool verbose) { verbose_ = verbose; }

  void loadStep(LoadStep step) override;
  void loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) override;
  void containerNote(std::string_view note) override;
  void layerOpened(std::string_view format, std::string_view fileName, bool holdsFiles) override;
  void containerLoaded(std::string_view container, std::string_view order, int unreadableSectors) override;
  void sectorsReadLeniently(int sectors) override;
  void sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                         int namedEntries) override;

  void fault(const Fault& fault) override;
  void volumeRead(const VolumeSummary&) override {}
  void step(const VolumeStep& step) override;
  void otherVolumeFound(std::string_view fileSystem) override;
  void directoryStarted(const DirectoryListing& listing) override;
  void directoryEnded(const DirectoryListing& listing) override;

  void usageText(std::string_view text) override;
  void inputRefused(std::string_view what, std::string_view text, std::string_view limit) override;
  void noImageName() override;
  void settingsChosen(const SettingsShown& settings) override;
  void libraryPairWouldReplaceImage(std::string_view member, std::string_view imageName) override;

  void deletedEntrySkipped(const FileEntry& facts) override;
  void entryStarted(const FileEntry& facts) override;
  void entryListed(const FileEntry& facts) override;
  void output(OutputEvent event, std::string_view outputName) override;
  void hostReason(std::string_view reason) override;
  void outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) override;
  void outputWritten(std::string_view, std::uint64_t) override {}
  void listingStopped(std::string_view outputName, std::string_view why, std::size_t offset, int lines,
                      int lastLineNumber) override;
  void pictureDamaged(std::string_view outputName, std::string_view why) override;
  void runSucceeded() override;
  void entryFailed(const FileEntry& facts) override;
  void failureSummary(int failedFiles, int files) override;
  void deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) override;
  void healthReported(const HealthReport& report) override;
  void runEnded(int) override {}

 private:
  Console& console_;
  bool verbose_ = false;
  std::string_view imageName_;  // the settings' own text, which outlives the run
  FileName entryName_;  // the entry being read, for faults that name it
  bool directoryShown_ = false;  // a directory of this run's catalog has been listed
};

}  // namespace brackwater
