#include "report/text_renderer.h"

#include "report/listing_line.h"

namespace brackwater {
namespace {

template <typename Text>
void writeSectorName(Text& text, SectorRef ref) {
  text << TrackHex{ref.track} << '/' << Hex{ref.sector};
}

void printBanner(Console& console, const RunSettings& s) {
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

std::string_view trimmedName(const FileName& name) {
  std::string_view shown = name.view();
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  return shown;
}

}  // namespace

void TextRenderer::loadStep(LoadStep step) {
  if (!verbose_) return;
  console_.write(step == LoadStep::Opening ? "Opening disk image file...\n"
                                           : "Reading disk image file into memory...\n");
}

void TextRenderer::loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) {
  Message message;
  switch (failure) {
    case LoadFailure::CannotOpen:
      message << "Unable to open \"" << imageName_ << "\".\n";
      break;
    case LoadFailure::CannotSeekToEnd:
      message << "Unable to seek to end of file \"" << imageName_ << "\".\n";
      break;
    case LoadFailure::CannotFindSize:
      message << "Unable to find size of file \"" << imageName_ << "\".\n";
      break;
    case LoadFailure::CannotSeekToStart:
      message << "Unable to seek to beginning of file \"" << imageName_ << "\".\n";
      break;
    case LoadFailure::WrongSize:
      message << "File \"" << imageName_ << "\" isn't a disk image, its size is " << Decimal{size} << ", not "
              << Decimal{static_cast<std::int64_t>(kDiskImageSize)} << ".\n";
      break;
    case LoadFailure::CannotRead:
      message << "Unable to read the whole disk image into memory from \"" << imageName_ << "\".\n";
      break;
    case LoadFailure::Refused:
      message << detail << '\n';
      break;
  }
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
  message << "The image is a " << container << " in " << order << "; " << Decimal{unreadableSectors}
          << (unreadableSectors == 1 ? " sector" : " sectors") << " could not be read.\n";
  console_.write(message.view());
}

void TextRenderer::fault(const Fault& fault) {
  Message message;
  switch (fault.kind) {
    case FaultKind::TrackOffTheDisk:
    case FaultKind::SectorOffTheDisk:
      message << (fault.kind == FaultKind::TrackOffTheDisk ? "Bad track" : "Bad sector")
              << " requested for track $" << TrackHex{fault.sector.track} << ", sector $" << Hex{fault.sector.sector}
              << ".\n";
      break;
    case FaultKind::SectorUnreadable:
      message << "Sector $";
      writeSectorName(message, fault.sector);
      message << " could not be read from the image: " << describe(fault.status) << ".\n";
      break;
    case FaultKind::ListMissing:
      message << "Track/sector list in sector $";
      writeSectorName(message, fault.sector);
      message << " doesn't exist, corrupt?\n";
      break;
    case FaultKind::ListLoops:
      message << "Track/sector list in sector $";
      writeSectorName(message, fault.sector);
      message << " was already read for this file; its list chain loops back, corrupt?\n";
      break;
    case FaultKind::TooManySectors:
      message << "Too many sectors (got " << Decimal{fault.value} << " so far) in the combined track/sector lists.\n";
      break;
    case FaultKind::CatalogLoops:
      message << "The catalog chain loops back to directory sector $";
      writeSectorName(message, fault.sector);
      message << ", which was already read; the catalog ends here.\n";
      break;
    case FaultKind::NoFirstDataSector:
      message << trimmedName(entryName_) << " has no first data sector; ";
      if (fault.value == 0) {
        message << "the first pair of its track/sector list is empty.\n";
      } else {
        message << "its list starts at sector offset " << Decimal{fault.value} << ".\n";
      }
      break;
    case FaultKind::DosRelease:
      message << "DOS version " << Decimal{fault.value} << " isn't 3 or 4.\n";
      break;
    case FaultKind::TracksPerDisk:
    case FaultKind::SectorsPerTrack:
    case FaultKind::BytesPerSector: {
      std::string_view field = fault.kind == FaultKind::TracksPerDisk     ? "tracks per disk"
                               : fault.kind == FaultKind::SectorsPerTrack ? "sectors per track"
                                                                          : "bytes per sector";
      message << "The VTOC claims " << Decimal{fault.value} << ' ' << field << ", it needs to be "
              << Decimal{fault.needed} << ".\n";
      break;
    }
    case FaultKind::NotDos33:
      message << "This doesn't appear to be an Apple DOS 3.3 format disk.\n";
      break;
  }
  console_.write(message.view());
}

void TextRenderer::volumeNumberRead(std::uint8_t volumeNumber) {
  if (!verbose_) return;
  Message message;
  message << "Disk volume #" << Decimal{volumeNumber} << ".\n";
  console_.write(message.view());
}

void TextRenderer::catalogSectorReached(SectorRef sector) {
  if (!verbose_) return;
  Message message;
  message << "Now doing directory sector $";
  writeSectorName(message, sector);
  message << ":\n";
  console_.write(message.view());
}

void TextRenderer::listReached(SectorRef list) {
  if (!verbose_) return;
  Message message;
  message << "Processing track/sector list at $";
  writeSectorName(message, list);
  message << ":\n";
  console_.write(message.view());
}

void TextRenderer::listRead(int sectorOffset, int nonZeroPairs) {
  if (!verbose_) return;
  Message message;
  message << "This TSlist has a sector offset of " << Decimal{sectorOffset} << " and has " << Decimal{nonZeroPairs}
          << " non-zero sectors.\n";
  console_.write(message.view());
}

void TextRenderer::mapTrimmed(int positionsBefore, int positionsAfter) {
  if (!verbose_) return;
  Message message;
  message << "Track/sector list reduced from " << Decimal{positionsBefore} << " sector entries to "
          << Decimal{positionsAfter} << ".\n";
  console_.write(message.view());
}

void TextRenderer::mapBuilt(const TrackSectorMap& map) {
  if (!verbose_) return;
  Message line;
  line << "Sectors used by file:";
  for (int position = 0; position < map.count(); ++position) {
    if (line.size() + 8 > Message::kCapacity) {
      console_.write(line.view());
      line.clear();
    }
    line << " $";
    writeSectorName(line, map.at(position));
  }
  line << '\n';
  console_.write(line.view());
}

void TextRenderer::usageText(std::string_view text) { console_.write(text); }

void TextRenderer::inputRefused(std::string_view what, std::string_view text, std::string_view limit) {
  constexpr std::size_t kShown = 40;
  Message message;
  message << what << " \"" << text.substr(0, kShown) << (text.size() > kShown ? "..." : "") << "\" is longer than "
          << limit << " characters; nothing was done.\n";
  console_.write(message.view());
}

void TextRenderer::noImageName() { console_.write("Need a longer disk image file name.\n"); }

void TextRenderer::settingsChosen(const RunSettings& settings) {
  imageName_ = settings.imageName;
  verbose_ = settings.verbose;
  if (verbose_) printBanner(console_, settings);
}

void TextRenderer::libraryPairWouldReplaceImage(std::string_view member, std::string_view imageName) {
  Message message;
  message << "The Printshop library file \"" << member << "\" would replace the disk image \"" << imageName
          << "\"; nothing was done.\n";
  console_.write(message.view());
}

void TextRenderer::deletedEntrySkipped(const FileFacts& facts) {
  if (!verbose_) return;
  Message message;
  message << "Ignoring deleted file: \"" << facts.shownName.view() << "\"\n";
  console_.write(message.view());
}

void TextRenderer::entryStarted(const FileFacts& facts) {
  entryName_ = facts.shownName;
  if (!verbose_) return;
  Message message;
  message << "\nFixed file name is \"" << facts.hostName.view() << "\".\n";
  console_.write(message.view());
}

void TextRenderer::entryListed(const FileFacts& facts) {
  Message line;
  line << listingLineOf(facts).view() << '\n';
  console_.write(line.view());
}

void TextRenderer::output(OutputEvent event, std::string_view outputName) {
  Message message;
  switch (event) {
    case OutputEvent::NotWriting:
      if (!verbose_) return;
      message << "Not writing \"" << outputName << "\".\n";
      break;
    case OutputEvent::IsTheDiskImage:
      message << "Not writing \"" << outputName << "\": it is the disk image being read.\n";
      break;
    case OutputEvent::Opening:
      if (!verbose_) return;
      message << "Opening output file \"" << outputName << "\".\n";
      break;
    case OutputEvent::CannotOpen:
      message << "Unable to open file \"" << outputName << "\".\n";
      break;
    case OutputEvent::WriteFailed:
      message << "Error while writing data to \"" << outputName << "\".\n";
      break;
  }
  console_.write(message.view());
}

void TextRenderer::hostReason(std::string_view reason) {
  if (!verbose_ || reason.empty()) return;
  Message message;
  message << "The system says: " << reason << ".\n";
  console_.write(message.view());
}

void TextRenderer::outputRenamed(std::string_view wanted, std::string_view given) {
  Message message;
  message << "\"" << wanted << "\" was already written in this run; writing \"" << given << "\" instead.\n";
  console_.write(message.view());
}

void TextRenderer::entryFailed(const FileFacts& facts) {
  Message line;
  line << listingLineOf(facts).view() << '\n';
  console_.write(line.view());
}

void TextRenderer::failureSummary(int failedFiles, int files) {
  Message message;
  message << Decimal{failedFiles} << " of " << Decimal{files} << (files == 1 ? " file" : " files")
          << " failed.\n";
  console_.write(message.view());
}

void TextRenderer::deletedEntryFound(const FileFacts& facts, const DeletedFileRecovery& recovery) {
  (void)facts;
  (void)recovery;
}

void TextRenderer::healthReported(const HealthReport& report) { (void)report; }

void TextRenderer::runSucceeded() {
  if (verbose_) console_.write("Done!\n");
}

}  // namespace brackwater
