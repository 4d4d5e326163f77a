#include "extract/write_plan.h"

namespace brackwater {

std::string_view substituteHostName(std::string_view hostName, const RunSettings& settings) {
  if (hostName.empty()) return settings.exportFiles ? "_" : std::string_view();
  if (hostName == ".") return "_";
  if (hostName == "..") return "__";
  return {};
}

WritePlan planCopy(const FileEntry& facts, const RunSettings& settings) {
  WritePlan plan;
  plan.outputName << settings.namePrefix << facts.hostFolders.view() << facts.hostName.view();
  plan.writeLength = settings.keepTail ? facts.spannedLength : facts.dataLength;
  plan.evenIfEmpty = facts.opened && (facts.emptyIsAFile || (settings.keepGoing && facts.holdsNoData));
  if (settings.dropHeader && facts.kind.binary) {
    plan.skipBytes = kBinaryHeaderLength;
    plan.writeLength -= kBinaryHeaderLength;
  }
  return plan;
}

}  // namespace brackwater
