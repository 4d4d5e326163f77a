#include "report/json_renderer.h"

#include <bit>
#include <cstring>

#include "report/deleted_text.h"
#include "report/finding_text.h"
#include "report/listing_line.h"
#include "report/message_text.h"

namespace brackwater {
namespace {

constexpr int kSchemaVersion = 1;

std::string_view outcomeName(FactsOutcome outcome) {
  switch (outcome) {
    case FactsOutcome::Ready:
      return "ready";
    case FactsOutcome::Empty:
      return "empty";
    case FactsOutcome::Failed:
      return "failed";
  }
  return "failed";
}

std::string_view findingName(FindingKind kind) {
  switch (kind) {
    case FindingKind::UsedButMarkedFree:
      return "used_but_marked_free";
    case FindingKind::LostSectors:
      return "lost_sectors";
    case FindingKind::CrossLinked:
      return "cross_linked";
    case FindingKind::ListChainBroken:
      return "list_chain_broken";
    case FindingKind::CatalogChainBroken:
      return "catalog_chain_broken";
    case FindingKind::ListOffsetWrong:
      return "list_offset_wrong";
    case FindingKind::EntryAfterNeverUsed:
      return "entry_after_never_used";
    case FindingKind::UnreadableSectors:
      return "unreadable_sectors";
  }
  return "unknown";
}

std::string_view faultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::TrackOffTheDisk:
      return "track_off_the_disk";
    case FaultKind::SectorOffTheDisk:
      return "sector_off_the_disk";
    case FaultKind::SectorUnreadable:
      return "sector_unreadable";
    case FaultKind::ListMissing:
      return "list_missing";
    case FaultKind::ListLoops:
      return "list_loops";
    case FaultKind::TooManySectors:
      return "too_many_sectors";
    case FaultKind::CatalogLoops:
      return "catalog_loops";
    case FaultKind::NoFirstDataSector:
      return "no_first_data_sector";
    case FaultKind::DosRelease:
      return "dos_release";
    case FaultKind::TracksPerDisk:
      return "tracks_per_disk";
    case FaultKind::SectorsPerTrack:
      return "sectors_per_track";
    case FaultKind::BytesPerSector:
      return "bytes_per_sector";
    case FaultKind::NotDos33:
      return "not_dos_33";
  }
  return "unknown";
}

// The name as the entry stores it, bit 7 cleared and control characters
// kept, without the blanks that pad it to its field: 30 bytes, or 29 for a
// deleted entry, whose last name byte holds its list's track. Eight bytes
// at a time, since most of a name is padding.
std::string_view storedName(const FileEntry& facts, bool deleted, char (&into)[kFileNameLength]) {
  constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t kBlanks = 0x2020202020202020u;
  const std::uint8_t* raw = facts.storedName.data();
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{16}, kFileNameLength - 8}) {
    std::uint64_t word;
    std::memcpy(&word, raw + at, sizeof word);
    word &= kLowSevenBits;
    std::memcpy(into + at, &word, sizeof word);
  }
  std::size_t length = deleted ? kFileNameLength - 1 : kFileNameLength;
  for (std::uint64_t word = 0; length >= 8; length -= 8) {
    std::memcpy(&word, into + length - 8, sizeof word);
    if (word != kBlanks) break;
  }
  while (length > 0 && into[length - 1] == ' ') --length;
  return {into, length};
}

}  // namespace

// ---- The document's frame.

void JsonRenderer::startDocument() {
  if (started_) return;
  started_ = true;
  document_.raw("{\"schema_version\":");
  document_.number(kSchemaVersion);
  document_.raw(",\"program\":{\"name\":\"brackwater\",\"version\":");
  document_.string(BRACKWATER_VERSION);
  document_.raw('}');
}

void JsonRenderer::writeImage() {
  if (imageWritten_ || !image_.named) return;
  imageWritten_ = true;
  startDocument();
  const ImageFacts& image = image_;
  document_.raw(",\"image\":{\"name\":");
  document_.string(image.name.view());
  document_.raw(",\"loaded\":");
  document_.boolean(image.loaded);
  std::int64_t size = image.size;
  // Only a file of exactly 143,360 bytes is read as a plain sector dump.
  if (size < 0 && image.loaded && !image.containerKnown) size = static_cast<std::int64_t>(kDiskImageSize);
  if (size >= 0) {
    document_.raw(",\"size\":");
    document_.number(size);
  }
  if (image.loaded) {
    document_.raw(",\"container\":");
    document_.string(image.containerKnown ? image.container.view() : std::string_view("DOS-order dump"));
    document_.raw(",\"sector_order\":");
    document_.string(image.containerKnown ? image.order.view() : std::string_view("DOS order"));
    if (image.orderFromCatalog) document_.raw(",\"order_from_catalog\":true");
    if (image.unreadableSectors >= 0) {  // counted only when every track was decoded anyway
      document_.raw(",\"unreadable_sectors\":");
      document_.number(image.unreadableSectors);
    }
  }
  if (image.volumeKnown) {
    document_.raw(",\"tracks\":");
    document_.number(image.geometry.tracks);
    document_.raw(",\"sectors_per_track\":");
    document_.number(image.geometry.sectorsPerTrack);
    document_.raw(",\"volume_number\":");
    document_.number(image.volumeNumber);
    document_.raw(",\"dos_release\":");
    document_.number(image.dosRelease);
    document_.raw(",\"catalog_sector\":");
    document_.sectorPair(image.firstCatalogSector.track, image.firstCatalogSector.sector);
    document_.raw(",\"free_sectors\":");
    document_.number(image.freeSectors);
  }
  document_.raw('}');
}

void JsonRenderer::openEntries() {
  if (entries_ != Entries::NotYet) return;
  startDocument();
  writeImage();
  document_.raw(",\"entries\":[");
  entries_ = Entries::Open;
}

void JsonRenderer::closeEntries() {
  closeEntry();
  if (entries_ == Entries::Open) document_.raw(']');
  if (entries_ != Entries::NotYet) entries_ = Entries::Closed;
}

void JsonRenderer::runMessage(std::string_view text) {
  std::size_t room = kRunMessagesCapacity - runMessagesSize_;
  if (room < kJsonCharactersPerByte * text.size() + 3) {
    ++runMessagesDropped_;
    return;
  }
  char* at = runMessages_ + runMessagesSize_;
  if (runMessagesSize_ > 0) *at++ = ',';
  *at++ = '"';
  at = escapeJsonString(text, at);
  *at++ = '"';
  runMessagesSize_ = static_cast<std::size_t>(at - runMessages_);
}

// ---- Entries. An entry's object is opened when it starts and closed when
// its listing line would be printed; one that never gets that far is closed
// by whatever comes next.

void JsonRenderer::startEntry(const FileEntry& facts, bool deleted) {
  openEntries();
  closeEntry();
  if (entries_ != Entries::Open) return;
  entry_.open = true;
  entry_.deleted = deleted;
  entry_.messagesOpen = false;
  entry_.failed = false;
  entry_.listed = false;
  entry_.exported = false;
  entry_.text = facts.kind.text;
  entry_.catalogName = facts.shownName;
  entry_.blankHostName = facts.hostName.empty();
  entry_.output = OutputState::None;
  entry_.outputName.clear();
  entry_.wantedName.clear();
  entry_.hostReason.clear();
  entry_.bytes = 0;
  document_.raw(firstEntry_ ? std::string_view("{") : std::string_view(",{"));
  firstEntry_ = false;
  if (deleted) document_.raw("\"deleted\":true,");
  writeEntryHead(facts);
}

void JsonRenderer::writeEntryHead(const FileEntry& facts) {
  char name[kFileNameLength];
  document_.raw("\"name\":");
  document_.string(storedName(facts, entry_.deleted, name));
  document_.raw(",\"raw_name\":");
  document_.hexString<kFileNameLength>(facts.storedName.data());
  document_.raw(",\"type_letters\":\"");
  document_.raw(facts.typeLetters.view());
  document_.raw("\",\"type_byte\":");
  document_.number(int{facts.nativeType});
  document_.raw(facts.locked ? std::string_view(",\"locked\":true,\"sector_count\":")
                             : std::string_view(",\"locked\":false,\"sector_count\":"));
  document_.number(int{facts.sectorCount});
}

// What the listing line says after the name, and the lengths behind it.
void JsonRenderer::writeLengths(const FileEntry& facts, bool dataLengthKnown) {
  if (facts.hasHeader) {
    if (facts.kind.binary) {
      document_.raw(",\"address\":");
      document_.number(int{facts.header.first});
      document_.raw(",\"length\":");
      document_.number(int{facts.header.second});
    } else if (facts.kind.basic) {
      document_.raw(",\"length\":");
      document_.number(int{facts.header.first});
    }
  }
  if (dataLengthKnown) {
    document_.raw(",\"data_length\":");
    document_.number(std::int64_t{facts.dataLength});
  }
  if (facts.opened) {
    document_.raw(",\"list_sectors\":");
    document_.number(facts.indexSectors);
  }
}

void JsonRenderer::entryMessage(std::string_view text) {
  document_.raw(entry_.messagesOpen ? std::string_view(",") : std::string_view(",\"messages\":["));
  entry_.messagesOpen = true;
  document_.string(text);
}

void JsonRenderer::closeEntryMessages() {
  if (entry_.messagesOpen) document_.raw(']');
  entry_.messagesOpen = false;
}

void JsonRenderer::writeEntryOutput() {
  const OpenEntry& entry = entry_;
  std::string_view reason;
  switch (entry.output) {
    case OutputState::None:
    case OutputState::NotWriting:
      // Nothing was written by the run's own choice: say which.
      if (!dumpFiles_ || !entry.exported) return;
      if (textFilesOnly_ && !entry.text) {
        reason = "text_files_only";
      } else if (entry.blankHostName) {
        reason = "blank_name";
      } else {
        reason = "nothing_to_write";
      }
      break;
    case OutputState::Opening:
      reason = "not_finished";
      break;
    case OutputState::Written:
      break;
    case OutputState::IsTheDiskImage:
      reason = "is_the_disk_image";
      break;
    case OutputState::CannotOpen:
      reason = "cannot_open";
      break;
    case OutputState::WriteFailed:
      reason = "write_failed";
      break;
  }
  document_.raw(",\"output\":{");
  bool named = !entry.outputName.empty();
  if (named) {
    document_.raw("\"name\":");
    document_.string(entry.outputName.view());
    document_.raw(',');
  }
  document_.raw("\"written\":");
  document_.boolean(entry.output == OutputState::Written);
  if (entry.output == OutputState::Written) {
    document_.raw(",\"bytes\":");
    document_.number(entry.bytes);
  } else {
    document_.raw(",\"reason\":");
    document_.string(reason);
  }
  if (!entry.wantedName.empty()) {
    document_.raw(",\"wanted_name\":");
    document_.string(entry.wantedName.view());
  }
  if (!entry.hostReason.empty()) {
    document_.raw(",\"host_reason\":");
    document_.string(entry.hostReason.view());
  }
  document_.raw('}');
}

void JsonRenderer::closeEntry() {
  if (!entry_.open) return;
  closeEntryMessages();
  writeEntryOutput();
  if (!entry_.deleted) {
    document_.raw(entry_.listed ? std::string_view(",\"listed\":true")
                                : std::string_view(",\"listed\":false"));
  }
  document_.raw(entry_.failed ? std::string_view(",\"ok\":false}") : std::string_view(",\"ok\":true}"));
  entry_.open = false;
}

void JsonRenderer::entryStarted(const FileEntry& facts) {
  steps_.entryStarted(facts);
  startEntry(facts, false);
}

void JsonRenderer::entryListed(const FileEntry& facts) {
  if (!entry_.open || entry_.deleted) startEntry(facts, false);
  if (!entry_.open) return;
  closeEntryMessages();
  writeLengths(facts, true);
  entry_.listed = true;
  entry_.exported = true;
  closeEntry();
}

void JsonRenderer::entryFailed(const FileEntry& facts) {
  if (!entry_.open || entry_.deleted) startEntry(facts, false);
  if (!entry_.open) return;
  closeEntryMessages();
  writeLengths(facts, false);
  entry_.listed = true;
  entry_.failed = true;
  closeEntry();
}

void JsonRenderer::deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) {
  startEntry(facts, true);
  if (!entry_.open) return;
  document_.raw(",\"recovery\":{\"first_list\":");
  document_.sectorPair(recovery.firstList.track, recovery.firstList.sector);
  document_.raw(",\"lists_readable\":");
  document_.boolean(recovery.listsReadable);
  document_.raw(",\"outcome\":");
  document_.string(outcomeName(recovery.outcome));
  document_.raw(",\"data_sectors\":");
  document_.number(recovery.dataSectors);
  document_.raw(",\"list_sectors\":");
  document_.number(recovery.listSectors);
  document_.raw(",\"doubtful_sectors\":[");
  bool first = true;
  for (SectorRef sector : recovery.doubtfulSectors) {
    if (!first) document_.raw(',');
    first = false;
    document_.sectorPair(sector.track, sector.sector);
  }
  document_.raw("]}");
  if (recovery.outcome == FactsOutcome::Ready) writeLengths(facts, true);
  document_.raw(",\"listing_line\":");
  document_.string(deletedLine(facts, recovery).view());
  if (steps_.wantsSteps()) {
    wordDoubtfulSectors(facts, recovery, [this](std::string_view line) {
      Message step;
      step << line << '\n';
      stepsConsole_.write(step.view());
    });
  }
  entry_.exported = recovery.outcome != FactsOutcome::Failed;
  // Only an output can follow; without DUMPFILES the entry is whole now.
  if (!dumpFiles_) closeEntry();
}

void JsonRenderer::deletedEntrySkipped(const FileEntry& facts) { steps_.deletedEntrySkipped(facts); }

// ---- Output files: the entry open now is the one they belong to.

void JsonRenderer::output(OutputEvent event, std::string_view outputName) {
  if (event == OutputEvent::NotWriting || event == OutputEvent::Opening) steps_.output(event, outputName);
  bool failure = event == OutputEvent::IsTheDiskImage || event == OutputEvent::CannotOpen ||
                 event == OutputEvent::WriteFailed;
  Message message;
  if (failure) wordOutputEvent(message, event, outputName);
  if (!entry_.open) {
    if (failure) runMessage(message.view());
    return;
  }
  switch (event) {
    case OutputEvent::NotWriting:
      entry_.output = OutputState::NotWriting;
      break;
    case OutputEvent::Opening:
      entry_.output = OutputState::Opening;
      break;
    case OutputEvent::IsTheDiskImage:
      entry_.output = OutputState::IsTheDiskImage;
      break;
    case OutputEvent::CannotOpen:
      entry_.output = OutputState::CannotOpen;
      break;
    case OutputEvent::WriteFailed:
      entry_.output = OutputState::WriteFailed;
      break;
  }
  entry_.exported = true;
  entry_.outputName.clear();
  entry_.outputName << outputName;
  if (failure) {
    entry_.failed = true;
    entryMessage(message.view());
  }
}

void JsonRenderer::hostReason(std::string_view reason) {
  steps_.hostReason(reason);
  if (!entry_.open) return;
  entry_.hostReason.clear();
  entry_.hostReason << reason;
}

void JsonRenderer::listingStopped(std::string_view outputName, std::string_view why, std::size_t offset,
                                  int lines, int lastLineNumber) {
  Message message;
  wordListingStopped(message, outputName, why, offset, lines, lastLineNumber);
  if (entry_.open) {
    entryMessage(message.view());
  } else {
    runMessage(message.view());
  }
}

void JsonRenderer::outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) {
  Message message;
  wordOutputRenamed(message, wanted, given, reason);
  if (!entry_.open) {
    runMessage(message.view());
    return;
  }
  entry_.wantedName.clear();
  entry_.wantedName << wanted;
  entry_.outputName.clear();
  entry_.outputName << given;
  entryMessage(message.view());
}

void JsonRenderer::outputWritten(std::string_view outputName, std::uint64_t bytes) {
  if (!entry_.open) return;
  entry_.output = OutputState::Written;
  entry_.exported = true;
  entry_.outputName.clear();
  entry_.outputName << outputName;
  entry_.bytes = bytes;
}

// ---- The command line and loading.

void JsonRenderer::usageText(std::string_view text) {
  startDocument();
  if (entries_ == Entries::Open) closeEntries();
  document_.raw(",\"usage\":");
  document_.string(text);
}

void JsonRenderer::inputRefused(std::string_view what, std::string_view text, std::string_view limit) {
  Message message;
  wordInputRefused(message, what, text, limit);
  runMessage(message.view());
}

void JsonRenderer::noImageName() { runMessage(kNoImageNameMessage); }

void JsonRenderer::settingsChosen(const RunSettings& settings) {
  steps_.settingsChosen(settings);
  image_.named = true;
  image_.name.clear();
  image_.name << settings.imageName;
  dumpFiles_ = settings.dumpFiles;
  textFilesOnly_ = settings.textFilesOnly;
}

void JsonRenderer::libraryPairWouldReplaceImage(std::string_view member, std::string_view imageName) {
  Message message;
  wordLibraryPairWouldReplaceImage(message, member, imageName);
  runMessage(message.view());
}

void JsonRenderer::loadStep(LoadStep step) { steps_.loadStep(step); }

void JsonRenderer::loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) {
  loading_ = false;
  image_.loadFailed = true;
  if (failure == LoadFailure::WrongSize) image_.size = size;
  Message message;
  wordLoadFailure(message, failure, image_.name.view(), size, detail);
  runMessage(message.view());
}

void JsonRenderer::containerNote(std::string_view note) {
  Message message;
  message << note;
  runMessage(message.view());
}

void JsonRenderer::containerLoaded(std::string_view container, std::string_view order,
                                   int unreadableSectors) {
  steps_.containerLoaded(container, order, unreadableSectors);
  loading_ = false;
  image_.loaded = true;
  image_.containerKnown = true;
  image_.container.clear();
  image_.container << container;
  image_.order.clear();
  image_.order << order;
  image_.unreadableSectors = unreadableSectors;
}

void JsonRenderer::sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                                     int namedEntries) {
  steps_.sectorOrderChosen(namedOrder, chosenOrder, chosenEntries, namedEntries);
  image_.orderFromCatalog = true;
}

// ---- The volume.

void JsonRenderer::fault(const Fault& fault) {
  // Faults come only from a volume that was loaded.
  loading_ = false;
  if (!image_.loadFailed) image_.loaded = true;
  Message message;
  wordFault(message, fault, entry_.catalogName.view());
  if (!entry_.open) {
    runMessage(message.view());
    return;
  }
  if (fault.severity == Severity::Failure) entry_.failed = true;
  entryMessage(message.view());
}

void JsonRenderer::volumeRead(const VolumeSummary& summary) {
  loading_ = false;
  image_.loaded = true;
  image_.volumeKnown = true;
  image_.volumeNumber = static_cast<std::uint8_t>(summary.volumeNumber);
  image_.dosRelease = static_cast<std::uint8_t>(summary.release);
  image_.firstCatalogSector = summary.firstDirectorySector;
  image_.freeSectors = summary.freeSectors;
  image_.geometry = summary.geometry;
  // The walk of the catalog follows.
  openEntries();
}

void JsonRenderer::step(const VolumeStep& step) {
  if (step.kind == VolumeStep::Kind::VolumeNumber) {
    loading_ = false;
    image_.loaded = true;
  }
  steps_.step(step);
}

// ---- After the walk.

void JsonRenderer::failureSummary(int failedFiles, int files) {
  closeEntries();
  startDocument();
  document_.raw(",\"summary\":{\"failed_files\":");
  document_.number(failedFiles);
  document_.raw(",\"files\":");
  document_.number(files);
  document_.raw('}');
  Message message;
  wordFailureSummary(message, failedFiles, files);
  runMessage(message.view());
}

void JsonRenderer::healthReported(const HealthReport& report) {
  closeEntries();
  startDocument();
  writeCheck(report);
}

void JsonRenderer::writeCheck(const HealthReport& report) {
  document_.raw(",\"check\":{\"free_sectors\":");
  document_.number(report.freeSectors);
  document_.raw(",\"dos_on_disk\":");
  document_.boolean(report.dosOnDisk);
  document_.raw(",\"problems\":");
  document_.boolean(report.problems());
  document_.raw(",\"findings\":[");
  bool firstFinding = true;
  for (const HealthFinding& finding : report.findings) {
    document_.raw(firstFinding ? std::string_view("{\"kind\":") : std::string_view(",{\"kind\":"));
    firstFinding = false;
    document_.string(findingName(finding.kind));
    if (!finding.file.empty()) {
      document_.raw(",\"file\":");
      document_.string(withoutTrailingBlanks(finding.file.view()));
    }
    if (!finding.otherFile.empty()) {
      document_.raw(",\"other_file\":");
      document_.string(withoutTrailingBlanks(finding.otherFile.view()));
    }
    if (!finding.sectors.empty()) {
      document_.raw(",\"sectors\":[");
      bool firstSector = true;
      for (SectorRef sector : finding.sectors) {
        if (!firstSector) document_.raw(',');
        firstSector = false;
        document_.sectorPair(sector.track, sector.sector);
      }
      document_.raw(']');
    }
    switch (finding.kind) {
      case FindingKind::ListChainBroken:
      case FindingKind::CatalogChainBroken: {
        // Where the link that broke stands: a list or a catalog sector, or
        // none when it is the entry's own link or the VTOC's.
        if (!finding.list.isNone()) {
          document_.raw(finding.kind == FindingKind::ListChainBroken
                            ? std::string_view(",\"list\":")
                            : std::string_view(",\"catalog_sector\":"));
          document_.sectorPair(finding.list.track, finding.list.sector);
        }
        document_.raw(",\"link\":");
        document_.sectorPair(finding.fault.sector.track, finding.fault.sector.sector);
        document_.raw(",\"fault\":");
        document_.string(faultName(finding.fault.kind));
        break;
      }
      case FindingKind::ListOffsetWrong:
        document_.raw(",\"list\":");
        document_.sectorPair(finding.list.track, finding.list.sector);
        document_.raw(",\"offset_found\":");
        document_.number(std::int64_t{finding.offsetFound});
        document_.raw(",\"offset_expected\":");
        document_.number(std::int64_t{finding.offsetExpected});
        break;
      case FindingKind::EntryAfterNeverUsed:
        document_.raw(",\"catalog_sector\":");
        document_.sectorPair(finding.list.track, finding.list.sector);
        document_.raw(",\"entry_index\":");
        document_.number(finding.entryIndex);
        break;
      case FindingKind::CrossLinked:
        if (finding.claimants > 2) {
          document_.raw(",\"more_files\":[");
          bool firstName = true;
          for (const FileName& name : finding.moreFiles) {
            if (!firstName) document_.raw(',');
            firstName = false;
            document_.string(withoutTrailingBlanks(name.view()));
          }
          document_.raw("],\"claimants\":");
          document_.number(finding.claimants);
        }
        break;
      case FindingKind::UsedButMarkedFree:
      case FindingKind::LostSectors:
      case FindingKind::UnreadableSectors:
        break;
    }
    document_.raw('}');
  }
  // The report as the text mode words it, line by line.
  document_.raw("],\"text\":[");
  bool firstLine = true;
  wordHealthReport(report, [this, &firstLine](std::string_view line) {
    if (!firstLine) document_.raw(',');
    firstLine = false;
    document_.string(line);
  });
  document_.raw("]}");
}

void JsonRenderer::runSucceeded() { steps_.runSucceeded(); }

void JsonRenderer::runEnded(int exitStatus) {
  if (ended_) return;
  ended_ = true;
  closeEntries();
  startDocument();
  writeImage();
  document_.raw(",\"messages\":[");
  document_.raw(std::string_view(runMessages_, runMessagesSize_));
  document_.raw(']');
  if (runMessagesDropped_ > 0) {
    document_.raw(",\"messages_dropped\":");
    document_.number(runMessagesDropped_);
  }
  document_.raw(",\"result\":{\"exit_status\":");
  document_.number(exitStatus);
  document_.raw(",\"ok\":");
  document_.boolean(exitStatus == 0);
  document_.raw("}}\n");
  document_.flush();
}

}  // namespace brackwater
