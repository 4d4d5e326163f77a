#include "extract/exporter.h"

#include "extract/hires_exporter.h"
#include "extract/printshop_exporter.h"
#include "extract/raw_exporter.h"
#include "extract/readable_exporter.h"

namespace brackwater {
namespace {

bool isWritten(const OutputSettings& settings, const FileEntry& facts, const WritePlan& plan, bool substituted) {
  if (!settings.dumpFiles) return false;
  if (settings.textFilesOnly && !facts.kind.text) return false;
  if (facts.hostName.empty() && !substituted) return false;
  return plan.writeLength > 0 || (plan.evenIfEmpty && plan.writeLength == 0);
}

// The output would replace the very file the disk is being read from.
bool isTheDiskImage(Extraction& run, const OutputName& outputName) {
  if (!run.output.imageIdentity) return false;
  std::optional<FileIdentity> output = run.files.identify(outputName.c_str());
  return output && *output == *run.output.imageIdentity;
}

// The name planned from a host name that cannot be written as it is, and
// why it was replaced.
struct Substitution {
  OutputName wanted;
  RenameReason reason;
};

// A name that an earlier file of this run was written under gets "~2",
// "~3"... before the extension the exporter added, so that no file of the
// run replaces another and each keeps its extension. One line says what the
// file was to be called and what it is called, whichever rule renamed it.
void keepApartFromEarlierFiles(Extraction& run, WritePlan& plan, const Substitution* substitution) {
  bool taken = !run.output.writtenNames.empty() && run.output.writtenNames.count(std::string(plan.outputName.view())) != 0;
  if (taken) {
    std::string_view name = plan.outputName.view();
    std::string_view stem = name.substr(0, name.size() - plan.extensionLength);
    std::string_view extension = name.substr(stem.size());
    OutputName given;
    for (int number = 2;; ++number) {
      given.clear();
      given << stem << '~' << Decimal{number} << extension;
      if (run.output.writtenNames.count(std::string(given.view())) == 0) break;
    }
    if (substitution == nullptr) run.events.outputRenamed(name, given.view(), RenameReason::AlreadyWritten);
    plan.outputName = given;
  }
  if (substitution != nullptr) {
    run.events.outputRenamed(substitution->wanted.view(), plan.outputName.view(), substitution->reason);
  }
}

// The folders a file's path puts it in, made under the prefix as they are
// first needed. False when one could not be made.
bool madeFolders(Extraction& run, const FileEntry& facts) {
  std::string_view folders = facts.hostFolders.view();
  if (folders.empty()) return true;
  OutputName path;
  path << run.settings.namePrefix;
  for (std::size_t at = 0; at < folders.size();) {
    std::size_t slash = folders.find('/', at);
    if (slash == std::string_view::npos) slash = folders.size();
    path << folders.substr(at, slash - at);
    std::string made(path.view());
    if (run.output.madeFolders.count(made) == 0) {
      if (!run.files.makeFolder(path.c_str())) return false;
      run.output.madeFolders.insert(std::move(made));
    }
    path << '/';
    at = slash + 1;
  }
  return true;
}

bool exportChecked(Extraction& run, const Exporter& exporter, const FileEntry& facts, WritePlan& plan,
                   const Substitution* substitution) {
  if (!isWritten(run.settings, facts, plan, substitution != nullptr)) {
    if (run.events.wantsSteps()) run.events.output(OutputEvent::NotWriting, plan.outputName.view());
    return true;
  }
  bool intoLibraryPair = run.settings.buildsLibraryPair();
  if (!intoLibraryPair) keepApartFromEarlierFiles(run, plan, substitution);
  if (!intoLibraryPair && isTheDiskImage(run, plan.outputName)) {
    run.events.output(OutputEvent::IsTheDiskImage, plan.outputName.view());
    run.tally.outputFailed = true;
    return true;
  }
  if (run.events.wantsSteps()) run.events.output(OutputEvent::Opening, plan.outputName.view());
  if (!intoLibraryPair && !madeFolders(run, facts)) {
    reportUnopenedOutput(run, plan.outputName);
    return true;
  }
  return exporter.write(run, facts, plan);
}

// A DOS text file ends at its first zero byte, but a random-access one
// holds records past it, each padded with zeros: when any byte past that
// end is not zero (or the file has holes), every sector it spans is its
// data. A piece that cannot be had is reported here, and the file ends at
// its first zero byte.
bool holdsRecordsPastItsEnd(Extraction& run, const FileEntry& facts) {
  if (facts.form != CatalogForm::Dos || !facts.kind.text) return false;
  if (facts.spannedLength <= facts.dataLength) return false;
  FileReader& reader = *run.reader;
  if (reader.hasHoles()) return true;
  const std::int32_t pieceSize = reader.chunkSize();
  for (int piece = facts.dataLength / pieceSize; piece < reader.chunkCount(); ++piece) {
    const std::uint8_t* bytes = reader.chunk(piece);
    if (bytes == nullptr) return false;
    std::int32_t from = piece == facts.dataLength / pieceSize ? facts.dataLength % pieceSize : 0;
    for (std::int32_t at = from; at < pieceSize; ++at) {
      if (bytes[at] != 0) return true;
    }
  }
  return false;
}

}  // namespace

void reportUnopenedOutput(Extraction& run, const OutputName& outputName) {
  run.events.output(OutputEvent::CannotOpen, outputName.view());
  if (run.events.wantsHostReasons()) run.events.hostReason(run.files.lastError());
  run.tally.outputFailed = true;
}

const Exporter& exporterFor(const OutputSettings& settings) {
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
  // A listing writes nothing, and unless it shows every step says nothing of it.
  if (!run.settings.dumpFiles && !run.events.wantsSteps()) return true;
  const Exporter& exporter = exporterFor(run.settings);
  WritePlan plan = planCopy(facts, run.settings);
  if (run.settings.plainData && !run.settings.exportFiles && holdsRecordsPastItsEnd(run, facts)) {
    plan.writeLength = facts.spannedLength - plan.skipBytes;
  }
  plan.outputName << nameSuffix;
  exporter.shapePlan(facts, run.settings, plan);
  bool intoLibraryPair = run.settings.buildsLibraryPair();
  // The type ends the name, after a deleted file's mark and any extension,
  // where other tools look for it.
  if (run.settings.keepTypes && !intoLibraryPair && keepsFileType(plan.form)) appendTypeTag(facts, plan);
  std::string_view hostName = facts.hostName.view();
  std::string_view substitute = intoLibraryPair ? std::string_view() : substituteHostName(hostName, run.settings);
  if (substitute.empty()) return exportChecked(run, exporter, facts, plan, nullptr);
  // The substitute takes the host name's place between the prefix and
  // whatever followed it.
  Substitution substitution{plan.outputName, hostName.empty() ? RenameReason::BlankName : RenameReason::NamesFolder};
  std::string_view wanted = substitution.wanted.view();
  std::size_t nameStart = run.settings.namePrefix.size();
  plan.outputName.clear();
  plan.outputName << wanted.substr(0, nameStart) << substitute << wanted.substr(nameStart + hostName.size());
  FileEntry renamed = facts;
  renamed.hostName = FileName(substitute);
  return exportChecked(run, exporter, renamed, plan, &substitution);
}

bool exportPlanned(Extraction& run, const Exporter& exporter, const FileEntry& facts, WritePlan& plan) {
  return exportChecked(run, exporter, facts, plan, nullptr);
}

}  // namespace brackwater
