/*
 * Narrows the raw copy to HIRES pictures. A binary file planned at exactly 8,192 bytes gets the
 * ".HIRES" extension, and any other file has its write length set to zero, which leaves it out.
 */
#include "extract/hires_exporter.h"

namespace brackwater {

void HiresExporter::shapePlan(const FileEntry& facts, const OutputSettings&, WritePlan& plan) const {
  plan.evenIfEmpty = false;  // only pictures
  bool binary = facts.kind.binary || facts.kind.exact == FileKind::Exact::Binary;
  if (binary && plan.writeLength == kHiresPictureLength) {
    constexpr std::string_view kExtension = ".HIRES";
    plan.outputName << kExtension;
    plan.extensionLength = static_cast<std::uint8_t>(kExtension.size());
  } else {
    plan.writeLength = 0;
  }
}

}  // namespace brackwater
