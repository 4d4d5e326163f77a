/*
 * Turns each run event into the plain text a user reads and writes it to console_. Most handlers
 * build one Message, append a line feed and hand the whole line to a single console_.write. The
 * wording is shared with the JSON document through the word* functions, and catalog lines come
 * from the DOS listing and ProDOS catalog writers. settingsChosen sets verbose_ and imageName_, so
 * it must come before the events that read them; verbose_ hides steps and notes, while faults,
 * refusals and listing lines always print. entryStarted keeps the entry's name for later faults,
 * and directoryShown_ puts a blank line between directories.
 */
#include "report/text_renderer.h"

#include "report/deleted_text.h"
#include "report/finding_text.h"
#include "report/dos_listing_line.h"
#include "report/message_text.h"
#include "report/prodos_catalog_text.h"

namespace brackwater {
namespace {

// Called only when the run is verbose; the whole banner is composed first and written in one
// piece.
void printBanner(Console& console, const SettingsShown& s) {
  BoundedText<2048> banner;
  // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day, and
  // __TIME__ "hh:mm:ss": the stamp of the build, as the banner shows it.
  banner << "Brackwater compiled on " << __DATE__ << " at " << __TIME__ << ".\n"
         << "Disk image input file: \"" << s.imageName << "\"\n"
         << "Dump Files: "
         << (s.dumpFiles ? "yes (copy each file in image to a real file)" : "no (just do a catalog listing)")
         << "\nOutput file name prefix: \"" << s.namePrefix << "\"\n"
         << "Drop header: "
         << (s.dropHeader ? "yes (remove header bytes from binary and BASIC files)"
                          : "no (copy data as-is from start of file in disk image)")
         << "\nKeep tail: "
         << (s.keepTail ? "yes (keep garbage past end of file marker)" : "no (remove garbage past end of file)")
         << "\nConvert text: " << (s.convertText ? "yes (CR to LF and strip high bit in text files)" : "no")
         << "\nText files only: " << (s.textFilesOnly ? "yes (dump only does text files)" : "no (dump does all files)")
         << "\nAttach comments: " << (s.noComment ? "no (attach comments to dumped files)" : "yes")
         << "\nVerbose mode is obviously turned on.\n";
  console.write(banner.view());
}

// The listing line and its line end, written in one piece.
void printListingLine(Console& console, const FileEntry& facts) {
  // One place beyond the scratch size that writeListingLine fills takes the line feed.
  char line[kListingLineScratch + 1];
  std::size_t length = writeListingLine(facts, line);
  line[length++] = '\n';
  console.write(std::string_view(line, length));
}

}  // namespace

// Only two load steps are worded: Opening, and any other step, which is read as loading into
// memory.
void TextRenderer::loadStep(LoadStep step) {
  if (!verbose_) return;
  console_.write(step == LoadStep::Opening ? "Opening disk image file...\n"
                                           : "Reading disk image file into memory...\n");
}

// Load failures print even when the run is not verbose; the image name is the one settingsChosen
// stored.
void TextRenderer::loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) {
  Message message;
  wordLoadFailure(message, failure, imageName_, size, detail);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::containerNote(std::string_view note) {
  Message message;
  message << note << '\n';
  console_.write(message.view());
}

void TextRenderer::containerLoaded(std::string_view container, std::string_view order, int unreadableSectors) {
  if (!verbose_) return;
  Message message;
  // Example: one unreadable sector prints "1 sector could not be read.", while 0 or 2 take
  // "sectors".
  message << "The image is a " << container << " in " << order << "; " << Decimal{unreadableSectors}
          << (unreadableSectors == 1 ? " sector" : " sectors") << " could not be read.\n";
  console_.write(message.view());
}

void TextRenderer::layerOpened(std::string_view format, std::string_view fileName, bool holdsFiles) {
  if (!verbose_) return;
  Message message;
  // The noun follows the format: "gzip" gives file, "DiskCopy 4.2" gives image, and any other
  // format gives archive.
  std::string_view kind = format == "gzip" ? " file" : format == "DiskCopy 4.2" ? " image" : " archive";
  message << '"' << fileName << "\" is a " << format << kind;
  message << (holdsFiles ? "; its records are read as files.\n" : "; what it holds is read.\n");
  console_.write(message.view());
}

void TextRenderer::sectorsReadLeniently(int sectors) {
  if (!verbose_) return;
  Message message;
  message << Decimal{sectors} << (sectors == 1 ? " sector was" : " sectors were")
          << " read past address or data epilogues other than DE AA; their prologues and checksums are "
             "standard.\n";
  console_.write(message.view());
}

void TextRenderer::sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                                     int namedEntries) {
  if (!verbose_) return;
  Message message;
  message << "The file's name says " << namedOrder << ", but its catalog holds " << Decimal{chosenEntries}
          << (chosenEntries == 1 ? " sound entry" : " sound entries") << " in " << chosenOrder << " against "
          << Decimal{namedEntries} << " in " << namedOrder << "; it is read in " << chosenOrder << ".\n";
  console_.write(message.view());
}

void TextRenderer::fault(const Fault& fault) {
  Message message;
  // entryName_ holds the name from the latest entryStarted, so a fault names the entry then being
  // read.
  wordFault(message, fault, entryName_.view());
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::step(const VolumeStep& step) {
  if (!verbose_) return;
  Message message;
  // Every step kind is verbose only, and the message is written once after the switch.
  switch (step.kind) {
    case VolumeStep::Kind::VolumeNumber:
      message << "Disk volume #" << Decimal{step.first} << ".\n";
      break;
    case VolumeStep::Kind::DirectorySector:
      message << "Now doing directory sector $";
      appendSectorName(message, step.sector);
      message << ":\n";
      break;
    case VolumeStep::Kind::IndexReached:
      message << "Processing track/sector list at $";
      appendSectorName(message, step.sector);
      message << ":\n";
      break;
    case VolumeStep::Kind::IndexRead:
      message << "This TSlist has a sector offset of " << Decimal{step.first} << " and has "
              << Decimal{step.second} << " non-zero sectors.\n";
      break;
    case VolumeStep::Kind::IndexTrimmed:
      message << "Track/sector list reduced from " << Decimal{step.first} << " sector entries to "
              << Decimal{step.second} << ".\n";
      break;
    case VolumeStep::Kind::DirectoryBlock:
      message << "Now doing directory block $" << BlockHex{static_cast<std::uint32_t>(step.first)} << ":\n";
      break;
    case VolumeStep::Kind::IndexBlock:
      // A nonzero second value marks a master index block.
      message << "Processing " << (step.second != 0 ? "master index" : "index") << " block $"
              << BlockHex{static_cast<std::uint32_t>(step.first)} << ":\n";
      break;
    case VolumeStep::Kind::FilePlaces:
      message << "Sectors used by file:";
      for (SectorRef place : step.places) {
        // A long sector list is written in pieces. When one more " $TT/S" might not fit, the text
        // so far goes out without a line feed and the Message starts over, so the console still
        // receives one line. 8 is the room kept for one such entry.
        if (message.size() + 8 > Message::kCapacity) {
          console_.write(message.view());
          message.clear();
        }
        message << " $";
        appendSectorName(message, place);
      }
      message << '\n';
      break;
  }
  console_.write(message.view());
}

void TextRenderer::otherVolumeFound(std::string_view fileSystem) {
  if (!verbose_) return;
  Message message;
  message << "The disk also holds a " << fileSystem << " volume, which is not read.\n";
  console_.write(message.view());
}

void TextRenderer::directoryStarted(const DirectoryListing& listing) {
  Message message;
  // Each directory after the first starts with a blank line, followed by its path, a blank line,
  // the heading and another blank line.
  if (directoryShown_) message << '\n';
  directoryShown_ = true;
  message << listing.path << "\n\n" << prodosCatalogHeading().view() << "\n\n";
  console_.write(message.view());
}

void TextRenderer::directoryEnded(const DirectoryListing& listing) {
  Message message;
  // An archive has no block counts, so its listing ends with its record count instead of the
  // totals.
  if (listing.archive) {
    message << '\n' << "RECORDS: " << Decimal{listing.files} << '\n';
    console_.write(message.view());
    return;
  }
  message << '\n' << prodosCatalogTotals(listing.freeBlocks, listing.totalBlocks).view() << '\n';
  console_.write(message.view());
}

// Usage text is written unchanged, with whatever line ends it brings.
void TextRenderer::usageText(std::string_view text) { console_.write(text); }

void TextRenderer::inputRefused(std::string_view what, std::string_view text, std::string_view limit) {
  Message message;
  wordInputRefused(message, what, text, limit);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::noImageName() {
  Message message;
  message << kNoImageNameMessage << '\n';
  console_.write(message.view());
}

void TextRenderer::settingsChosen(const SettingsShown& settings) {
  // These two fields steer the later handlers, so this call must come before them.
  imageName_ = settings.imageName;
  verbose_ = settings.verbose;
  if (verbose_) printBanner(console_, settings);
}

void TextRenderer::libraryPairWouldReplaceImage(std::string_view member, std::string_view imageName) {
  Message message;
  wordLibraryPairWouldReplaceImage(message, member, imageName);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::deletedEntrySkipped(const FileEntry& facts) {
  if (!verbose_) return;
  Message message;
  message << "Ignoring deleted file: \"" << facts.shownName.view() << "\"\n";
  console_.write(message.view());
}

void TextRenderer::entryStarted(const FileEntry& facts) {
  // The name is kept even when the run is not verbose, because fault() always uses it.
  entryName_ = facts.shownName;
  if (!verbose_) return;
  Message message;
  message << "\nFixed file name is \"" << facts.hostName.view() << "\".\n";
  console_.write(message.view());
}

void TextRenderer::entryListed(const FileEntry& facts) {
  // DOS entries take the DOS listing line, and every other form takes the ProDOS catalog line.
  // That line is at most CatalogText's capacity, so the extra place in kCatalogLineRoom always
  // holds the line feed.
  if (facts.form == CatalogForm::Dos) {
    printListingLine(console_, facts);
    return;
  }
  char line[kCatalogLineRoom];
  std::size_t size = writeProdosCatalogLine(facts, line);
  line[size] = '\n';
  console_.write(std::string_view(line, size + 1));
}

void TextRenderer::output(OutputEvent event, std::string_view outputName) {
  // NotWriting and Opening are verbose steps; CannotOpen, IsTheDiskImage and WriteFailed always
  // print.
  bool step = event == OutputEvent::NotWriting || event == OutputEvent::Opening;
  if (step && !verbose_) return;
  Message message;
  wordOutputEvent(message, event, outputName);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::hostReason(std::string_view reason) {
  // An empty reason prints nothing rather than a bare "The system says: .".
  if (!verbose_ || reason.empty()) return;
  Message message;
  message << "The system says: " << reason << ".\n";
  console_.write(message.view());
}

void TextRenderer::listingStopped(std::string_view outputName, std::string_view why, std::size_t offset,
                                  int lines, int lastLineNumber) {
  // Stopped listings and damaged pictures are reported whether or not the run is verbose.
  Message message;
  wordListingStopped(message, outputName, why, offset, lines, lastLineNumber);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::pictureDamaged(std::string_view outputName, std::string_view why) {
  Message message;
  wordPictureDamaged(message, outputName, why);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) {
  Message message;
  wordOutputRenamed(message, wanted, given, reason);
  message << '\n';
  console_.write(message.view());
}

// A failed entry is printed with the same listing line as a listed one.
void TextRenderer::entryFailed(const FileEntry& facts) { entryListed(facts); }

void TextRenderer::failureSummary(int failedFiles, int files) {
  Message message;
  wordFailureSummary(message, failedFiles, files);
  message << '\n';
  console_.write(message.view());
}

void TextRenderer::deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) {
  // The deleted entry's line always prints. The doubtful sectors behind it print only in a verbose
  // run, each piece on its own line.
  Message line;
  line << deletedLine(facts, recovery).view() << '\n';
  console_.write(line.view());
  if (!verbose_) return;
  wordDoubtfulSectors(facts, recovery, [this](std::string_view text) {
    Message more;
    more << text << '\n';
    console_.write(more.view());
  });
}

void TextRenderer::healthReported(const HealthReport& report) {
  // Each piece of text the report hands back becomes its own line, printed whether or not the run
  // is verbose.
  wordHealthReport(report, [this](std::string_view text) {
    Message line;
    line << text << '\n';
    console_.write(line.view());
  });
}

void TextRenderer::runSucceeded() {
  // Only a verbose run ends with "Done!".
  if (verbose_) console_.write("Done!\n");
}

}  // namespace brackwater
