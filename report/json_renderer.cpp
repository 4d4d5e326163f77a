#include "report/json_renderer.h"

namespace brackwater {

void JsonRenderer::loadStep(LoadStep) {}
void JsonRenderer::loadFailed(LoadFailure, std::int64_t, std::string_view) {}
void JsonRenderer::containerNote(std::string_view) {}
void JsonRenderer::containerLoaded(std::string_view, std::string_view, int) {}
void JsonRenderer::fault(const Fault&) {}
void JsonRenderer::volumeNumberRead(std::uint8_t) {}
void JsonRenderer::catalogSectorReached(SectorRef) {}
void JsonRenderer::listReached(SectorRef) {}
void JsonRenderer::listRead(int, int) {}
void JsonRenderer::mapTrimmed(int, int) {}
void JsonRenderer::mapBuilt(const TrackSectorMap&) {}
void JsonRenderer::usageText(std::string_view) {}
void JsonRenderer::inputRefused(std::string_view, std::string_view, std::string_view) {}
void JsonRenderer::noImageName() {}
void JsonRenderer::settingsChosen(const RunSettings&) {}
void JsonRenderer::libraryPairWouldReplaceImage(std::string_view, std::string_view) {}
void JsonRenderer::deletedEntrySkipped(const FileFacts&) {}
void JsonRenderer::entryStarted(const FileFacts&) {}
void JsonRenderer::entryListed(const FileFacts&) {}
void JsonRenderer::output(OutputEvent, std::string_view) {}
void JsonRenderer::hostReason(std::string_view) {}
void JsonRenderer::outputRenamed(std::string_view, std::string_view) {}
void JsonRenderer::runSucceeded() {}
void JsonRenderer::entryFailed(const FileFacts&) {}
void JsonRenderer::failureSummary(int, int) {}
void JsonRenderer::deletedEntryFound(const FileFacts&, const DeletedFileRecovery&) {}
void JsonRenderer::healthReported(const HealthReport&) {}
void JsonRenderer::runEnded(int) {}

}  // namespace brackwater
