#include "report/deleted_text.h"

#include "report/listing_line.h"

namespace brackwater {

DeletedLine deletedLine(const FileEntry& facts, const DeletedFileRecovery& recovery) {
  DeletedLine line;
  line << "DELETED " << listingLineOf(facts).view() << "; ";
  if (!recovery.listsReadable) {
    line << "its track/sector list is gone";
    return line;
  }
  if (recovery.outcome == FactsOutcome::Empty) {
    line << "it held no data";
    return line;
  }
  int sectors = recovery.dataSectors + recovery.listSectors;
  int doubtful = static_cast<int>(recovery.doubtfulSectors.size());
  if (doubtful == 0 && sectors == 1) {
    line << "its one sector is still free";
  } else if (doubtful == 0) {
    line << "its " << Decimal{sectors} << " sectors are all still free";
  } else {
    line << Decimal{doubtful} << " of its " << Decimal{sectors} << (sectors == 1 ? " sector" : " sectors")
         << " may have been reused";
  }
  if (recovery.outcome == FactsOutcome::Failed) line << "; its data cannot be read in full";
  return line;
}

void wordDoubtfulSectors(const FileEntry& facts, const DeletedFileRecovery& recovery, LineSink emit) {
  if (recovery.doubtfulSectors.empty()) return;
  WrappedSentence sentence(emit);
  sentence.word(recovery.doubtfulSectors.size() == 1 ? "Sector" : "Sectors").words("of deleted");
  sentence.name(facts.shownName).words("that may have been reused:");
  sentence.sectors(recovery.doubtfulSectors).attach(".");
  sentence.finish();
}

}  // namespace brackwater
