/*
 * Writes one report line for each deleted file. The line has the word DELETED, then the entry's
 * listing line as it still reads, then, after a semicolon, what the recovery found. deletedLine
 * sends recoveries of blocks to deletedBlocksLine, which uses the ProDOS catalog line padded to 80
 * columns; everything else uses the DOS listing line. wordDoubtfulSectors is separate: it turns
 * the recovery's doubtful sectors into a wrapped sentence and emits nothing when the list is
 * empty.
 */
#include "report/deleted_text.h"

#include "report/dos_listing_line.h"
#include "report/prodos_catalog_text.h"

namespace brackwater {
namespace {

// A volume of blocks: its catalog line as the entry still tells it, then
// what became of the file.
DeletedLine deletedBlocksLine(const FileEntry& facts, const DeletedFileRecovery& recovery) {
  using Unrecovered = DeletedFileRecovery::Unrecovered;
  DeletedLine line;
  // The catalog line padded to its 80 columns, so that the ends line up.
  const CatalogText catalog = prodosCatalogLine(facts);
  line << "DELETED " << catalog.view();
  // Pads only a catalog line shorter than 80 characters, so a 60-character line gets 20 blanks; a
  // longer line is left whole and "; " follows it directly.
  for (std::size_t column = catalog.size(); column < 80; ++column) line << ' ';
  line << "; ";
  // Each unrecovered reason finishes the line by itself. Only Unrecovered::No goes on to the empty
  // check and the block count.
  switch (recovery.unrecovered) {
    case Unrecovered::Directory:
      line << "a directory, not recovered";
      return line;
    case Unrecovered::LargeFile:
      line << "not a seedling or sapling file, not recovered";
      return line;
    case Unrecovered::BlocksTaken:
      line << "some of its blocks are in use again, not recovered";
      return line;
    case Unrecovered::No:
      break;
  }
  // Checked before the count, so an empty file never reads as "its 0 blocks".
  if (recovery.outcome == FactsOutcome::Empty) {
    line << "it held no data";
    return line;
  }
  // Data and list counts add up here as blocks: one data block and one index block give "its 2
  // blocks are all still free".
  const int blocks = recovery.dataSectors + recovery.listSectors;
  if (blocks == 1) {
    line << "its one block is still free";
  } else {
    line << "its " << Decimal{blocks} << " blocks are all still free";
  }
  return line;
}

}  // namespace

DeletedLine deletedLine(const FileEntry& facts, const DeletedFileRecovery& recovery) {
  // Recoveries of blocks take their own wording; the rest of this function is for DOS volumes of
  // sectors.
  if (recovery.blocks) return deletedBlocksLine(facts, recovery);
  DeletedLine line;
  line << "DELETED " << listingLineOf(facts).view() << "; ";
  // Without a readable track/sector list nothing more is known, so this comes before the outcome
  // and the counts.
  if (!recovery.listsReadable) {
    line << "its track/sector list is gone";
    return line;
  }
  // An empty file says only this, even when listSectors is nonzero, as in the test's Empty case.
  if (recovery.outcome == FactsOutcome::Empty) {
    line << "it held no data";
    return line;
  }
  int sectors = recovery.dataSectors + recovery.listSectors;
  int doubtful = static_cast<int>(recovery.doubtfulSectors.size());
  // The count of doubtful sectors picks the phrase: none with one sector in all gives the
  // singular; none with more gives "all still free"; otherwise, for example, 2 doubtful of 3 data
  // plus 1 list gives "2 of its 4 sectors may have been reused".
  if (doubtful == 0 && sectors == 1) {
    line << "its one sector is still free";
  } else if (doubtful == 0) {
    line << "its " << Decimal{sectors} << " sectors are all still free";
  } else {
    line << Decimal{doubtful} << " of its " << Decimal{sectors} << (sectors == 1 ? " sector" : " sectors")
         << " may have been reused";
  }
  // Appended after whichever count phrase came before, not in place of it, so a Failed outcome
  // still reports the free sectors.
  if (recovery.outcome == FactsOutcome::Failed) line << "; its data cannot be read in full";
  return line;
}

void wordDoubtfulSectors(const FileEntry& facts, const DeletedFileRecovery& recovery, LineSink emit) {
  // With nothing doubtful no sentence is started, so emit is never called.
  if (recovery.doubtfulSectors.empty()) return;
  WrappedSentence sentence(emit);
  sentence.word(recovery.doubtfulSectors.size() == 1 ? "Sector" : "Sectors").words("of deleted");
  sentence.name(facts.shownName).words("that may have been reused:");
  sentence.sectors(recovery.doubtfulSectors).attach(".");
  sentence.finish();
}

}  // namespace brackwater
