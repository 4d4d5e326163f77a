#include "extract/exporter.h"

#include "extract/hires_exporter.h"
#include "extract/printshop_exporter.h"
#include "extract/raw_exporter.h"
#include "extract/readable_exporter.h"

namespace brackwater {
namespace {

bool isWritten(const RunSettings& settings, const FileEntry& facts, const WritePlan& plan) {
  if (!settings.dumpFiles) return false;
  if (settings.textFilesOnly && !facts.kind.text) return false;
  if (facts.hostName.empty()) return false;
  return plan.writeLength > 0 || (plan.evenIfEmpty && plan.writeLength == 0);
}

// The output would replace the very file the disk is being read from.
bool isTheDiskImage(Extraction& run, const OutputName& outputName) {
  if (!run.imageIdentity) return false;
  std::optional<FileIdentity> output = run.files.identify(outputName.c_str());
  return output && *output == *run.imageIdentity;
}

// A name that an earlier file of this run was written under gets "~2",
// "~3"... so that no file of the run replaces another.
void keepApartFromEarlierFiles(Extraction& run, WritePlan& plan) {
  if (run.writtenNames.empty() || run.writtenNames.count(std::string(plan.outputName.view())) == 0) return;
  OutputName given;
  for (int number = 2;; ++number) {
    given.clear();
    given << plan.outputName.view() << '~' << Decimal{number};
    if (run.writtenNames.count(std::string(given.view())) == 0) break;
  }
  run.events.outputRenamed(plan.outputName.view(), given.view());
  plan.outputName = given;
}

}  // namespace

void reportUnopenedOutput(Extraction& run, const OutputName& outputName) {
  run.events.output(OutputEvent::CannotOpen, outputName.view());
  if (run.events.wantsSteps()) run.events.hostReason(run.files.lastError());
  run.outputFailed = true;
}

const Exporter& exporterFor(const RunSettings& settings) {
  static const RawExporter raw;
  static const HiresExporter hires;
  static const PrintshopExporter printshop;
  static const ReadableExporter readable;
  if (settings.exportFiles) return readable;
  if (settings.printShop) return printshop;
  if (settings.hires) return hires;
  return raw;
}

bool exportFile(Extraction& run, const FileEntry& facts, std::string_view nameSuffix) {
  const Exporter& exporter = exporterFor(run.settings);
  WritePlan plan = planCopy(facts, run.settings);
  plan.outputName << nameSuffix;
  exporter.shapePlan(facts, run.settings, plan);
  return exportPlanned(run, exporter, facts, plan);
}

bool exportPlanned(Extraction& run, const Exporter& exporter, const FileEntry& facts, WritePlan& plan) {
  if (!isWritten(run.settings, facts, plan)) {
    if (run.events.wantsSteps()) run.events.output(OutputEvent::NotWriting, plan.outputName.view());
    return true;
  }
  bool intoLibraryPair = run.settings.printShop && !run.settings.exportFiles;
  if (!intoLibraryPair) keepApartFromEarlierFiles(run, plan);
  if (!intoLibraryPair && isTheDiskImage(run, plan.outputName)) {
    run.events.output(OutputEvent::IsTheDiskImage, plan.outputName.view());
    run.outputFailed = true;
    return true;
  }
  if (run.events.wantsSteps()) run.events.output(OutputEvent::Opening, plan.outputName.view());
  return exporter.write(run, facts, plan);
}

}  // namespace brackwater
