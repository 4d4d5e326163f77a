#pragma once

#include <memory>
#include <optional>

#include "fs/dos/catalog_entry.h"
#include "fs/dos/sector_ownership.h"
#include "fs/dos/track_sector_map.h"
#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/disk_image.h"

namespace brackwater {

// Reads a file through its track/sector map: sector p of the file from the
// disk, zeros for holes and past the map.
class DosFileReader final : public FileReader {
 public:
  DosFileReader(const DiskImage& image, VolumeEvents& events, const TrackSectorMap& map)
      : image_(image), events_(events), map_(map) {}
  int chunkSize() const override { return static_cast<int>(kSectorSize); }
  int chunkCount() const override { return map_.count(); }
  bool isHole(int piece) const override { return map_.at(piece).isNone(); }
  bool hasHoles() const override;
  const std::uint8_t* chunk(int piece) override;

 private:
  const DiskImage& image_;
  VolumeEvents& events_;
  const TrackSectorMap& map_;
};

// A DOS 3.3 or 3.2 volume whose VTOC passed its check: the catalog walk,
// each file's track/sector map, deleted files and the health check.
class DosVolume final : public Volume {
 public:
  DosVolume(const DiskImage& image, VolumeEvents& events)
      : image_(image), events_(events), reader_(image, events, map_) {}
  std::string_view fileSystemName() const override;
  Geometry geometry() const override { return image_.geometry(); }
  bool walk(VolumeEntryStep step) override;
  void setDeletedWanted(bool wanted) override { deletedWanted_ = wanted; }
  void setCatalogRules(CatalogRules rules) override { rules_ = rules; }
  FileReader& reader() override { return reader_; }
  HealthReport checkHealth() override;

 private:
  class Entry;
  bool asDosReads() const { return rules_ == CatalogRules::AsDosReads; }
  ListPlacement placement() const { return asDosReads() ? ListPlacement::ByChain : ListPlacement::ByOffset; }

  const DiskImage& image_;
  VolumeEvents& events_;
  TrackSectorMap map_;  // the file being read; rebuilt for each
  DosFileReader reader_;
  // DELETED: which live file holds which sector, once it is needed.
  std::optional<SectorOwnership> owners_;
  bool deletedWanted_ = false;
  CatalogRules rules_ = CatalogRules::Original;
};

// Whether the image holds a DOS volume: the VTOC's checks, each fault
// reported, then one verdict.
bool holdsDosVolume(const DiskImage& image, VolumeEvents& events);

}  // namespace brackwater
