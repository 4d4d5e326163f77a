#include "extract/hires_exporter.h"

namespace brackwater {

void HiresExporter::shapePlan(const FileFacts& facts, const RunSettings&, WritePlan& plan) const {
  plan.evenIfEmpty = false;  // only pictures
  if (format::isBinaryFile(facts.typeByte) && plan.writeLength == kHiresPictureLength) {
    plan.outputName << ".HIRES";
  } else {
    plan.writeLength = 0;
  }
}

}  // namespace brackwater
