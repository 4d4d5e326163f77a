#include "extract/write_plan.h"

namespace brackwater {

std::string_view substituteHostName(std::string_view hostName, const OutputSettings& settings) {
  // The commands write every file, a name of blanks too.
  if (hostName.empty()) return settings.exportFiles || settings.plainData ? "_" : std::string_view();
  if (hostName == ".") return "_";
  if (hostName == "..") return "__";
  return {};
}

namespace {

// The ProDOS types whose files hold no header of the kind DOS puts first:
// a binary file's load address and length become its aux type and its end
// of file, a BASIC program's length its end of file.
constexpr std::uint8_t kBinaryType = 0x06;
constexpr std::uint8_t kIntegerBasicType = 0xFA;
constexpr std::uint8_t kApplesoftType = 0xFC;

// The bytes in front of the data that KEEPTYPES leaves out.
std::int32_t headerLeftOutForType(const FileEntry& facts) {
  if (!facts.hasHeader || headerLengthInData(facts) == 0) return 0;
  if (facts.fileType == kBinaryType) return kBinaryHeaderLength;
  if (facts.fileType == kIntegerBasicType || facts.fileType == kApplesoftType) return kBasicHeaderLength;
  return 0;
}

}  // namespace

TypeTag typeTag(std::uint8_t fileType, std::uint16_t auxType, bool resourceFork) {
  constexpr char kDigits[] = "0123456789abcdef";
  TypeTag tag;
  tag << '#' << kDigits[fileType >> 4] << kDigits[fileType & 0xF];
  for (int shift = 12; shift >= 0; shift -= 4) tag << kDigits[(auxType >> shift) & 0xF];
  if (resourceFork) tag << 'r';
  return tag;
}

bool keepsFileType(ExportForm form) { return form == ExportForm::Copy; }

void appendTypeTag(const FileEntry& facts, WritePlan& plan) {
  TypeTag tag = typeTag(facts.fileType, facts.auxType, facts.isResourceFork);
  plan.outputName << tag.view();
  plan.extensionLength = static_cast<std::uint8_t>(plan.extensionLength + tag.size());
}

WritePlan planCopy(const FileEntry& facts, const OutputSettings& settings) {
  WritePlan plan;
  plan.outputName << settings.namePrefix << facts.hostFolders.view() << facts.hostName.view();
  plan.writeLength = settings.keepTail ? facts.spannedLength : facts.dataLength;
  plan.evenIfEmpty = facts.opened && (facts.emptyIsAFile || (settings.keepGoing && facts.holdsNoData));
  if (settings.dropHeader && facts.kind.binary) plan.skipBytes = kBinaryHeaderLength;
  if (settings.keepTypes || settings.plainData) plan.skipBytes = headerLeftOutForType(facts);
  plan.writeLength -= plan.skipBytes;
  return plan;
}

}  // namespace brackwater
