#include "extract/write_plan.h"

namespace brackwater {

WritePlan planCopy(const FileEntry& facts, const RunSettings& settings) {
  WritePlan plan;
  plan.outputName << settings.namePrefix << facts.hostName.view();
  plan.writeLength = settings.keepTail ? facts.spannedLength : facts.dataLength;
  plan.evenIfEmpty = settings.keepGoing && facts.opened && facts.holdsNoData;
  if (settings.dropHeader && facts.kind.binary) {
    plan.skipBytes = kBinaryHeaderLength;
    plan.writeLength -= kBinaryHeaderLength;
  }
  return plan;
}

}  // namespace brackwater
