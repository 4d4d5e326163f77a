/*
 * Builds one JSON document from the run's events: the settings, the loading of the image, the
 * volume's summary, each catalog entry with its output files and faults, the health check, and the
 * end of the run. startDocument opens the top object and writeImage adds the image's object, both
 * only once. openEntries then opens an "entries" array in which startEntry and closeEntry open and
 * close one object per entry, with its messages and outputs gathered in entry_ until it closes.
 * Messages that come outside any entry are escaped into the fixed buffer runMessages_ and written
 * only by runEnded, which closes whatever is still open and ends the document. Many events are
 * also passed on to steps_.
 */
#include "report/json_renderer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "report/deleted_text.h"
#include "report/finding_text.h"
#include "report/dos_listing_line.h"
#include "report/message_text.h"

namespace brackwater {
namespace {

// Written as "schema_version", the first key of the top object.
constexpr int kSchemaVersion = 1;

// The names written here and below are the strings readers of the document match on; a value
// outside the enumeration falls past the switch to "failed".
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

// A kind not named in the switch is written as "unknown".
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
    case FindingKind::BlocksUsedButMarkedFree: return "blocks_used_but_marked_free";
    case FindingKind::BlocksLost: return "blocks_lost";
    case FindingKind::BlocksClaimedTwice: return "blocks_claimed_twice";
    case FindingKind::BitmapUnreadable: return "bitmap_unreadable";
    case FindingKind::BlockUnreadable: return "block_unreadable";
    case FindingKind::DirectoryLinkOffVolume: return "directory_link_off_volume";
    case FindingKind::DirectoryLoops: return "directory_loops";
    case FindingKind::PreviousLinkWrong: return "previous_link_wrong";
    case FindingKind::NotADirectory: return "not_a_directory";
    case FindingKind::DirectoryLayoutWrong: return "directory_layout_wrong";
    case FindingKind::DirectoryTooDeep: return "directory_too_deep";
    case FindingKind::FileCountWrong: return "file_count_wrong";
    case FindingKind::ParentPointerWrong: return "parent_pointer_wrong";
    case FindingKind::ParentEntryNumberWrong: return "parent_entry_number_wrong";
    case FindingKind::ParentEntryLengthWrong: return "parent_entry_length_wrong";
    case FindingKind::HeaderPointerWrong: return "header_pointer_wrong";
    case FindingKind::KeyBlockZero: return "key_block_zero";
    case FindingKind::KeyBlockOffVolume: return "key_block_off_volume";
    case FindingKind::PointerOffVolume: return "pointer_off_volume";
    case FindingKind::UnknownStorageType: return "unknown_storage_type";
    case FindingKind::ForkStorageTypeWrong: return "fork_storage_type_wrong";
    case FindingKind::MasterIndexTooLong: return "master_index_too_long";
    case FindingKind::BlocksUsedWrong: return "blocks_used_wrong";
    case FindingKind::FileRunWrong: return "file_run_wrong";
    case FindingKind::FilePastVolume: return "file_past_volume";
    case FindingKind::LastBlockBytesWrong: return "last_block_bytes_wrong";
    case FindingKind::EntryNameWrong: return "entry_name_wrong";
    case FindingKind::ExtentBlockOffVolume: return "extent_block_off_volume";
    case FindingKind::ExtentRecordsWrong: return "extent_records_wrong";
    case FindingKind::ExtentRepeated: return "extent_repeated";
    case FindingKind::ExtentMissing: return "extent_missing";
    case FindingKind::ExtentPastDisk: return "extent_past_disk";
  }
  return "unknown";
}

// Unrecovered::No breaks out of the switch and is written as "none"; LargeFile's key in the
// document differs from the enumerator's name.
std::string_view unrecoveredName(DeletedFileRecovery::Unrecovered why) {
  switch (why) {
    case DeletedFileRecovery::Unrecovered::No: break;
    case DeletedFileRecovery::Unrecovered::Directory: return "directory";
    case DeletedFileRecovery::Unrecovered::LargeFile: return "not_seedling_or_sapling";
    case DeletedFileRecovery::Unrecovered::BlocksTaken: return "blocks_taken";
  }
  return "none";
}

// Entry breaks out to "entry", but writeBlockFinding writes an entry owner's path and calls this
// only for the other kinds.
std::string_view blockOwnerPart(BlockOwner::Kind kind) {
  switch (kind) {
    case BlockOwner::Kind::Entry: break;
    case BlockOwner::Kind::VolumeDirectory: return "volume_directory";
    case BlockOwner::Kind::Bitmap: return "bitmap";
    case BlockOwner::Kind::Boot: return "boot_blocks";
    case BlockOwner::Kind::Volume: return "volume";
  }
  return "entry";
}

// Which findings of a volume of blocks compare two values, and which give one.
bool comparesValues(FindingKind kind) {
  // The kinds listed here get both "found" and "expected" in writeBlockFinding.
  switch (kind) {
    case FindingKind::PreviousLinkWrong:
    case FindingKind::DirectoryLayoutWrong:
    case FindingKind::FileCountWrong:
    case FindingKind::ParentPointerWrong:
    case FindingKind::ParentEntryNumberWrong:
    case FindingKind::HeaderPointerWrong:
    case FindingKind::BlocksUsedWrong:
    case FindingKind::FilePastVolume:
    case FindingKind::EntryNameWrong:
    case FindingKind::ExtentBlockOffVolume:
    case FindingKind::ExtentRecordsWrong:
    case FindingKind::ExtentRepeated:
      return true;
    default:
      return false;
  }
}
// These kinds get only "found"; the default case hands every other kind to comparesValues, so
// "expected" is never written without "found".
bool givesValue(FindingKind kind) {
  switch (kind) {
    case FindingKind::DirectoryLinkOffVolume:
    case FindingKind::NotADirectory:
    case FindingKind::ParentEntryLengthWrong:
    case FindingKind::KeyBlockOffVolume:
    case FindingKind::PointerOffVolume:
    case FindingKind::UnknownStorageType:
    case FindingKind::ForkStorageTypeWrong:
    case FindingKind::FileRunWrong:
    case FindingKind::LastBlockBytesWrong:
    case FindingKind::ExtentMissing:
      return true;
    default:
      return comparesValues(kind);
  }
}

// Names the fault behind a broken list or catalog chain; a kind outside the switch gives
// "unknown".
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
    case FaultKind::DirectoryLinkOffVolume:
      return "directory_link_off_volume";
    case FaultKind::DirectoryLoops:
      return "directory_loops";
    case FaultKind::NotADirectory:
      return "not_a_directory";
    case FaultKind::DirectoryLayoutWrong:
      return "directory_layout_wrong";
    case FaultKind::DirectoryTooDeep:
      return "directory_too_deep";
    case FaultKind::KeyBlockZero:
      return "key_block_zero";
    case FaultKind::BlockOffTheVolume:
      return "block_off_the_volume";
    case FaultKind::BlockUnreadable:
      return "block_unreadable";
    case FaultKind::UnknownStorageType:
      return "unknown_storage_type";
    case FaultKind::ForksUnreadable:
      return "forks_unreadable";
    case FaultKind::VolumeCutShort:
      return "volume_cut_short";
    case FaultKind::FileRunWrong:
      return "file_run_wrong";
    case FaultKind::FilePastVolume:
      return "file_past_volume";
    case FaultKind::ArchiveRecordDamaged:
      return "archive_record_damaged";
    case FaultKind::ArchiveDamaged:
      return "archive_damaged";
  }
  return "unknown";
}

// The name as the entry stores it, bit 7 cleared and control characters
// kept, without the blanks that pad it to its field: the bytes the file
// system counts as the name. Eight bytes at a time, since most of a name is
// padding.
std::string_view storedName(const FileEntry& facts, char (&into)[kFileNameLength]) {
  // ANDing with this mask clears bit 7 of all eight bytes at once, e.g. a byte 0xC1 becomes 0x41.
  constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
  // Eight ASCII spaces in one word, to test eight bytes of padding with one compare.
  constexpr std::uint64_t kBlanks = 0x2020202020202020u;
  const std::uint8_t* raw = facts.storedName.data();
  // The last word ends at the field's last byte, so it may overlap the third; overlapping bytes
  // are masked twice to the same value. Every byte of the field is covered only while
  // kFileNameLength is between 24 and 32.
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{16}, kFileNameLength - 8}) {
    std::uint64_t word;
    std::memcpy(&word, raw + at, sizeof word);
    word &= kLowSevenBits;
    std::memcpy(into + at, &word, sizeof word);
  }
  // The stored length is clamped so no byte past the field is counted.
  std::size_t length = std::min<std::size_t>(facts.storedNameLength, kFileNameLength);
  // Walks back from the end a word at a time, dropping each word of all blanks and stopping at the
  // first with any other byte. For a length of 30 and "HELLO" followed by blanks, the words at 22
  // and 14 and 6 are dropped, leaving 6, and the byte loop below trims one more blank to 5.
  for (std::uint64_t word = 0; length >= 8; length -= 8) {
    std::memcpy(&word, into + length - 8, sizeof word);
    if (word != kBlanks) break;
  }
  while (length > 0 && into[length - 1] == ' ') --length;
  // The view points into the caller's buffer, which must outlive every use of the result.
  return {into, length};
}

// A date and time as YYYY-MM-DDTHH:MM.
BoundedText<24> isoMinute(const DateStamp& stamp) {
  // snprintf never writes past the 24 bytes; a field wider than its width widens the text, and
  // anything past 23 characters is cut.
  char text[24];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u", unsigned{stamp.year}, unsigned{stamp.month},
                unsigned{stamp.day}, unsigned{stamp.hour}, unsigned{stamp.minute});
  return BoundedText<24>(text);
}

// The resource fork's output is named as the data fork's with "#rsrc"
// after the file's own name, or under KEEPTYPES with a type tag that ends
// in 'r' ("#ttaaaar"); a name from the volume holds no '#' of its own.
bool namesResourceFork(std::string_view outputName, std::string_view planned, bool keepTypes) {
  // The plain form: the planned data name followed at once by "#rsrc".
  if (outputName.starts_with(planned) && outputName.substr(planned.size()).starts_with("#rsrc")) return true;
  if (!keepTypes) return false;
  constexpr std::size_t kTagLength = 8;
  // The tag is the last eight characters: '#', six lowercase hex digits and the closing 'r';
  // "FOO#c10000r" matches, while upper-case digits do not.
  if (outputName.size() < kTagLength || !outputName.ends_with('r')) return false;
  std::string_view tag = outputName.substr(outputName.size() - kTagLength, kTagLength - 1);
  return tag[0] == '#' && std::all_of(tag.begin() + 1, tag.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

// ---- The document's frame.

void JsonRenderer::startDocument() {
  // Every writer of a top-level key calls this first, so the frame is opened by whichever event
  // comes first and never twice.
  if (started_) return;
  started_ = true;
  // This top object is closed only by the last end in runEnded.
  document_.beginObject();
  document_.number("schema_version", kSchemaVersion);
  document_.beginObject("program");
  document_.string("name", "brackwater");
  document_.string("version", BRACKWATER_VERSION);
  // Closes "program" only; the top object stays open.
  document_.end();
}

void JsonRenderer::writeImage() {
  // Nothing is written until settingsChosen has named the image, and only once, so facts that
  // arrive after this object is written are not in it.
  if (imageWritten_ || !image_.named) return;
  imageWritten_ = true;
  startDocument();
  const ImageFacts& image = image_;
  document_.beginObject("image");
  document_.string("name", image.name.view());
  document_.boolean("loaded", image.loaded);
  // A negative size means unknown, and no "size" key is written unless the case below supplies
  // one.
  std::int64_t size = image.size;
  // Only a file of exactly 143,360 bytes is read as a plain sector dump.
  if (size < 0 && image.loaded && !image.containerKnown && image.layers == 0) size = static_cast<std::int64_t>(kDiskImageSize);
  if (size >= 0) document_.number("size", size);
  if (image.loaded && image.layers > 0) {
    // Archives (and gzip around them) from the outside in, then what the
    // innermost held when it was a container of its own.
    const bool inner = image.containerKnown && image.container.view() != image.layerNames[image.layers - 1].view();
    const std::size_t count = image.layers + (inner ? 1 : 0);
    // A single name is written as a plain string, more than one as an array.
    if (count == 1) {
      document_.string("container", image.layerNames[0].view());
    } else {
      document_.beginArray("container");
      for (std::size_t i = 0; i < image.layers; ++i) document_.string(image.layerNames[i].view());
      if (inner) document_.string(image.container.view());
      document_.end();
    }
    if (image.containerKnown) document_.string("sector_order", image.order.view());
    if (image.orderFromCatalog) document_.boolean("order_from_catalog", true);
  } else if (image.loaded) {
    // With no container reported, the defaults of a plain dump are written.
    document_.string("container",
                     image.containerKnown ? image.container.view() : std::string_view("DOS-order dump"));
    document_.string("sector_order",
                     image.containerKnown ? image.order.view() : std::string_view("DOS order"));
    if (image.orderFromCatalog) document_.boolean("order_from_catalog", true);
    // Counted only when every track was decoded anyway.
    if (image.unreadableSectors >= 0) document_.number("unreadable_sectors", image.unreadableSectors);
  }
  if (image.volumeKnown) {
    document_.string("file_system", image.fileSystem.view());
    if (image.archive) {
      document_.number("records", image.records);
    } else if (image.blocks) {
      // A volume of blocks has tracks only when it fills a disk of tracks
      // and sectors (a 140 KB disk, two sectors a block); a block image has
      // none. The VTOC's fields have no counterpart.
      if (static_cast<std::uint32_t>(image.geometry.sectorCount()) == 2 * image.totalBlocks) {
        document_.number("tracks", image.geometry.tracks);
        document_.number("sectors_per_track", image.geometry.sectorsPerTrack);
      }
      document_.string("volume_name", image.volumeName.view());
      document_.number("total_blocks", image.totalBlocks);
      document_.number("free_blocks", image.freeBlocks);
    } else {
      document_.number("tracks", image.geometry.tracks);
      document_.number("sectors_per_track", image.geometry.sectorsPerTrack);
      document_.number("volume_number", image.volumeNumber);
      document_.number("dos_release", image.dosRelease);
      document_.sectorPair("catalog_sector", image.firstCatalogSector.track, image.firstCatalogSector.sector);
      document_.number("free_sectors", image.freeSectors);
    }
    // Set by otherVolumeFound, which must come before this object is written to appear.
    if (!image.otherVolume.empty()) document_.string("other_volume", image.otherVolume.view());
  }
  document_.end();
}

void JsonRenderer::openEntries() {
  // The array is opened only from NotYet; after closeEntries has set Closed it is never reopened,
  // and later entries are dropped by startEntry.
  if (entries_ != Entries::NotYet) return;
  startDocument();
  // The image's object is written first, so it stands before the entries in the document.
  writeImage();
  document_.beginArray("entries");
  entries_ = Entries::Open;
}

void JsonRenderer::closeEntries() {
  // A volume that was read has its entries, none or more.
  if (entriesDue_) openEntries();
  // An entry still open is finished before the array ends.
  closeEntry();
  if (entries_ == Entries::Open) document_.end();
  // An array never opened stays NotYet, so a later entry can still open it.
  if (entries_ != Entries::NotYet) entries_ = Entries::Closed;
}

void JsonRenderer::runMessage(std::string_view text) {
  // Whether it fits is judged by what the messages will take in the
  // document, their quotes and commas included.
  std::size_t room = kRunMessagesCapacity - runMessagesLength_;
  // Each byte may escape to kJsonCharactersPerByte characters, plus two quotes and a comma; a
  // message that might not fit is not cut but counted in runMessagesDropped_.
  if (room < kJsonCharactersPerByte * text.size() + 3) {
    ++runMessagesDropped_;
    return;
  }
  // Messages are stored back to back, each escaped and ended by kRunMessageEnd; runMessagesSize_
  // counts stored bytes, runMessagesLength_ what they will take in the document.
  char* start = runMessages_ + runMessagesSize_;
  char* end = escapeJsonString(text, start);
  *end = kRunMessageEnd;
  // The first message adds its quotes, each later one a comma as well: escaped "abc" first gives
  // 5, then "de" adds 5 more, giving 10.
  runMessagesLength_ += static_cast<std::size_t>(end - start) + (runMessagesSize_ > 0 ? 3 : 2);
  runMessagesSize_ = static_cast<std::size_t>(end + 1 - runMessages_);
}

// ---- Entries. An entry's object is opened when it starts and closed when
// its listing line would be printed; one that never gets that far is closed
// by whatever comes next.

void JsonRenderer::startEntry(const FileEntry& facts, bool deleted) {
  // Opens the array if needed, then finishes any previous entry before this one's object begins.
  openEntries();
  closeEntry();
  // After the entries are closed no new entry object is written.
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
  entry_.directory = facts.directory;
  // Only a live entry with a resource fork of nonzero length expects a second output.
  entry_.forkExpected = !deleted && facts.hasResourceFork && facts.resourceEof > 0;
  entry_.keepTypes = keepTypes_;
  entry_.plannedName.clear();
  // The data fork's output name before any renaming: prefix, host folders and host name; outputFor
  // matches resource-fork names against it.
  entry_.plannedName << namePrefix_.view() << facts.hostFolders.view() << facts.hostName.view();
  entry_.onResourceFork = false;
  // Both outputs start empty, so nothing from the previous entry carries over.
  entry_.data = OutputFacts{};
  entry_.resource = OutputFacts{};
  document_.beginObject();
  if (deleted) document_.boolean("deleted", true);
  writeEntryHead(facts);
}

void JsonRenderer::writeEntryHead(const FileEntry& facts) {
  // Volumes with directories have their own head; every other form takes the one below.
  if (facts.form == CatalogForm::Prodos) {
    writeBlockEntryHead(facts);
    return;
  }
  // The path of a name on a volume without directories is the name as the
  // listing shows it.
  document_.string("path", withoutTrailingBlanks(facts.shownName.view()));
  // Buffer for storedName; its view is written before the buffer goes out of scope.
  char name[kFileNameLength];
  document_.string("name", storedName(facts, name));
  // The raw bytes as hex, bit 7 and padding included.
  document_.hexString<kFileNameLength>("raw_name", facts.storedName.data());
  document_.shortString("type_letters", facts.typeLetters);
  document_.number("type_byte", int{facts.nativeType});
  document_.number("file_type", int{facts.fileType});
  document_.boolean("locked", facts.locked);
  document_.number("sector_count", int{facts.sectorCount});
}

// An entry of a volume with directories: its place in the tree and what its
// directory entry holds. The entry holds its types and lengths itself, so
// they are written here at once; DOS's header words, sector counts and
// track/sector lists have no counterpart and are left out.
void JsonRenderer::writeBlockEntryHead(const FileEntry& facts) {
  document_.string("path", facts.path.view());
  document_.string("name", facts.shownName.view());
  document_.boolean("directory", facts.directory);
  document_.shortString("type_letters", facts.typeLetters);
  document_.number("file_type", int{facts.fileType});
  document_.number("aux_type", int{facts.auxType});
  document_.number("storage_type", int{facts.storageType});
  document_.number("eof", facts.eof);
  // Optional keys are written only when the entry has the value.
  if (!facts.nativeKind.empty()) document_.string("native_kind", facts.nativeKind);
  if (facts.hasResourceFork) document_.number("resource_eof", facts.resourceEof);
  document_.number("blocks_used", int{facts.blocksUsed});
  document_.number("access", int{facts.access});
  if (facts.created.present) document_.string("created", isoMinute(facts.created).view());
  if (facts.modified.present) document_.string("modified", isoMinute(facts.modified).view());
  document_.boolean("locked", facts.locked);
  // Compression facts are written only for archived files, never for directories.
  if (facts.archived && !facts.directory) {
    document_.string("compression", facts.compression);
    document_.number("compressed_size", facts.compressedSize);
  }
}

// The aux type, once it is known: some file systems keep it in the file's
// own data.
void JsonRenderer::writeAuxType(const FileEntry& facts) {
  if (facts.form == CatalogForm::Prodos) return;  // written with the entry's head
  // Other forms write the aux type only once it is known.
  if (facts.auxTypeKnown) document_.number("aux_type", int{facts.auxType});
}

// What the listing line says after the name, and the lengths behind it.
void JsonRenderer::writeLengths(const FileEntry& facts, bool dataLengthKnown) {
  if (facts.form == CatalogForm::Prodos) return;  // the entry's head says it all
  writeAuxType(facts);
  // A binary file's header gives address and length, a BASIC file's only a length; any other kind
  // with a header writes neither.
  if (facts.hasHeader) {
    if (facts.kind.binary) {
      document_.number("address", int{facts.header.first});
      document_.number("length", int{facts.header.second});
    } else if (facts.kind.basic) {
      document_.number("length", int{facts.header.first});
    }
  }
  // entryFailed passes false, so a failed entry has no "data_length".
  if (dataLengthKnown) document_.number("data_length", std::int64_t{facts.dataLength});
  if (facts.opened) document_.number("list_sectors", facts.indexSectors);
}

void JsonRenderer::entryMessage(std::string_view text) {
  // The array is opened on the first message; it must be closed before any other key of the entry
  // is written, which is why the listing and failure paths call closeEntryMessages first.
  if (!entry_.messagesOpen) document_.beginArray("messages");
  entry_.messagesOpen = true;
  document_.string(text);
}

void JsonRenderer::closeEntryMessages() {
  if (entry_.messagesOpen) document_.end();
  entry_.messagesOpen = false;
}

// The data's output, and an extended file's resource fork's beside it. A
// directory has none: its entries have theirs.
void JsonRenderer::writeEntryOutput() {
  if (entry_.directory) return;
  writeOutput("output", entry_.data, entry_.text);
  // A fork the run never got to (a fault ended the entry first) is not
  // spoken of.
  if (entry_.forkExpected && (entry_.resource.state != OutputState::None || !entry_.failed)) {
    writeOutput("resource_output", entry_.resource, false);
  }
}

void JsonRenderer::writeOutput(JsonKey key, const OutputFacts& output, bool text) {
  const OpenEntry& entry = entry_;
  std::string_view reason;
  switch (output.state) {
    // None and NotWriting write an object only with DUMPFILES on and the entry exported; the
    // reason is chosen in order: text_files_only for a non-text output under the text-only setting
    // (always so for a resource fork, passed false), then blank_name, then nothing_to_write.
    case OutputState::None:
    case OutputState::NotWriting:
      // Nothing was written by the run's own choice: say which.
      if (!dumpFiles_ || !entry.exported) return;
      if (textFilesOnly_ && !text) {
        reason = "text_files_only";
      } else if (entry.blankHostName) {
        reason = "blank_name";
      } else {
        reason = "nothing_to_write";
      }
      break;
    // An output that was opened but never reported written.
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
  document_.beginObject(key);
  if (!output.name.empty()) document_.string("name", output.name.view());
  // Only Written gives "written": true and a byte count; every other state gives its reason
  // instead.
  document_.boolean("written", output.state == OutputState::Written);
  if (output.state == OutputState::Written) {
    document_.number("bytes", output.bytes);
  } else {
    document_.string("reason", reason);
  }
  if (!output.wantedName.empty()) document_.string("wanted_name", output.wantedName.view());
  if (!output.hostReason.empty()) document_.string("host_reason", output.hostReason.view());
  document_.end();
}

// The output an event of this name is about: the data's, until a name
// shows that the resource fork's has begun.
JsonRenderer::OutputFacts& JsonRenderer::outputFor(std::string_view outputName) {
  // The switch is one-way: once a resource-fork name is seen, every later event of this entry goes
  // to the resource output, whatever its name, until startEntry resets it.
  if (entry_.forkExpected && !entry_.onResourceFork &&
      namesResourceFork(outputName, entry_.plannedName.view(), entry_.keepTypes)) {
    entry_.onResourceFork = true;
  }
  return entry_.onResourceFork ? entry_.resource : entry_.data;
}

void JsonRenderer::closeEntry() {
  // A no-op when no entry is open, so every path may call it freely.
  if (!entry_.open) return;
  // The messages array must end before the output keys, then "listed" (left out for deleted
  // entries) and "ok" close the object.
  closeEntryMessages();
  writeEntryOutput();
  if (!entry_.deleted) document_.boolean("listed", entry_.listed);
  // "ok" is false once a failing fault, a failed output or entryFailed has marked the entry.
  document_.boolean("ok", !entry_.failed);
  document_.end();
  entry_.open = false;
}

void JsonRenderer::entryStarted(const FileEntry& facts) {
  // The event goes to steps_ before the entry's object is opened.
  steps_.entryStarted(facts);
  startEntry(facts, false);
}

void JsonRenderer::entryHashed(std::string_view hex) {
  // The hash is kept until entryListed writes and clears it.
  hash_.clear();
  hash_ << hex;
}

void JsonRenderer::entryListed(const FileEntry& facts) {
  // A live entry never joins a deleted entry's object, and one that never started gets its object
  // now.
  if (!entry_.open || entry_.deleted) startEntry(facts, false);
  // Nothing is written once the entries are closed.
  if (!entry_.open) return;
  closeEntryMessages();
  writeLengths(facts, true);
  if (!hash_.empty()) {
    document_.string("sha256", hash_.view());
    hash_.clear();
  }
  entry_.listed = true;
  // Marks the entry as one whose outputs writeOutput reports even when nothing was written.
  entry_.exported = true;
  closeEntry();
}

void JsonRenderer::entryFailed(const FileEntry& facts) {
  if (!entry_.open || entry_.deleted) startEntry(facts, false);
  if (!entry_.open) return;
  closeEntryMessages();
  // The lengths are written without the data length, and "listed" is still set.
  writeLengths(facts, false);
  entry_.listed = true;
  entry_.failed = true;
  closeEntry();
}

void JsonRenderer::deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery& recovery) {
  // A deleted entry always starts a new object, finishing any open one first.
  startEntry(facts, true);
  if (!entry_.open) return;
  document_.beginObject("recovery");
  // A volume of blocks reports block counts, or the reason nothing could be recovered; otherwise
  // the first list, sector counts and doubtful sectors are written.
  if (recovery.blocks) {
    document_.boolean("recovered", recovery.listsReadable);
    document_.string("outcome", outcomeName(recovery.outcome));
    if (recovery.listsReadable) {
      document_.number("data_blocks", recovery.dataSectors);
      document_.number("index_blocks", recovery.listSectors);
    } else {
      document_.string("reason", unrecoveredName(recovery.unrecovered));
    }
  } else {
    document_.sectorPair("first_list", recovery.firstList.track, recovery.firstList.sector);
    document_.boolean("lists_readable", recovery.listsReadable);
    document_.string("outcome", outcomeName(recovery.outcome));
    document_.number("data_sectors", recovery.dataSectors);
    document_.number("list_sectors", recovery.listSectors);
    document_.beginArray("doubtful_sectors");
    for (SectorRef sector : recovery.doubtfulSectors) document_.sectorPair(sector.track, sector.sector);
    document_.end();
  }
  document_.end();
  // The full lengths only for a recovery that is ready; otherwise only the aux type, if known.
  if (recovery.outcome == FactsOutcome::Ready) {
    writeLengths(facts, true);
  } else {
    writeAuxType(facts);
  }
  document_.string("listing_line", deletedLine(facts, recovery).view());
  // The doubtful sectors are worded to the steps' console, one line each, not into the document.
  if (steps_.wantsSteps()) {
    wordDoubtfulSectors(facts, recovery, [this](std::string_view line) {
      Message step;
      step << line << '\n';
      stepsConsole_.write(step.view());
    });
  }
  // A failed recovery is not exported, so writeOutput says nothing of its outputs.
  entry_.exported = recovery.outcome != FactsOutcome::Failed;
  // Only an output can follow; without DUMPFILES the entry is whole now.
  if (!dumpFiles_) closeEntry();
}

// A skipped deleted entry gets no object in the document.
void JsonRenderer::deletedEntrySkipped(const FileEntry& facts) { steps_.deletedEntrySkipped(facts); }

// ---- Output files: the entry open now is the one they belong to.

void JsonRenderer::output(OutputEvent event, std::string_view outputName) {
  // With outputs hidden, no output event touches the document or steps_.
  if (outputsHidden_) return;
  // Only NotWriting and Opening are passed to steps_; failures are worded below.
  if (event == OutputEvent::NotWriting || event == OutputEvent::Opening) steps_.output(event, outputName);
  bool failure = event == OutputEvent::IsTheDiskImage || event == OutputEvent::CannotOpen ||
                 event == OutputEvent::WriteFailed;
  Message message;
  if (failure) wordOutputEvent(message, event, outputName);
  // Outside an entry only a failure is kept, as a run message.
  if (!entry_.open) {
    if (failure) runMessage(message.view());
    return;
  }
  OutputFacts& facts = outputFor(outputName);
  switch (event) {
    case OutputEvent::NotWriting:
      facts.state = OutputState::NotWriting;
      break;
    case OutputEvent::Opening:
      facts.state = OutputState::Opening;
      break;
    case OutputEvent::IsTheDiskImage:
      facts.state = OutputState::IsTheDiskImage;
      break;
    case OutputEvent::CannotOpen:
      facts.state = OutputState::CannotOpen;
      break;
    case OutputEvent::WriteFailed:
      facts.state = OutputState::WriteFailed;
      break;
  }
  // Any output event marks the entry exported and records the name it was given.
  entry_.exported = true;
  facts.name.clear();
  facts.name << outputName;
  // A failed output fails the entry and adds its wording to the entry's messages.
  if (failure) {
    entry_.failed = true;
    entryMessage(message.view());
  }
}

void JsonRenderer::hostReason(std::string_view reason) {
  if (outputsHidden_) return;
  steps_.hostReason(reason);
  if (!entry_.open) return;
  // The reason goes to whichever output is current; no name is matched here.
  OutputFacts& facts = entry_.onResourceFork ? entry_.resource : entry_.data;
  facts.hostReason.clear();
  facts.hostReason << reason;
}

void JsonRenderer::listingStopped(std::string_view outputName, std::string_view why, std::size_t offset,
                                  int lines, int lastLineNumber) {
  Message message;
  wordListingStopped(message, outputName, why, offset, lines, lastLineNumber);
  // Inside an entry the message joins its messages, otherwise the run's.
  if (entry_.open) {
    entryMessage(message.view());
  } else {
    runMessage(message.view());
  }
}

void JsonRenderer::pictureDamaged(std::string_view outputName, std::string_view why) {
  Message message;
  wordPictureDamaged(message, outputName, why);
  // Same choice as for a stopped listing: entry messages while an entry is open, run messages
  // otherwise.
  if (entry_.open) {
    entryMessage(message.view());
  } else {
    runMessage(message.view());
  }
}

void JsonRenderer::outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) {
  if (outputsHidden_) return;
  Message message;
  wordOutputRenamed(message, wanted, given, reason);
  // Outside an entry the renaming is kept only as a run message.
  if (!entry_.open) {
    runMessage(message.view());
    return;
  }
  // The wanted name is the one matched against the planned name to pick the fork; the given name
  // then replaces the output's name.
  OutputFacts& facts = outputFor(wanted);
  facts.wantedName.clear();
  facts.wantedName << wanted;
  facts.name.clear();
  facts.name << given;
  entryMessage(message.view());
}

void JsonRenderer::outputWritten(std::string_view outputName, std::uint64_t bytes) {
  if (outputsHidden_) return;
  // A write outside any entry is not recorded.
  if (!entry_.open) return;
  OutputFacts& facts = outputFor(outputName);
  facts.state = OutputState::Written;
  entry_.exported = true;
  facts.name.clear();
  facts.name << outputName;
  facts.bytes = bytes;
}

// ---- The command line and loading.

void JsonRenderer::usageText(std::string_view text) {
  startDocument();
  // The array must end so "usage" becomes a key of the top object.
  if (entries_ == Entries::Open) closeEntries();
  document_.string("usage", text);
}

void JsonRenderer::inputRefused(std::string_view what, std::string_view text, std::string_view limit) {
  Message message;
  wordInputRefused(message, what, text, limit);
  runMessage(message.view());
}

void JsonRenderer::noImageName() { runMessage(kNoImageNameMessage); }

void JsonRenderer::settingsChosen(const SettingsShown& settings) {
  steps_.settingsChosen(settings);
  // Naming the image is what lets writeImage write its object.
  image_.named = true;
  image_.name.clear();
  image_.name << settings.imageName;
  dumpFiles_ = settings.dumpFiles;
  textFilesOnly_ = settings.textFilesOnly;
  keepTypes_ = settings.keepTypes;
  namePrefix_.clear();
  namePrefix_ << settings.namePrefix;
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
  // The size is kept only for a wrong-size failure; loadFailed keeps a later fault from marking
  // the image loaded.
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
  // A negative count means the sectors were not counted, and writeImage leaves the key out.
  image_.unreadableSectors = unreadableSectors;
}

void JsonRenderer::layerOpened(std::string_view format, std::string_view fileName, bool holdsFiles) {
  steps_.layerOpened(format, fileName, holdsFiles);
  // Layers past the room in layerNames are neither named nor counted.
  if (image_.layers < image_.layerNames.size()) {
    image_.layerNames[image_.layers].clear();
    image_.layerNames[image_.layers] << format;
    ++image_.layers;
  }
  // A layer that holds files counts as the loaded image.
  if (holdsFiles) {
    loading_ = false;
    image_.loaded = true;
  }
}

void JsonRenderer::sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                                     int namedEntries) {
  steps_.sectorOrderChosen(namedOrder, chosenOrder, chosenEntries, namedEntries);
  // Only the fact is kept; the orders and counts go to steps_.
  image_.orderFromCatalog = true;
}

// ---- The volume.

void JsonRenderer::fault(const Fault& fault) {
  // Faults come only from a volume that was loaded.
  loading_ = false;
  // A fault marks the image loaded unless its load already failed.
  if (!image_.loadFailed) image_.loaded = true;
  Message message;
  wordFault(message, fault, entry_.catalogName.view());
  if (!entry_.open) {
    runMessage(message.view());
    return;
  }
  // Only a fault of Failure severity fails the entry; any other fault is a message only.
  if (fault.severity == Severity::Failure) entry_.failed = true;
  entryMessage(message.view());
}

void JsonRenderer::volumeRead(const VolumeSummary& summary) {
  loading_ = false;
  image_.loaded = true;
  image_.volumeKnown = true;
  image_.fileSystem = BoundedText<16>(summary.fileSystem);
  // A volume counts as one of blocks whenever it reports any total blocks.
  image_.blocks = summary.totalBlocks > 0;
  image_.archive = summary.archive;
  image_.records = summary.records;
  image_.volumeName = BoundedText<16>(summary.volumeName);
  image_.totalBlocks = summary.totalBlocks;
  image_.freeBlocks = summary.freeBlocks;
  image_.volumeNumber = static_cast<std::uint8_t>(summary.volumeNumber);
  image_.dosRelease = static_cast<std::uint8_t>(summary.release);
  image_.firstCatalogSector = summary.firstDirectorySector;
  image_.freeSectors = summary.freeSectors;
  image_.geometry = summary.geometry;
  // The walk of the catalog follows. The image's object stays open to what
  // the reader says next of the disk (a hybrid's other volume) until the
  // first entry or the end of the walk.
  entriesDue_ = true;
}

void JsonRenderer::otherVolumeFound(std::string_view fileSystem) {
  steps_.otherVolumeFound(fileSystem);
  // Appears only when the image's object has not yet been written.
  image_.otherVolume = BoundedText<16>(fileSystem);
}

void JsonRenderer::step(const VolumeStep& step) {
  // A volume number step shows a volume was read, so the image counts as loaded.
  if (step.kind == VolumeStep::Kind::VolumeNumber) {
    loading_ = false;
    image_.loaded = true;
  }
  steps_.step(step);
}

// ---- After the walk.

void JsonRenderer::failureSummary(int failedFiles, int files) {
  // The entries are closed first so "summary" becomes a key of the top object.
  closeEntries();
  startDocument();
  document_.beginObject("summary");
  document_.number("failed_files", failedFiles);
  document_.number("files", files);
  document_.end();
  Message message;
  wordFailureSummary(message, failedFiles, files);
  // The summary is also worded into the run's messages.
  runMessage(message.view());
}

void JsonRenderer::healthReported(const HealthReport& report) {
  closeEntries();
  startDocument();
  writeCheck(report);
}

void JsonRenderer::writeCheck(const HealthReport& report) {
  document_.beginObject("check");
  // An archive writes no free or total counts, only problems and findings.
  if (report.archive) {
  } else if (report.blockVolume) {
    document_.number("free_blocks", std::int64_t{report.freeBlocks});
    document_.number("total_blocks", std::int64_t{report.totalBlocks});
  } else {
    document_.number("free_sectors", report.freeSectors);
    document_.boolean("dos_on_disk", report.dosOnDisk);
  }
  document_.boolean("problems", report.problems());
  document_.beginArray("findings");
  for (const HealthFinding& finding : report.findings) {
    document_.beginObject();
    // A volume of blocks has its own finding layout, closed here before the next finding.
    if (report.blockVolume) {
      writeBlockFinding(finding);
      document_.end();
      continue;
    }
    document_.string("kind", findingName(finding.kind));
    // File names are written without their trailing blanks.
    if (!finding.file.empty()) document_.string("file", withoutTrailingBlanks(finding.file.view()));
    if (!finding.otherFile.empty()) {
      document_.string("other_file", withoutTrailingBlanks(finding.otherFile.view()));
    }
    if (!finding.sectors.empty()) {
      document_.beginArray("sectors");
      for (SectorRef sector : finding.sectors) document_.sectorPair(sector.track, sector.sector);
      document_.end();
    }
    switch (finding.kind) {
      case FindingKind::ListChainBroken:
      case FindingKind::CatalogChainBroken: {
        // Where the link that broke stands: a list or a catalog sector, or
        // none when it is the entry's own link or the VTOC's.
        if (!finding.list.isNone()) {
          document_.sectorPair(
              finding.kind == FindingKind::ListChainBroken ? JsonKey("list") : JsonKey("catalog_sector"),
              finding.list.track, finding.list.sector);
        }
        document_.sectorPair("link", finding.fault.sector.track, finding.fault.sector.sector);
        document_.string("fault", faultName(finding.fault.kind));
        break;
      }
      case FindingKind::ListOffsetWrong:
        document_.sectorPair("list", finding.list.track, finding.list.sector);
        document_.number("offset_found", std::int64_t{finding.offsetFound});
        document_.number("offset_expected", std::int64_t{finding.offsetExpected});
        break;
      case FindingKind::EntryAfterNeverUsed:
        document_.sectorPair("catalog_sector", finding.list.track, finding.list.sector);
        document_.number("entry_index", finding.entryIndex);
        break;
      case FindingKind::CrossLinked:
        // Two claimants are "file" and "other_file"; only beyond two are the rest and their count
        // written.
        if (finding.claimants > 2) {
          document_.beginArray("more_files");
          for (const FileName& name : finding.moreFiles) document_.string(withoutTrailingBlanks(name.view()));
          document_.end();
          document_.number("claimants", finding.claimants);
        }
        break;
      default:
        break;
    }
    document_.end();
  }
  document_.end();
  // The report as the text mode words it, line by line.
  document_.beginArray("text");
  // Each line of the text wording becomes one string of the array.
  wordHealthReport(report, [this](std::string_view line) { document_.string(line); });
  document_.end();
  document_.end();
}

void JsonRenderer::writeBlockFinding(const HealthFinding& finding) {
  document_.string("kind", findingName(finding.kind));
  document_.number("block", std::int64_t{finding.block});
  // Only the three run kinds carry a block count.
  const bool run = finding.kind == FindingKind::BlocksUsedButMarkedFree || finding.kind == FindingKind::BlocksLost ||
                   finding.kind == FindingKind::BlocksClaimedTwice;
  if (run) document_.number("block_count", std::int64_t{finding.blockCount});
  if (!finding.owners.empty()) {
    document_.beginArray("owners");
    for (const BlockOwner& owner : finding.owners) {
      document_.beginObject();
      // An entry owner is written by path, any other by the part of the volume it is.
      if (owner.kind == BlockOwner::Kind::Entry) {
        document_.string("path", owner.path);
      } else {
        document_.string("part", blockOwnerPart(owner.kind));
      }
      document_.end();
    }
    document_.end();
  }
  // Only a block claimed twice writes its claimant count.
  if (finding.kind == FindingKind::BlocksClaimedTwice) document_.number("claimants", finding.claimants);
  if (givesValue(finding.kind)) document_.number("found", std::int64_t{finding.found});
  if (comparesValues(finding.kind)) document_.number("expected", std::int64_t{finding.expected});
  // Relies on the enumeration's order: every kind declared at or after ExtentBlockOffVolume gets
  // "extent", so a kind added after it gets the key too.
  if (finding.kind >= FindingKind::ExtentBlockOffVolume) document_.number("extent", std::int64_t{finding.extent});
}

// Only steps_ hears of success; the result comes from runEnded's exit status.
void JsonRenderer::runSucceeded() { steps_.runSucceeded(); }

void JsonRenderer::runEnded(int exitStatus) {
  // Runs once; a second call writes nothing.
  if (ended_) return;
  ended_ = true;
  closeEntries();
  startDocument();
  // The image's object is written here if no entries ever forced it earlier.
  writeImage();
  document_.beginArray("messages");
  std::string_view messages(runMessages_, runMessagesSize_);
  // Each stored message ends in kRunMessageEnd and is already escaped, so it is written as it
  // stands.
  while (!messages.empty()) {
    std::size_t end = messages.find(kRunMessageEnd);
    document_.escapedString(messages.substr(0, end));
    messages.remove_prefix(end + 1);
  }
  document_.end();
  // The count appears only when some message did not fit.
  if (runMessagesDropped_ > 0) document_.number("messages_dropped", runMessagesDropped_);
  document_.beginObject("result");
  document_.number("exit_status", exitStatus);
  document_.boolean("ok", exitStatus == 0);
  document_.end();
  // Closes the top object opened by startDocument, then ends the line.
  document_.end();
  document_.endLine();
}

}  // namespace brackwater
