#include "fs/dos/file_facts.h"
#include "fs/dos/locate_sector.h"

#include <cstring>
#include <string_view>

namespace brackwater {
namespace {

// A text file ends at its first zero byte, or where its first hole begins.
bool findTextLength(const TrackSectorMap& map, const DiskImage& image, VolumeEvents& events,
                    std::int32_t& length) {
  for (int position = 0; position < map.count(); ++position) {
    std::int32_t sectorStart = position * static_cast<std::int32_t>(kSectorSize);
    if (map.at(position).isNone()) {
      length = sectorStart;
      return true;
    }
    const Sector* sector = locateSector(image, events, map.at(position));
    if (sector == nullptr) return false;
    const void* zero = std::memchr(sector->data(), 0, kSectorSize);
    if (zero != nullptr) {
      length = sectorStart + static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - sector->data());
      return true;
    }
  }
  length = map.count() * static_cast<std::int32_t>(kSectorSize);
  return true;
}

// The header words from the first data sector. Position 0 being a hole is a
// fault of its own: the file cannot say how long it is.
bool readHeader(const TrackSectorMap& map, const DiskImage& image, VolumeEvents& events, HeaderWords& words) {
  SectorRef first = map.at(0);
  if (first.isNone()) {
    events.fault({FaultKind::NoFirstDataSector, Severity::Failure, {}, static_cast<std::uint32_t>(map.firstListOffset())});
    return false;
  }
  const Sector* sector = locateSector(image, events, first);
  if (sector == nullptr) return false;
  words = {readWord(&(*sector)[0]), readWord(&(*sector)[2])};
  return true;
}

}  // namespace

bool readFileHeader(const DiskImage& image, VolumeEvents& events, const TrackSectorMap& map, FileEntry& facts) {
  facts.hasHeader = false;
  if (!facts.kind.binary && !facts.kind.basic) return true;
  if (!readHeader(map, image, events, facts.header)) return false;
  facts.hasHeader = true;
  // A binary file's aux type in ProDOS terms is its load address. A type
  // that also has a BASIC bit is a BASIC program in those terms, and its
  // first word is a length, not an address.
  if (facts.kind.binary && !facts.kind.basic) {
    facts.auxType = facts.header.first;
    facts.auxTypeKnown = true;
  }
  return true;
}

FileEntry describeEntry(const CatalogEntry& entry) {
  FileEntry facts;
  catalogNames(entry, facts.shownName, facts.hostName);
  std::memcpy(facts.storedName.data(), entry.nameBytes(), kFileNameLength);
  std::uint8_t type = entry.typeByte();
  facts.nativeType = type;
  facts.typeLetters = typeLettersOf(type);
  facts.kind = fileKindOf(type);
  facts.fileType = prodosFileTypeOf(type);
  facts.auxTypeKnown = !(facts.kind.binary && !facts.kind.basic);
  facts.locked = entry.isLocked();
  facts.sectorCount = entry.sectorCount();
  return facts;
}

FactsOutcome readFileFacts(const DiskImage& image, VolumeEvents& events, TrackSectorMap& map,
                           const CatalogEntry& entry, FileEntry& facts, ListPlacement placement) {
  bool built = buildTrackSectorMap(map, image, events, entry.firstList(), placement);
  if (map.offsetContradicted()) {
    std::string_view name = facts.shownName.view();
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    events.listOffsetContradicted(name);
  }
  if (!built) return FactsOutcome::Failed;
  facts.opened = true;
  facts.holdsNoData = map.isEmpty();
  facts.indexSectors = map.listCount();
  if (map.isEmpty()) return FactsOutcome::Empty;

  std::uint8_t type = facts.nativeType;
  if (!readFileHeader(image, events, map, facts)) return FactsOutcome::Failed;
  facts.spannedLength = map.count() * static_cast<std::int32_t>(kSectorSize);
  facts.dataLength = facts.spannedLength;
  if (format::isBinaryFile(type)) facts.dataLength = facts.header.second + format::kBinaryHeaderLength;
  if (format::isBasicFile(type)) facts.dataLength = facts.header.first + format::kBasicHeaderLength;
  if (format::isTextFile(type) && !findTextLength(map, image, events, facts.dataLength)) {
    return FactsOutcome::Failed;
  }
  return FactsOutcome::Ready;
}

}  // namespace brackwater
