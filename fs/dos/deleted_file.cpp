#include "fs/dos/deleted_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fs/dos/quiet_volume_events.h"
#include "fs/dos/sector_ownership.h"

namespace brackwater {
namespace {

bool inDiskOrder(SectorRef a, SectorRef b) {
  return a.track != b.track ? a.track < b.track : a.sector < b.sector;
}

bool isDoubtful(const DiskImage& image, const SectorOwnership& owners, SectorRef ref) {
  // A sector off the disk is nobody's; reading the file reports it.
  if (!image.contains(ref)) return false;
  return owners.ownerOf(ref).kind != OwnerKind::Nobody || !owners.isMarkedFree(ref);
}

// The file's data and list sectors, counted, and those in doubt gathered.
void weighSectors(const DiskImage& image, const SectorOwnership& owners, const TrackSectorMap& map,
                  SectorRef firstList, DeletedFileRecovery& recovery) {
  for (int position = 0; position < map.count(); ++position) {
    SectorRef data = map.at(position);
    if (data.isNone()) continue;
    ++recovery.dataSectors;
    if (isDoubtful(image, owners, data)) recovery.doubtfulSectors.push_back(data);
  }
  // The map was built from this very chain, so each of its lists is on the
  // disk, readable, and met once.
  SectorRef list = firstList;
  for (int k = 0; k < map.listCount(); ++k) {
    ++recovery.listSectors;
    if (isDoubtful(image, owners, list)) recovery.doubtfulSectors.push_back(list);
    const Sector& bytes = image.sectorAt(list);
    list = {bytes[format::kListNextLink], bytes[format::kListNextLink + 1]};
  }
  std::vector<SectorRef>& doubtful = recovery.doubtfulSectors;
  std::sort(doubtful.begin(), doubtful.end(), inDiskOrder);
  doubtful.erase(std::unique(doubtful.begin(), doubtful.end()), doubtful.end());
}

}  // namespace

FileEntry describeDeletedEntry(const CatalogEntry& entry) {
  FileEntry facts = describeEntry(entry);
  facts.storedNameLength = static_cast<std::uint8_t>(kFileNameLength - 1);
  FileName asItWas(facts.shownName.view().substr(0, kFileNameLength - 1));
  facts.shownName = asItWas << ' ';
  facts.hostName = fixedName(facts.shownName);
  return facts;
}

DeletedFileRecovery recoverDeletedFile(const DiskImage& image, const SectorOwnership& owners,
                                       const CatalogEntry& entry, TrackSectorMap& map, FileEntry& facts,
                                       ListPlacement placement) {
  DeletedFileRecovery recovery;
  const std::uint8_t* bytes = entry.bytes();
  recovery.firstList = {bytes[format::kEntryDeletedListTrack], bytes[format::kEntryFirstList + 1]};
  // Track 0 sector 0 is never a list: the track byte was lost.
  if (recovery.firstList.isNone()) return recovery;

  // The file's facts are read as a live file's, from a copy of the entry with
  // the list's track back where DOS first wrote it.
  std::array<std::uint8_t, format::kEntrySize> restored;
  std::memcpy(restored.data(), bytes, restored.size());
  restored[format::kEntryFirstList] = recovery.firstList.track;
  FileEntry read = facts;
  read.opened = false;
  QuietVolumeEvents quiet;
  FactsOutcome outcome = readFileFacts(image, quiet, map, CatalogEntry(restored.data()), read, placement);
  // The file counts as opened once the whole chain has been followed,
  // whatever the header and length then gave.
  if (!read.opened) return recovery;

  recovery.listsReadable = true;
  recovery.outcome = outcome;
  facts.opened = true;
  facts.holdsNoData = read.holdsNoData;
  facts.indexSectors = read.indexSectors;
  facts.auxType = read.auxType;
  facts.auxTypeKnown = read.auxTypeKnown;
  facts.hasHeader = read.hasHeader;
  facts.header = read.header;
  facts.dataLength = read.dataLength;
  facts.spannedLength = read.spannedLength;
  weighSectors(image, owners, map, recovery.firstList, recovery);
  return recovery;
}

}  // namespace brackwater
