#pragma once

#include "host/console.h"
#include "report/json_text.h"
#include "report/run_events.h"
#include "report/text_renderer.h"

namespace brackwater {

// The run as one JSON document on one line of standard output; the steps
// a verbose run shows go to `steps` (standard error) as text. The document
// is written as the walk goes: an entry is held only until it ends, the
// run's own messages (a few lines at most) until the run ends. docs/json.md
// describes every field.
class JsonRenderer final : public RunEvents {
 public:
  JsonRenderer(Console& output, Console& steps) : document_(output), stepsConsole_(steps), steps_(steps) {}

  // Files written only to be hashed (`ls --hash`): no output is shown.
  void hideOutputs() { outputsHidden_ = true; }

  // Under VERBOSE every step; otherwise those of loading, which name the
  // container the image came in.
  bool wantsSteps() const override { return steps_.wantsSteps(); }
  void loadStep(LoadStep step) override;
  void loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) override;
  void containerNote(std::string_view note) override;
  void layerOpened(std::string_view format, std::string_view fileName, bool holdsFiles) override;
  void containerLoaded(std::string_view container, std::string_view order, int unreadableSectors) override;
  void sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                         int namedEntries) override;
  void fault(const Fault& fault) override;
  void volumeRead(const VolumeSummary& summary) override;
  // The document names a hybrid's other volume whether or not steps are shown.
  bool wantsOtherVolumes() const override { return true; }
  void otherVolumeFound(std::string_view fileSystem) override;
  void step(const VolumeStep& step) override;
  void usageText(std::string_view text) override;
  void inputRefused(std::string_view what, std::string_view text, std::string_view limit) override;
  void noImageName() override;
  void settingsChosen(const SettingsShown& settings) override;
  void libraryPairWouldReplaceImage(std::string_view member, std::string_view imageName) override;
  void deletedEntrySkipped(const FileEntry& facts) override;
  void entryStarted(const FileEntry& facts) override;
  void entryListed(const FileEntry& facts) override;
  void entryHashed(std::string_view hex) override;
  void output(OutputEvent event, std::string_view outputName) override;
  void hostReason(std::string_view reason) override;
  void listingStopped(std::string_view outputName, std::string_view why, std::size_t offset, int lines,
                      int lastLineNumber) override;
  void pictureDamaged(std::string_view outputName, std::string_view why) override;
  void outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) override;
  void outputWritten(std::string_view outputName, std::uint64_t bytes) override;
  void runSucceeded() override;
  void entryFailed(const FileEntry& facts) override;
  void failureSummary(int failedFiles, int files) override;
  void deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) override;
  void healthReported(const HealthReport& report) override;
  void runEnded(int exitStatus) override;

 private:
  // What the document has reached.
  enum class Entries : std::uint8_t { NotYet, Open, Closed };
  // What became of an entry's output file.
  enum class OutputState : std::uint8_t {
    None,        // nothing said about it
    NotWriting,  // the run does not write it (a verbose step)
    Opening,     // about to be written (a verbose step)
    Written,
    IsTheDiskImage,
    CannotOpen,
    WriteFailed,
  };

  // The image's facts, gathered while it loads and its VTOC is checked, and
  // written as one object before the entries.
  struct ImageFacts {
    bool named = false;
    Message name;
    std::int64_t size = -1;
    bool loadFailed = false;
    bool loaded = false;
    bool containerKnown = false;
    BoundedText<160> container;
    BoundedText<160> order;
    int unreadableSectors = 0;
    bool orderFromCatalog = false;  // against the order the file's name gives
    // Archives and gzip files around the image, outermost first.
    std::array<BoundedText<16>, 8> layerNames{};
    std::size_t layers = 0;
    bool volumeKnown = false;
    BoundedText<16> fileSystem;
    BoundedText<16> otherVolume;  // a hybrid disk's second file system
    bool blocks = false;          // a volume of blocks (ProDOS)
    bool archive = false;         // an archive of files
    std::uint32_t records = 0;
    BoundedText<16> volumeName;
    std::uint32_t totalBlocks = 0;
    std::uint32_t freeBlocks = 0;
    std::uint8_t volumeNumber = 0;
    std::uint8_t dosRelease = 0;
    SectorRef firstCatalogSector{};
    int freeSectors = 0;
    Geometry geometry{};
  };

  // One output of an entry: its data, or an extended file's resource fork.
  struct OutputFacts {
    OutputState state = OutputState::None;
    Message name;
    Message wantedName;  // the name an earlier file of the run had taken
    Message hostReason;
    std::uint64_t bytes = 0;
  };

  // The entry being written: its object stays open in the document until
  // it ends, so that its messages go straight into it.
  struct OpenEntry {
    bool open = false;
    bool deleted = false;
    bool messagesOpen = false;
    bool failed = false;
    bool listed = false;
    bool exported = false;  // it reached the point where its output is planned
    bool text = false;  // a text file
    FileName catalogName;  // as the text names it in its messages
    bool blankHostName = false;
    bool directory = false;     // a directory, which has no output of its own
    bool forkExpected = false;  // an extended file whose resource fork holds bytes
    bool keepTypes = false;
    Message plannedName;  // the output name's start, before any suffix
    bool onResourceFork = false;  // the output events now are the resource fork's
    OutputFacts data;
    OutputFacts resource;
  };

  void startDocument();
  void writeImage();
  void openEntries();
  void closeEntries();
  void startEntry(const FileEntry& facts, bool deleted);
  void writeEntryHead(const FileEntry& facts);
  void writeBlockEntryHead(const FileEntry& facts);
  void writeLengths(const FileEntry& facts, bool dataLengthKnown);
  void writeAuxType(const FileEntry& facts);
  void closeEntryMessages();
  void writeEntryOutput();
  void writeOutput(JsonKey key, const OutputFacts& output, bool text);
  OutputFacts& outputFor(std::string_view outputName);
  void closeEntry();
  void entryMessage(std::string_view text);
  void runMessage(std::string_view text);
  void writeCheck(const HealthReport& report);
  void writeBlockFinding(const HealthFinding& finding);

  JsonWriter document_;
  Console& stepsConsole_;
  TextRenderer steps_;   // the verbose steps, as text
  bool loading_ = true;  // until the volume is read, or the load fails
  bool started_ = false;
  bool ended_ = false;
  bool imageWritten_ = false;
  Entries entries_ = Entries::NotYet;
  bool dumpFiles_ = false;
  bool textFilesOnly_ = false;
  bool keepTypes_ = false;
  bool outputsHidden_ = false;
  BoundedText<64> hash_;  // of the entry about to be listed
  Message namePrefix_;
  bool entriesDue_ = false;  // the volume was read: its entries array follows
  ImageFacts image_;
  OpenEntry entry_;

  // The run's own messages, written at the end of the document: each the
  // inside of its JSON string, ended by a byte no such string holds. They
  // are few; any that would not fit in the document's share of
  // kRunMessagesCapacity are counted instead.
  static constexpr std::size_t kRunMessagesCapacity = 32768;
  static constexpr char kRunMessageEnd = '\n';
  char runMessages_[kRunMessagesCapacity];
  std::size_t runMessagesSize_ = 0;
  std::size_t runMessagesLength_ = 0;  // as the document will hold them
  int runMessagesDropped_ = 0;
};

}  // namespace brackwater
