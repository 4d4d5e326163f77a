#include "extract/printshop_exporter.h"

#include "extract/library_pair.h"
#include "extract/raw_exporter.h"

namespace brackwater {

void PrintshopExporter::shapePlan(const FileEntry&, const RunSettings&, WritePlan& plan) const {
  plan.evenIfEmpty = false;  // only pictures
  if (plan.skipBytes == 0) {
    plan.writeLength -= kBinaryHeaderLength;
    plan.skipBytes = kBinaryHeaderLength;
  }
  if (plan.writeLength != kPrintshopShortPicture && plan.writeLength != kPrintshopLongPicture) {
    plan.writeLength = 0;
  }
}

// The picture goes into the library pair with its name record, or neither does.
bool PrintshopExporter::write(Extraction& run, const FileEntry& facts, WritePlan& plan) const {
  LibraryPairPicture picture;
  switch (openLibraryPair(run.files, run.settings, nameRecordOf(facts.shownName), picture)) {
    case PairOpening::CannotOpen:
      reportUnopenedOutput(run, plan.outputName);
      return true;
    case PairOpening::CannotStoreName:
      run.events.output(OutputEvent::WriteFailed, plan.outputName.view());
      return false;
    case PairOpening::Opened:
      break;
  }
  run.slots.outputStream = std::move(picture.dataFile);
  if (plan.writeLength == kPrintshopLongPicture) plan.skipBytes += kPrintshopLongPictureLead;
  plan.writeLength = kPictureRecordSize;
  run.bytesWritten = 0;
  if (writeChunks(run, facts, plan, *run.slots.outputStream) && finishOutput(run, plan.outputName)) {
    run.events.outputWritten(plan.outputName.view(), run.bytesWritten);
    return true;
  }
  run.slots.outputStream.reset();
  takeBackPicture(run.files, run.settings, picture);
  return false;
}

}  // namespace brackwater
