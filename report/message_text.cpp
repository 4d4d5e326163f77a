/*
 * Words load failures, faults met while reading a disk image, refused input, output events and run
 * summaries as English sentences appended to a caller's Message through its stream operators. No
 * state is kept between calls; each function reads only the arguments and fault fields its case
 * needs. Entry names go through withoutTrailingBlanks first, so the blank padding of a name field
 * does not reach the text.
 */
#include "report/message_text.h"

#include <cstdint>
#include <cstring>

namespace brackwater {

// Compares eight bytes at once with a word of eight blanks; every byte of that word is the same,
// so byte order does not matter, and memcpy avoids an unaligned read. With "HELLO" and 25 blanks,
// 30 bytes, three words go (30, 22, 14 to 6), then one blank by byte, leaving "HELLO"; an
// all-blank name becomes empty.
std::string_view withoutTrailingBlanks(std::string_view name) {
  // Blanks pad most of a DOS name's field: step back over them eight at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
  while (name.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + name.size() - 8, sizeof word);
    if (word != kEightBlanks) break;
    name.remove_suffix(8);
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The size is used only for WrongSize and detail only for Refused, which is written as given; the
// switch has no default, so a value outside the enumeration appends nothing.
void wordLoadFailure(Message& message, LoadFailure failure, std::string_view imageName, std::int64_t size,
                     std::string_view detail) {
  switch (failure) {
    case LoadFailure::CannotOpen:
      message << "Unable to open \"" << imageName << "\".";
      break;
    case LoadFailure::CannotSeekToEnd:
      message << "Unable to seek to end of file \"" << imageName << "\".";
      break;
    case LoadFailure::CannotFindSize:
      message << "Unable to find size of file \"" << imageName << "\".";
      break;
    case LoadFailure::CannotSeekToStart:
      message << "Unable to seek to beginning of file \"" << imageName << "\".";
      break;
    case LoadFailure::WrongSize:
      message << "File \"" << imageName << "\" isn't a disk image, its size is " << Decimal{size} << ", not "
              << Decimal{static_cast<std::int64_t>(kDiskImageSize)} << ".";
      break;
    case LoadFailure::CannotRead:
      message << "Unable to read the whole disk image into memory from \"" << imageName << "\".";
      break;
    case LoadFailure::Refused:
      message << detail;
      break;
  }
}

void wordFault(Message& message, const Fault& fault, std::string_view entryName) {
  switch (fault.kind) {
    // The two kinds share one sentence and differ only in its first words.
    case FaultKind::TrackOffTheDisk:
    case FaultKind::SectorOffTheDisk:
      message << (fault.kind == FaultKind::TrackOffTheDisk ? "Bad track" : "Bad sector")
              << " requested for track $" << TrackHex{fault.sector.track} << ", sector $"
              << Hex{fault.sector.sector} << ".";
      break;
    case FaultKind::SectorUnreadable:
      message << "Sector $";
      appendSectorName(message, fault.sector);
      message << " could not be read from the image: " << describe(fault.status) << ".";
      break;
    case FaultKind::ListMissing:
      message << "Track/sector list in sector $";
      appendSectorName(message, fault.sector);
      message << " doesn't exist, corrupt?";
      break;
    case FaultKind::ListLoops:
      message << "Track/sector list in sector $";
      appendSectorName(message, fault.sector);
      message << " was already read for this file; its list chain loops back, corrupt?";
      break;
    case FaultKind::TooManySectors:
      message << "Too many sectors (got " << Decimal{fault.value}
              << " so far) in the combined track/sector lists.";
      break;
    case FaultKind::CatalogLoops:
      message << "The catalog chain loops back to directory sector $";
      appendSectorName(message, fault.sector);
      message << ", which was already read; the catalog ends here.";
      break;
    case FaultKind::NoFirstDataSector:
      message << withoutTrailingBlanks(entryName) << " has no first data sector; ";
      // A value of zero means the list's first pair is empty; any other value is the sector offset
      // where the list starts.
      if (fault.value == 0) {
        message << "the first pair of its track/sector list is empty.";
      } else {
        message << "its list starts at sector offset " << Decimal{fault.value} << ".";
      }
      break;
    case FaultKind::DosRelease:
      message << "DOS version " << Decimal{fault.value} << " isn't 3 or 4.";
      break;
    case FaultKind::TracksPerDisk:
    case FaultKind::SectorsPerTrack:
    // The three VTOC fields share one sentence: value is what the VTOC claims and needed what it
    // must be.
    case FaultKind::BytesPerSector: {
      std::string_view field = fault.kind == FaultKind::TracksPerDisk     ? "tracks per disk"
                               : fault.kind == FaultKind::SectorsPerTrack ? "sectors per track"
                                                                          : "bytes per sector";
      message << "The VTOC claims " << Decimal{fault.value} << ' ' << field << ", it needs to be "
              << Decimal{fault.needed} << ".";
      break;
    }
    case FaultKind::NotDos33:
      message << "This doesn't appear to be an Apple DOS 3.3 format disk.";
      break;
    case FaultKind::DirectoryLinkOffVolume:
      message << "Directory block $" << BlockHex{fault.block} << " links to block $" << BlockHex{fault.value}
              << ", past the volume's " << Decimal{fault.needed} << " blocks; the directory ends here.";
      break;
    case FaultKind::DirectoryLoops:
      message << "The directory chain comes back to block $" << BlockHex{fault.block}
              << ", which was already read; the directory ends here.";
      break;
    case FaultKind::NotADirectory:
      message << "Block $" << BlockHex{fault.block}
              << " should start a subdirectory but holds no subdirectory header; its entries are not read.";
      break;
    case FaultKind::DirectoryLayoutWrong:
      message << "The directory at block $" << BlockHex{fault.block} << " gives entries of " << Decimal{fault.value}
              << " bytes, " << Decimal{fault.needed} << " to a block (ProDOS: 39, 13); its entries are not read.";
      break;
    case FaultKind::DirectoryTooDeep:
      message << "The subdirectory at block $" << BlockHex{fault.block}
              << " lies deeper than any ProDOS path reaches; it is not read.";
      break;
    case FaultKind::KeyBlockZero:
      message << withoutTrailingBlanks(entryName) << " (its entry in directory block $" << BlockHex{fault.block}
              << ") names block 0 as its key block.";
      break;
    case FaultKind::BlockOffTheVolume:
      message << "Block $" << BlockHex{fault.block} << " names block $" << BlockHex{fault.value}
              << ", past the volume's " << Decimal{fault.needed} << " blocks.";
      break;
    case FaultKind::BlockUnreadable:
      message << "Block $" << BlockHex{fault.block} << " could not be read from the image.";
      break;
    case FaultKind::UnknownStorageType:
      message << withoutTrailingBlanks(entryName) << " (its entry in directory block $" << BlockHex{fault.block}
              << ") has storage type $" << Hex{fault.value} << ", which is no file's.";
      break;
    case FaultKind::VolumeCutShort:
      message << "The image holds " << Decimal{fault.value} << " of the volume's " << Decimal{fault.needed}
              << " blocks: it is cut short, and the blocks past its end cannot be read.";
      break;
    case FaultKind::FileRunWrong:
      message << withoutTrailingBlanks(entryName) << ": its entry gives the blocks from $" << BlockHex{fault.block}
              << " up to $" << BlockHex{fault.value} << ", which hold no block after the directory.";
      break;
    case FaultKind::FilePastVolume:
      message << withoutTrailingBlanks(entryName) << ": its blocks from $" << BlockHex{fault.block} << " up to $"
              << BlockHex{fault.value} << " reach past the volume's " << Decimal{fault.needed} << " blocks.";
      break;
    case FaultKind::ForksUnreadable:
      message << withoutTrailingBlanks(entryName) << ": the extended key block $" << BlockHex{fault.block}
              << " does not describe a data fork and a resource fork.";
      break;
    case FaultKind::ArchiveRecordDamaged:
      message << "The archive's record " << fault.detail << "; nothing of it is written.";
      break;
    case FaultKind::ArchiveDamaged:
      message << "The archive is damaged: " << fault.detail << ".";
      break;
  }
}

// Shows at most the first 40 characters of the text and adds "..." only when it was cut; the limit
// arrives already as text.
void wordInputRefused(Message& message, std::string_view what, std::string_view text,
                      std::string_view limit) {
  constexpr std::size_t kShown = 40;
  message << what << " \"" << text.substr(0, kShown) << (text.size() > kShown ? "..." : "")
          << "\" is longer than " << limit << " characters; nothing was done.";
}

void wordLibraryPairWouldReplaceImage(Message& message, std::string_view member, std::string_view imageName) {
  message << "The Printshop library file \"" << member << "\" would replace the disk image \"" << imageName
          << "\"; nothing was done.";
}

void wordOutputEvent(Message& message, OutputEvent event, std::string_view outputName) {
  switch (event) {
    case OutputEvent::NotWriting:
      message << "Not writing \"" << outputName << "\".";
      break;
    case OutputEvent::IsTheDiskImage:
      message << "Not writing \"" << outputName << "\": it is the disk image being read.";
      break;
    case OutputEvent::Opening:
      message << "Opening output file \"" << outputName << "\".";
      break;
    case OutputEvent::CannotOpen:
      message << "Unable to open file \"" << outputName << "\".";
      break;
    case OutputEvent::WriteFailed:
      message << "Error while writing data to \"" << outputName << "\".";
      break;
  }
}

// Each reason gives its own clause, and every one ends with the same "; writing ... instead." tail
// naming the given output.
void wordOutputRenamed(Message& message, std::string_view wanted, std::string_view given, RenameReason reason) {
  switch (reason) {
    case RenameReason::AlreadyWritten:
      message << "\"" << wanted << "\" was already written in this run";
      break;
    case RenameReason::BlankName:
      message << "The catalog name is blank, so \"" << wanted << "\" has no name of its own";
      break;
    case RenameReason::NamesFolder:
      message << "\"" << wanted << "\" would name a folder";
      break;
  }
  message << "; writing \"" << given << "\" instead.";
}

void wordListingStopped(Message& message, std::string_view outputName, std::string_view why,
                        std::size_t offset, int lines, int lastLineNumber) {
  message << "The listing in \"" << outputName << "\" stops at byte "
          << Decimal{static_cast<std::int64_t>(offset)} << " of the program after " << Decimal{lines}
          << (lines == 1 ? " line" : " lines");
  if (lines > 0) message << " (the last is line " << Decimal{lastLineNumber} << ')';
  message << ": " << why << ".";
}

void wordPictureDamaged(Message& message, std::string_view outputName, std::string_view why) {
  message << "The picture in \"" << outputName << "\" is drawn only as far as its file decodes, the rest black: "
          << why << ".";
}

// The singular follows the total, not the failed count: "0 of 1 file failed.", "1 of 3 files
// failed."
void wordFailureSummary(Message& message, int failedFiles, int files) {
  message << Decimal{failedFiles} << " of " << Decimal{files} << (files == 1 ? " file" : " files")
          << " failed.";
}

// An empty reason drops the colon, leaving just the first words and the period.
void wordLostStandardOutput(Message& message, std::string_view reason) {
  message << "Error while writing to standard output";
  if (!reason.empty()) message << ": " << reason;
  message << ".";
}

}  // namespace brackwater
