#include "extract/write_plan.h"

namespace brackwater {

WritePlan planCopy(const FileFacts& facts, const RunSettings& settings) {
  WritePlan plan;
  plan.outputName << settings.namePrefix << facts.hostName.view();
  plan.writeLength = settings.keepTail ? facts.spannedLength : facts.dataLength;
  plan.evenIfEmpty = settings.keepGoing && facts.map != nullptr && facts.map->isEmpty();
  if (settings.dropHeader && format::isBinaryFile(facts.typeByte)) {
    plan.skipBytes = format::kBinaryHeaderLength;
    plan.writeLength -= format::kBinaryHeaderLength;
  }
  return plan;
}

}  // namespace brackwater
