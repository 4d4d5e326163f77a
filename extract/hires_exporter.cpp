#include "extract/hires_exporter.h"

namespace brackwater {

void HiresExporter::shapePlan(const FileEntry& facts, const RunSettings&, WritePlan& plan) const {
  plan.evenIfEmpty = false;  // only pictures
  if (facts.kind.binary && plan.writeLength == kHiresPictureLength) {
    plan.outputName << ".HIRES";
  } else {
    plan.writeLength = 0;
  }
}

}  // namespace brackwater
