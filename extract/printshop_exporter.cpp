/*
 * Decides and writes the pictures of PRINTSHOP mode. shapePlan keeps only files whose data past
 * the 4-byte header is 576 or 605 bytes; write then adds the file's name record to the pair's name
 * file and its 572-byte picture record to the data file, opening the pair on the first picture.
 * The pair's failure state carries over from file to file, and finishLibraryPair must run after
 * the walk to place or discard what was built.
 */
#include "extract/printshop_exporter.h"

#include "extract/library_pair.h"
#include "extract/raw_exporter.h"

namespace brackwater {

void PrintshopExporter::shapePlan(const FileEntry& facts, const OutputSettings&, WritePlan& plan) const {
  plan.evenIfEmpty = false;  // only pictures
  // On DOS a header not yet skipped comes off, so 609 bytes become 605.
  if (plan.skipBytes == 0 && facts.form == CatalogForm::Dos) {
    plan.writeLength -= kBinaryHeaderLength;
    plan.skipBytes = kBinaryHeaderLength;
  }
  // Elsewhere only binary files are kept; everything else is dropped before the length test.
  if (facts.form != CatalogForm::Dos && facts.kind.exact != FileKind::Exact::Binary) plan.writeLength = 0;
  if (plan.writeLength != kPrintshopShortPicture && plan.writeLength != kPrintshopLongPicture) {
    plan.writeLength = 0;
  }
}

// The picture goes into the pair being built with its name record. Once a
// picture has failed, the pair will not be placed, and no later picture is
// stored: each says so as the first failure did.
bool PrintshopExporter::write(Extraction& run, const FileEntry& facts, WritePlan& plan) const {
  LibraryPairBuild& pair = run.libraryPair;
  using Failure = LibraryPairBuild::Failure;
  if (pair.failure == Failure::None && !pair.started() && !startLibraryPair(run.files, run.settings, pair)) {
    pair.failure = Failure::CannotOpen;
  }
  switch (pair.failure) {
    case Failure::CannotOpen:
      reportUnopenedOutput(run, plan.outputName);
      // True lets the walk go on after the report.
      return true;
    case Failure::WriteFailed:
      run.events.output(OutputEvent::WriteFailed, plan.outputName.view());
      return false;
    case Failure::None:
      break;
  }
  NameRecord nameRecord = nameRecordOf(facts.shownName);
  const auto* nameBytes = reinterpret_cast<const std::uint8_t*>(nameRecord.data());
  // A 605-byte picture starts 33 bytes later, so a skip of 4 becomes 37 and both sizes read one
  // record.
  if (plan.writeLength == kPrintshopLongPicture) plan.skipBytes += kPrintshopLongPictureLead;
  plan.writeLength = kPictureRecordSize;
  // Reset so the count reported below is this picture's record alone, not the run's bytes so far.
  run.output.bytesWritten = 0;
  if (pair.nameFile->write(nameBytes, nameRecord.size()) != nameRecord.size()) {
    run.events.output(OutputEvent::WriteFailed, plan.outputName.view());
  } else if (writeChunks(run, facts, plan, *pair.dataFile)) {
    run.events.outputWritten(plan.outputName.view(), run.output.bytesWritten);
    return true;
  }
  pair.failure = Failure::WriteFailed;
  discardLibraryPair(run.files, pair);
  return false;
}

bool finishLibraryPair(Extraction& run) {
  LibraryPairBuild& pair = run.libraryPair;
  if (pair.failure != LibraryPairBuild::Failure::None) {
    discardLibraryPair(run.files, pair);
    return false;
  }
  switch (placeLibraryPair(run.files, run.settings, pair)) {
    case PairPlacing::Placed:
    case PairPlacing::Removed:
      return true;
    case PairPlacing::NameFileFailed:
      run.events.output(OutputEvent::WriteFailed, run.settings.nameFilePath);
      return false;
    case PairPlacing::DataFileFailed:
      run.events.output(OutputEvent::WriteFailed, run.settings.dataFilePath);
      return false;
  }
  return false;
}

}  // namespace brackwater
