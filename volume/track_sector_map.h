#pragma once

#include <array>
#include <cstdint>

#include "common/console.h"
#include "volume/disk_image.h"

namespace brackwater {

// Where each 256-byte piece of a file lies on the disk: file sector position
// p (bytes 256p to 256p+255 of the file) maps to a disk sector, or to (0, 0)
// where the file has a hole. Built from the file's chain of track/sector
// lists; one map serves the whole run and is rebuilt for every file.
class TrackSectorMap {
 public:
  static constexpr int kPositions = 65536;

  SectorRef at(int position) const { return entries_[static_cast<std::size_t>(position)]; }
  // Positions the file spans: 0, or one past its last non-(0, 0) entry.
  int count() const { return count_; }
  // The file holds no data at all.
  bool isEmpty() const { return isEmpty_; }

  friend bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, Console& console,
                                  bool verbose, SectorRef firstList);

 private:
  void clear();
  bool storeList(const Sector& list, Console& console, bool verbose);
  void trim(Console& console, bool verbose);
  void printSectorsUsed(Console& console) const;

  std::array<SectorRef, kPositions> entries_{};
  int count_ = 0;
  bool isEmpty_ = false;
  // The positions the last build wrote to; everything outside is (0, 0),
  // so clearing for the next file touches only these.
  int writtenBegin_ = 0;
  int writtenEnd_ = 0;
};

// Follows the chain of lists from `firstList` and assembles the file's map.
// Fails, after saying why, when a list sector is off the disk, the chain
// loops back to a list already read, or the lists reach past position 65,535.
bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, Console& console, bool verbose,
                         SectorRef firstList);

}  // namespace brackwater
