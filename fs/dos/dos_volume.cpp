#include "fs/dos/dos_volume.h"

#include "fs/dos/catalog_walk.h"
#include "fs/dos/deleted_file.h"
#include "fs/dos/file_facts.h"
#include "fs/dos/health_check.h"
#include "fs/dos/locate_sector.h"
#include "fs/dos/vtoc.h"

namespace brackwater {
namespace {

const Sector kZeroSector{};  // stands in for holes and positions past the map

}  // namespace

bool DosFileReader::hasHoles() const {
  for (int position = 0; position < map_.count(); ++position) {
    if (map_.at(position).isNone()) return true;
  }
  return false;
}

const std::uint8_t* DosFileReader::chunk(int piece) {
  if (piece >= map_.count() || map_.at(piece).isNone()) return kZeroSector.data();
  const Sector* sector = locateSector(image_, events_, map_.at(piece));
  return sector != nullptr ? sector->data() : nullptr;
}

class DosVolume::Entry final : public VolumeEntry {
 public:
  Entry(DosVolume& volume, const CatalogEntry& entry) : volume_(volume), entry_(entry) {}
  State state() const override {
    switch (entry_.kind()) {
      case CatalogEntry::Kind::Live: return State::Live;
      case CatalogEntry::Kind::Deleted: return State::Deleted;
      case CatalogEntry::Kind::Unused: break;
    }
    return State::Unused;
  }
  FileEntry describe() const override {
    FileEntry facts = describeEntry(entry_);
    facts.divider = isDivider();
    return facts;
  }
  FactsOutcome open(FileEntry& entry) override {
    if (isDivider()) {
      // Nothing to read: DOS's CATALOG shows the line and nothing more.
      entry.divider = true;
      entry.opened = true;
      entry.holdsNoData = true;
      entry.indexSectors = 0;
      return FactsOutcome::Empty;
    }
    return readFileFacts(volume_.image_, volume_.events_, volume_.map_, entry_, entry, volume_.placement());
  }
  DeletedFileRecovery recover(FileEntry& entry) override {
    // Which live file holds which sector is known once, for every deleted
    // entry of the run.
    if (!volume_.owners_) volume_.owners_ = SectorOwnership::of(volume_.image_);
    entry = describeDeletedEntry(entry_);
    return recoverDeletedFile(volume_.image_, *volume_.owners_, entry_, volume_.map_, entry, volume_.placement());
  }

 private:
  // A catalog divider, under the rules DOS reads by: a live entry whose list
  // lies off the disk and that counts no sectors.
  bool isDivider() const {
    return volume_.asDosReads() && entry_.kind() == CatalogEntry::Kind::Live &&
           !volume_.image_.contains(entry_.firstList()) && entry_.sectorCount() == 0;
  }

  DosVolume& volume_;
  const CatalogEntry& entry_;
};

std::string_view DosVolume::fileSystemName() const {
  return image_.geometry().sectorsPerTrack == 13 ? "DOS 3.2" : "DOS 3.3";
}

bool DosVolume::walk(VolumeEntryStep step) {
  // DOS's CATALOG ends at the first entry never used; the entries after it
  // are read only when deleted ones are wanted.
  bool stopAtNeverUsed = asDosReads() && !deletedWanted_;
  return walkCatalog(
      image_, events_,
      [this, step](const CatalogEntry& catalogEntry) {
        Entry entry(*this, catalogEntry);
        return step(entry);
      },
      stopAtNeverUsed);
}

HealthReport DosVolume::checkHealth() { return checkVolumeHealth(image_); }

bool holdsDosVolume(const DiskImage& image, VolumeEvents& events) {
  // No DOS volume is larger than 40 tracks of 16 sectors; the containers
  // that hand over a 5.25" disk give no more.
  Geometry geometry = image.geometry();
  if (geometry.tracks > kMaxTracks || geometry.sectorsPerTrack > kMaxSectorsPerTrack) return false;
  return checkVolume(image, events);
}

}  // namespace brackwater
