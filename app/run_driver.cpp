#include "app/run_driver.h"

#include <span>
#include <thread>

#include "app/command_line.h"
#include "app/commands.h"
#include "archive/archive.h"
#include "app/usage_text.h"
#include "extract/exporter.h"
#include "extract/printshop_exporter.h"
#include "host/bounded_text.h"
#include "extract/library_pair.h"
#include "image/image_loader.h"
#include "report/json_renderer.h"
#include "report/message_text.h"
#include "report/text_renderer.h"
#include "fs/foreign_volume.h"
#include "fs/health_report.h"
#include "fs/open_volume.h"

namespace brackwater {
namespace {

// The disk lives for the whole process. Kept in static storage, it costs
// nothing until used: a fresh process finds it zeroed without a single
// write, and a run reads only what it loads.
constinit DiskImage diskImage;
// A container read track by track, for the image to read through.
ContainerTracks containerTracks;
// A volume of 512-byte blocks, read block by block.
BlockImage blockImage;
// The archives met among the containers; an archive of files stays here.
Archives archives;

ImageReading keywordReading() { return {diskImage, containerTracks, blockImage, archives}; }

// What a run says after naming a volume it does not read.
constexpr std::string_view kVolumesRead = "only DOS 3.3, DOS 3.2 and ProDOS volumes are read.";

// In PRINTSHOP mode the library pair is deleted and appended to; neither of
// its files may be the disk image itself.
bool libraryPairSparesImage(const RunSettings& settings, RunEvents& events, FileSystem& files) {
  if (!settings.buildsLibraryPair()) return true;
  std::optional<FileIdentity> image = files.identify(settings.imageName.c_str());
  for (const std::string* path : {&settings.nameFilePath, &settings.dataFilePath}) {
    std::optional<FileIdentity> member = files.identify(path->c_str());
    if (*path == settings.imageName || (image && member && *image == *member)) {
      events.libraryPairWouldReplaceImage(*path, settings.imageName);
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// An entry that failed ends the run, or under KEEPGOING is counted and shown
// as far as it is known while the walk goes on.
bool entryFails(Extraction& run, const FileEntry& facts) {
  if (run.listingHook != nullptr) run.listingHook->passedOver();
  if (!run.settings.keepGoing) return false;
  ++run.tally.failedFiles;
  run.events.entryFailed(facts);
  return true;
}

// An extended file's resource fork, when it holds anything, is written
// beside its data fork as NAME#rsrc (NAME#ttaaaar under KEEPTYPES), byte
// for byte.
bool exportResourceFork(Extraction& run, VolumeEntry& entry, const FileEntry& facts) {
  if (!facts.hasResourceFork || facts.resourceEof == 0) return true;
  if (!run.settings.dumpFiles && !run.events.wantsSteps()) return true;
  FileEntry fork = facts;
  switch (entry.openResourceFork(fork)) {
    case FactsOutcome::Failed: return false;
    case FactsOutcome::Empty: return true;
    case FactsOutcome::Ready: break;
  }
  // KEEPTYPES marks the fork in its type tag instead.
  return exportFile(run, fork, run.settings.keepTypes ? std::string_view() : kResourceForkSuffix);
}

}  // namespace

bool processEntry(Extraction& run, VolumeEntry& entry) {
  VolumeEntry::State state = entry.state();
  if (state == VolumeEntry::State::Unused) return true;
  if (state == VolumeEntry::State::Deleted) return processDeletedEntry(run, entry);
  FileEntry facts = entry.describe();
  run.events.entryStarted(facts);
  if (facts.directory) {
    // Listed; its own entries follow in the walk, and their outputs make
    // its folder when they need it.
    entry.open(facts);
    run.events.entryListed(facts);
    return true;
  }
  ++run.tally.liveFiles;
  bool keepGoing = run.settings.keepGoing;
  switch (entry.open(facts)) {
    case FactsOutcome::Failed:
      return entryFails(run, facts);
    case FactsOutcome::Empty:
      // A catalog divider is listed as such and is no file to write.
      if (facts.divider) {
        --run.tally.liveFiles;
        run.events.entryListed(facts);
        return true;
      }
      // DOS's CATALOG shows a file without data; KEEPGOING accounts for it
      // too, and writes it as an empty file.
      if (!keepGoing) return true;
      break;
    case FactsOutcome::Ready:
      break;
  }
  bool failedBefore = run.tally.outputFailed;
  run.tally.outputFailed = false;
  bool exported = exportFile(run, facts) && exportResourceFork(run, entry, facts);
  bool notWritten = run.tally.outputFailed;
  run.tally.outputFailed = failedBefore || notWritten;
  if (!exported) return entryFails(run, facts);
  if (run.listingHook != nullptr) run.listingHook->beforeListed(facts);
  run.events.entryListed(facts);
  if (keepGoing && notWritten) ++run.tally.failedFiles;
  return true;
}

// A deleted entry: passed over, or under DELETED shown with what can still
// be recovered of it, and with DUMPFILES written out under a name that no
// live file's output can have.
bool processDeletedEntry(Extraction& run, VolumeEntry& entry) {
  if (!run.settings.showDeleted) {
    if (run.events.wantsSteps()) run.events.deletedEntrySkipped(entry.describe());
    return true;
  }
  FileEntry facts;
  DeletedFileRecovery recovery = entry.recover(facts);
  bool exported = true;
  if (recovery.listsReadable && recovery.outcome == FactsOutcome::Ready) {
    exported = exportFile(run, facts, kDeletedFileSuffix);
    if (run.listingHook != nullptr) run.listingHook->passedOver();
  }
  if (!exported && !run.settings.keepGoing) return false;
  run.events.deletedEntryFound(facts, recovery);
  return true;
}

namespace {

bool readVolume(const RunSettings& settings, Extraction& run, std::unique_ptr<Volume> volume,
                const RunChoices& choices);

bool runVolume(const RunSettings& settings, RunEvents& events, FileSystem& files, StreamSlots& slots,
               ImageReading reading, const RunChoices& choices) {
  DiskImage& image = reading.image;
  ContainerTracks& containerTracks = reading.tracks;
  BlockImage& blockImage = reading.blocks;
  Archives& archives = reading.archives;
  Extraction run{settings, events, files, slots};
  run.listingHook = choices.listingHook;
  containerTracks.container.reset();
  containerTracks.name = {};
  containerTracks.wholeDump = false;
  blockImage.clear();
  ImageLoad load{settings.imageName, files, events, slots, containerTracks, &catalogOrderJudge()};
  load.blockProbe = &blockVolumeProbe();
  load.blocks = &blockImage;
  load.archives = &archives;
  bool archiveOfFiles = false;
  load.archiveOfFiles = &archiveOfFiles;
  if (!loadDiskImage(load, image, run.output.imageIdentity)) return false;
  if (archiveOfFiles) return readVolume(settings, run, archives.filesVolume(events), choices);
  // A container may hold something else than a volume read here: say what,
  // once. (A 143,360-byte file, a ProDOS-order dump too, keeps the VTOC
  // check's own messages, and then says what it holds.)
  if (!containerTracks.wholeDump && !blockImage.loaded()) {
    ForeignVolume foreign = recogniseForeignVolume(image);
    if (foreign != ForeignVolume::None) {
      Message line;
      line << "The image \"" << settings.imageName << "\" (" << containerTracks.name
           << ") holds " << describe(foreign) << "; " << kVolumesRead;
      events.loadFailed(LoadFailure::Refused, 0, line.view());
      return false;
    }
  }
  std::unique_ptr<Volume> volume = openVolume(image, blockImage, events);
  if (!volume) {
    ForeignVolume held = containerTracks.wholeDump ? recogniseDumpContents(image) : ForeignVolume::None;
    if (held != ForeignVolume::None) {
      Message line;
      line << "The image \"" << settings.imageName << "\" holds " << describe(held) << "; " << kVolumesRead;
      events.containerNote(line.view());
    }
    return false;
  }
  return readVolume(settings, run, std::move(volume), choices);
}

// Every entry of the volume through the run's steps, then the health check.
bool readVolume(const RunSettings& settings, Extraction& run, std::unique_ptr<Volume> volume,
                const RunChoices& choices) {
  RunEvents& events = run.events;
  volume->setCatalogRules(choices.rules);
  volume->setWalkOrder(settings.json || choices.depthFirst ? Volume::WalkOrder::DepthFirst : Volume::WalkOrder::DirectoryByDirectory);
  volume->setDeletedWanted(settings.showDeleted);
  volume->setAllocatedBlocksWanted(settings.keepTail);
  volume->setDataWanted(settings.dumpFiles || settings.printShop || settings.check || events.wantsSteps());
  run.reader = &volume->reader();
  bool walked;
  if (choices.wanted == nullptr) {
    walked = volume->walk([&run](VolumeEntry& entry) { return processEntry(run, entry); });
  } else {
    FunctionRef<bool(const FileEntry&)>& wanted = *choices.wanted;
    walked = volume->walk([&run, &wanted](VolumeEntry& entry) {
      if (entry.state() != VolumeEntry::State::Live || !wanted(entry.describe())) return true;
      return processEntry(run, entry);
    });
  }
  // EXPORT writes Print Shop graphics as pictures of their own, not into the pair.
  if (settings.buildsLibraryPair() && !finishLibraryPair(run)) run.tally.outputFailed = true;
  if (run.tally.failedFiles > 0) events.failureSummary(run.tally.failedFiles, run.tally.liveFiles);
  bool healthy = true;
  if (settings.check) {
    HealthReport report = volume->checkHealth();
    events.healthReported(report);
    healthy = !report.problems();
  }
  return walked && !run.tally.outputFailed && run.tally.failedFiles == 0 && healthy;
}

// Text that never reached standard output fails the run, whatever the run
// itself did: a listing or document that is not there is no success. One
// line on `steps` (standard error) says so.
int statusAfterOutput(int status, Console& console, Console* steps) {
  if (console.finish()) return status;
  Message line;
  wordLostStandardOutput(line, console.lostReason());
  line << '\n';
  if (steps != nullptr) steps->write(line.view());
  return kExitVolumeFailed;
}

}  // namespace

bool readImage(const RunSettings& settings, RunEvents& events, FileSystem& files, ImageReading reading,
               const RunChoices& choices) {
  StreamSlots slots;
  bool succeeded = runVolume(settings, events, files, slots, reading, choices);
  slots.closeOpenFiles();
  return succeeded;
}

namespace {

int runWith(std::span<const char* const> options, RunEvents& events, FileSystem& files) {
  if (options.empty()) {
    events.usageText(kUsageText);
    return kExitUsage;
  }
  if (options[0][0] == '?') events.usageText(kUsageText);

  RunSettings settings;
  if (parseCommandLine(options, events, settings) != ParseOutcome::Ready) return kExitUsage;
  if (!libraryPairSparesImage(settings, events, files)) return kExitUsage;

  StreamSlots slots;
  bool succeeded = runVolume(settings, events, files, slots, keywordReading(), RunChoices{});
  if (succeeded) events.runSucceeded();
  slots.closeOpenFiles();
  return succeeded ? kExitSuccess : kExitVolumeFailed;
}

}  // namespace

int runProgram(int argumentCount, const char* const* arguments, Console& console, FileSystem& files,
               Console* steps, const CommandExtras* extras) {
  std::span<const char* const> options(arguments + 1, argumentCount > 1 ? argumentCount - 1 : 0);
  DiscardingConsole noErrors;
  if (!options.empty() && (isCommandWord(options[0]) || namesOnlyFiles(options, files))) {
    // A message comes after everything printed before it.
    class InTurn final : public Console {
     public:
      InTurn(Console& output, Console& errors) : output_(output), errors_(errors) {}
      void write(std::string_view text) override {
        output_.flush();
        errors_.write(text);
        errors_.flush();
      }

     private:
      Console& output_;
      Console& errors_;
    } errors(console, steps != nullptr ? *steps : noErrors);
    CommandHost host{console, errors, files, {}, 1, {}};
    if (extras != nullptr) {
      host.makeFiles = extras->makeFiles;
      // Counting the cores reads the system's files: only a command does it.
      unsigned cores = extras->cores > 0 ? static_cast<unsigned>(extras->cores) : std::thread::hardware_concurrency();
      host.cores = cores > 0 ? static_cast<int>(cores) : 1;
      host.readStandardInput = extras->readStandardInput;
    }
    int status;
    if (isCommandWord(options[0])) {
      status = runCommand(options, host);
    } else {
      std::vector<const char*> listing{"ls"};
      listing.insert(listing.end(), options.begin(), options.end());
      status = runCommand(listing, host);
    }
    if (console.finish()) return status;
    Message line;
    wordLostStandardOutput(line, console.lostReason());
    line << '\n';
    host.errors.write(line.view());
    return kCommandFailed;
  }
  // Asked the Unix way, alone on the command line.
  if (options.size() == 1) {
    std::string_view only = options[0];
    std::string_view asked;
    if (only == "--help" || only == "-h") {
      // The commands first, then the keywords.
      console.write(kCommandsText);
      asked = kUsageText;
    }
    if (only == "--version") asked = kVersionLine;
    if (!asked.empty()) {
      console.write(asked);
      return statusAfterOutput(kExitSuccess, console, steps);
    }
  }
  bool json = false;
  for (const char* option : options) json = json || std::string_view(option) == "JSON";
  DiscardingConsole noSteps;
  TextRenderer text(console);
  JsonRenderer document(console, steps != nullptr ? *steps : noSteps);
  RunEvents& events = json ? static_cast<RunEvents&>(document) : text;
  int status = runWith(options, events, files);
  events.runEnded(status);
  return statusAfterOutput(status, console, steps);
}

}  // namespace brackwater
