/*
 * Turns the events of one image's run into what the commands print: a heading, listing lines, info
 * facts or a health report on `output_`, and each error as one prefixed line on `errors_`. Loading
 * events (layerOpened, containerLoaded, sectorOrderChosen, volumeRead) fill text fields that
 * heading and infoLines read later, so the heading shows only what arrived before the first line
 * is printed. Entry events bump per-kind counters and each print one line through fileLine, which
 * prints the heading first. An output the host refused waits in `pending_` until hostReason adds
 * the reason, and flushPending writes it ahead of any later error or entry.
 */
#include "report/command_renderer.h"

#include "report/deleted_text.h"
#include "report/finding_text.h"
#include "report/message_text.h"

namespace brackwater {
namespace {

// A line of the listing: flags, type, aux type, length, date, hash and name
// fit in this many characters with the longest path.
using ListingText = BoundedText<160 + kPathLength>;

// Right-aligned in `width` characters.
template <typename Text>
void appendPadded(Text& text, std::string_view value, std::size_t width) {
  // Pads only on the left; a value longer than `width` is written whole, never cut.
  for (std::size_t i = value.size(); i < width; ++i) text << ' ';
  text << value;
}

// Writes "YYYY-MM-DD HH:MM"; an absent date writes a dash and blanks so the columns after it stay
// aligned.
template <typename Text>
void appendDate(Text& text, const DateStamp& date) {
  if (!date.present) {
    text << "-               ";
    return;
  }
  text << ZeroPadded{date.year, 4} << '-' << ZeroPadded{date.month, 2} << '-' << ZeroPadded{date.day, 2} << ' '
       << ZeroPadded{date.hour, 2} << ':' << ZeroPadded{date.minute, 2};
}

// The length of the file's data as the commands write it: without the
// address and length a DOS file keeps in front of it.
std::int64_t writtenLength(const FileEntry& facts) {
  // Files of other forms report their eof as is.
  if (facts.form != CatalogForm::Dos) return facts.eof;
  std::int64_t length = facts.dataLength;
  // For example, if headerLengthInData gives 4, a dataLength of 1000 writes as 996.
  if (facts.hasHeader) length -= headerLengthInData(facts);
  // Clamps at zero when the header is longer than the data: a dataLength of 2 with a 4-byte header
  // gives 0.
  return length < 0 ? 0 : length;
}

// The aux type column is filled for every non-DOS form, but for DOS only for binary files that
// carry a header.
bool auxTypeShown(const FileEntry& facts) {
  if (facts.form != CatalogForm::Dos) return true;
  return facts.kind.binary && facts.hasHeader;
}

}  // namespace

// Flushes a held refusal first so it stays ahead of this line; every line written here counts
// toward errorsShown_.
void CommandRenderer::error(std::string_view text) {
  flushPending();
  Message line;
  line << "brackwater: " << label_ << ": " << text << '\n';
  errors_.write(line.view());
  ++errorsShown_;
}

// Does nothing when nothing is held; clears the buffer so a second call writes nothing.
void CommandRenderer::flushPending() {
  if (pending_.empty()) return;
  Message line;
  line << "brackwater: " << label_ << ": " << pending_.view() << '\n';
  pending_.clear();
  errors_.write(line.view());
  ++errorsShown_;
}

void CommandRenderer::loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) {
  Message message;
  wordLoadFailure(message, failure, label_, size, detail);
  // Only CannotOpen asks the host for its last error; other failures print the worded message
  // alone.
  std::string_view reason = failure == LoadFailure::CannotOpen ? files_.lastError() : std::string_view();
  if (!reason.empty()) {
    std::string_view text = message.view();
    // Drops the sentence's final period so "cannot open X." becomes "cannot open X: reason".
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    Message withReason;
    withReason << text << ": " << reason;
    error(withReason.view());
    return;
  }
  error(message.view());
}

void CommandRenderer::containerNote(std::string_view note) { error(note); }

// Each layer appends, so two layers A then B read "A, B".
void CommandRenderer::layerOpened(std::string_view format, std::string_view, bool) {
  if (!container_.empty()) container_ << ", ";
  container_ << format;
}

// Replaces rather than appends; a negative count means the sectors were not counted, which
// sectorsUncounted reports and infoLines omits.
void CommandRenderer::containerLoaded(std::string_view container, std::string_view order, int unreadableSectors) {
  innerContainer_.clear();
  innerContainer_ << container;
  order_.clear();
  order_ << order;
  unreadableSectors_ = unreadableSectors;
}

// Overrides the order containerLoaded set, since it comes from the later choice.
void CommandRenderer::sectorOrderChosen(std::string_view, std::string_view chosenOrder, int, int) {
  order_.clear();
  order_ << chosenOrder;
}

void CommandRenderer::fault(const Fault& fault) {
  Message message;
  wordFault(message, fault, withoutTrailingBlanks(entryName_.view()));
  error(message.view());
}

// The summary's text is copied into owned buffers and the copy's text fields are emptied, so
// heading and infoLines read only the buffers.
void CommandRenderer::volumeRead(const VolumeSummary& summary) {
  volumeFound_ = true;
  summary_ = summary;
  fileSystem_.clear();
  fileSystem_ << summary.fileSystem;
  volumeName_.clear();
  volumeName_ << summary.volumeName;
  summary_.fileSystem = {};
  summary_.volumeName = {};
}

void CommandRenderer::otherVolumeFound(std::string_view fileSystem) {
  otherVolume_.clear();
  otherVolume_ << fileSystem;
}

void CommandRenderer::listOffsetContradicted(std::string_view fileName) {
  Message message;
  message << "the track/sector lists of \"" << withoutTrailingBlanks(fileName)
          << "\" contradict their places in the chain; they are read in chain order.";
  error(message.view());
}

void CommandRenderer::inputRefused(std::string_view what, std::string_view text, std::string_view limit) {
  Message message;
  wordInputRefused(message, what, text, limit);
  error(message.view());
}

void CommandRenderer::heading() {
  // Printed at most once per run, and never for the Nothing and Info views; Health, Names and Long
  // get it.
  if (headingShown_ || view_ == CommandView::Nothing || view_ == CommandView::Info) return;
  headingShown_ = true;
  Message line;
  line << label_ << ": ";
  if (summary_.archive) {
    line << fileSystem_.view() << " archive, " << Decimal{static_cast<std::int64_t>(summary_.records)}
         << (summary_.records == 1 ? " record" : " records");
  } else {
    // A volume of blocks is named (ProDOS, Pascal) or has no name (CP/M);
    // a DOS volume has its number.
    line << fileSystem_.view() << " volume";
    // A named volume shows "/NAME"; an unnamed one with no blocks shows its volume number, as in
    // "IMAGE: FS volume 254"; an unnamed block volume shows neither.
    if (!volumeName_.empty()) {
      line << " /" << volumeName_.view();
    } else if (summary_.totalBlocks == 0) {
      line << ' ' << Decimal{summary_.volumeNumber};
    }
    line << " (";
    if (!container_.empty()) line << container_.view() << ", ";
    // Without an inner container the image is taken as a plain DOS-order dump.
    line << (innerContainer_.empty() ? std::string_view("DOS-order dump") : innerContainer_.view()) << "), ";
    // Named or block volumes count free blocks, the rest free sectors; a count of exactly 1 takes
    // the singular.
    if (!volumeName_.empty() || summary_.totalBlocks > 0) {
      line << Decimal{static_cast<std::int64_t>(summary_.freeBlocks)}
           << (summary_.freeBlocks == 1 ? " block free" : " blocks free");
    } else {
      line << Decimal{summary_.freeSectors} << (summary_.freeSectors == 1 ? " sector free" : " sectors free");
    }
  }
  line << '\n';
  output_.write(line.view());
}

void CommandRenderer::fileLine(const FileEntry& facts, std::string_view mark) {
  // Only the two listing views print entries; heading runs first so it precedes the first line.
  if (view_ != CommandView::Names && view_ != CommandView::Long) return;
  heading();
  ListingText line;
  if (view_ == CommandView::Long) {
    // A star marks a locked file, or a non-DOS file whose access bit 0x02 is clear.
    line << (facts.locked || (facts.form != CatalogForm::Dos && (facts.access & 0x02) == 0) ? '*' : ' ');
    std::string_view type = facts.typeLetters;
    line << type;
    // Type letters are padded to four columns; longer letters are not cut.
    for (std::size_t i = type.size(); i < 4; ++i) line << ' ';
    line << ' ';
    // Folders and entries without a shown aux type get blanks in its place to keep the columns.
    if (auxTypeShown(facts) && !facts.directory) {
      line << '$' << BlockHex{facts.auxType};
    } else {
      line << "     ";
    }
    BoundedText<24> length;
    // A folder leaves the length empty, so its nine-column field is all blanks.
    if (!facts.directory) length << Decimal{writtenLength(facts)};
    line << ' ';
    appendPadded(line, length.view(), 9);
    line << "  ";
    appendDate(line, facts.modified);
    line << "  ";
  }
  // Without a hash for this entry, a dash and blanks fill the column.
  if (showsHashes) {
    line << (hash_.empty() ? std::string_view("-                                                               ")
                           : hash_.view())
         << "  ";
  }
  // Cleared after every line, so a hash from entryHashed applies only to the next line printed.
  hash_.clear();
  // DOS names lose their trailing blanks; other forms print the full path, with '/' after a
  // folder.
  if (facts.form == CatalogForm::Dos) {
    line << withoutTrailingBlanks(facts.shownName.view());
  } else {
    line << facts.path.view();
    if (facts.directory) line << '/';
  }
  line << mark << '\n';
  output_.write(line.view());
}

// Kept so fault messages can name the entry being read.
void CommandRenderer::entryStarted(const FileEntry& facts) { entryName_ = facts.shownName; }

// A folder counts as a folder before it is checked for being a divider; everything else is a file.
void CommandRenderer::entryListed(const FileEntry& facts) {
  flushPending();
  if (facts.directory) {
    ++directoriesListed_;
  } else if (facts.divider) {
    ++dividersListed_;
  } else {
    ++filesListed_;
  }
  fileLine(facts, facts.divider ? "  (catalog divider)" : "");
}

void CommandRenderer::entryHashed(std::string_view hex) {
  hash_.clear();
  hash_ << hex;
}

void CommandRenderer::entryFailed(const FileEntry& facts) {
  flushPending();
  // An unreadable entry still counts as a file in the totals.
  ++filesListed_;
  fileLine(facts, "  (unreadable)");
}

void CommandRenderer::deletedEntryFound(const FileEntry& facts, const DeletedFileRecovery&) {
  ++deletedListed_;
  fileLine(facts, "  (deleted)");
}

void CommandRenderer::output(OutputEvent event, std::string_view outputName) {
  // These two events print nothing at all.
  if (event == OutputEvent::NotWriting || event == OutputEvent::Opening) return;
  // Flushes first so an earlier held refusal is not merged with this one.
  flushPending();
  Message message;
  wordOutputEvent(message, event, outputName);
  if (event == OutputEvent::CannotOpen || event == OutputEvent::WriteFailed) {
    // Its reason follows, when the host gave one.
    std::string_view text = message.view();
    // The period goes so hostReason can append ": reason"; the message waits instead of printing.
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    pending_ << text;
    return;
  }
  error(message.view());
}

void CommandRenderer::hostReason(std::string_view reason) {
  // With nothing held the reason is dropped; an empty reason flushes the held line without ": ".
  if (pending_.empty()) return;
  if (!reason.empty()) pending_ << ": " << reason;
  flushPending();
}

void CommandRenderer::writeFailureReason(std::string_view reason) { hostReason(reason); }

void CommandRenderer::outputRenamed(std::string_view wanted, std::string_view given, RenameReason reason) {
  // ls --hash writes nothing a user sees.
  if (showsHashes) return;
  Message message;
  wordOutputRenamed(message, wanted, given, reason);
  error(message.view());
}

void CommandRenderer::listingStopped(std::string_view outputName, std::string_view why, std::size_t offset,
                                     int lines, int lastLineNumber) {
  Message message;
  wordListingStopped(message, outputName, why, offset, lines, lastLineNumber);
  error(message.view());
}

void CommandRenderer::pictureDamaged(std::string_view outputName, std::string_view why) {
  Message message;
  wordPictureDamaged(message, outputName, why);
  error(message.view());
}

void CommandRenderer::healthReported(const HealthReport& report) {
  // Recorded for every view, for the exit status, before the view check returns.
  problemsFound_ = report.problems();
  if (view_ != CommandView::Health) return;
  heading();
  wordHealthReport(report, [this](std::string_view text) {
    Message line;
    line << text << '\n';
    output_.write(line.view());
  });
}

// Builds all facts in one message and writes it once at the end.
void CommandRenderer::infoLines() {
  Message lines;
  lines << label_ << '\n';
  lines << "  container: ";
  // An archive lists only its container chain, with no sector order.
  if (summary_.archive) {
    lines << container_.view() << '\n';
  } else {
    if (!container_.empty()) lines << container_.view() << ", ";
    lines << (innerContainer_.empty() ? std::string_view("DOS-order dump") : innerContainer_.view()) << '\n';
    lines << "  sector order: " << (order_.empty() ? std::string_view("DOS order") : order_.view()) << '\n';
  }
  if (volumeFound_) {
    lines << "  file system: " << fileSystem_.view() << '\n';
    if (summary_.archive) {
      lines << "  records: " << Decimal{static_cast<std::int64_t>(summary_.records)} << '\n';
    } else {
      bool blocks = !volumeName_.empty() || summary_.totalBlocks > 0;
      // Sector volumes always show geometry; block volumes only when the sector count is twice the
      // blocks, so 560 sectors show for 280 blocks but not for 1600.
      if (!blocks || static_cast<std::uint32_t>(summary_.geometry.sectorCount()) == 2 * summary_.totalBlocks) {
        lines << "  geometry: " << Decimal{summary_.geometry.tracks} << " tracks of "
              << Decimal{summary_.geometry.sectorsPerTrack} << " sectors\n";
      }
      if (blocks) {
        if (!volumeName_.empty()) lines << "  volume: /" << volumeName_.view() << '\n';
        lines << "  blocks: " << Decimal{static_cast<std::int64_t>(summary_.totalBlocks)} << ", "
              << Decimal{static_cast<std::int64_t>(summary_.freeBlocks)} << " free\n";
      } else {
        lines << "  volume: " << Decimal{summary_.volumeNumber} << '\n';
        lines << "  sectors: " << Decimal{summary_.geometry.sectorCount()} << ", " << Decimal{summary_.freeSectors}
              << " free\n";
      }
    }
    // Filled only when otherVolumeFound was called, which wantsOtherVolumes asks for only in the
    // Info view.
    if (!otherVolume_.empty()) lines << "  other volume: " << otherVolume_.view() << '\n';
    lines << "  files: " << Decimal{filesListed_} << '\n';
    if (directoriesListed_ > 0) lines << "  folders: " << Decimal{directoriesListed_} << '\n';
    if (dividersListed_ > 0) lines << "  catalog dividers: " << Decimal{dividersListed_} << '\n';
  }
  // Shown whenever counted, even when no volume was found; countUnreadableSectors can supply the
  // count after the run.
  if (unreadableSectors_ >= 0 && !summary_.archive) lines << "  unreadable sectors: " << Decimal{unreadableSectors_} << '\n';
  output_.write(lines.view());
}

void CommandRenderer::runEnded(int) {
  // A held refusal is written even when no volume was found and nothing else prints.
  flushPending();
  if (!volumeFound_) return;
  if (view_ == CommandView::Info) {
    infoLines();
    return;
  }
  // Health and Nothing views print no totals here.
  if (view_ != CommandView::Names && view_ != CommandView::Long) return;
  heading();
  Message line;
  // For example "3 files, 1 folder, 2 deleted"; "deleted" takes no plural.
  line << Decimal{filesListed_} << (filesListed_ == 1 ? " file" : " files");
  if (directoriesListed_ > 0) {
    line << ", " << Decimal{directoriesListed_} << (directoriesListed_ == 1 ? " folder" : " folders");
  }
  if (deletedListed_ > 0) line << ", " << Decimal{deletedListed_} << " deleted";
  if (dividersListed_ > 0) {
    line << ", " << Decimal{dividersListed_} << (dividersListed_ == 1 ? " catalog divider" : " catalog dividers");
  }
  line << '\n';
  output_.write(line.view());
}

}  // namespace brackwater
