#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "host/zeroed_array.h"
#include "image/disk_image.h"
#include "fs/volume_events.h"

namespace brackwater {

// Where a track/sector list's pairs go in the file: at the sector offset the
// list gives, or at its place in the chain (list k at 122k), as DOS reads it.
enum class ListPlacement : std::uint8_t { ByOffset, ByChain };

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
  // Every position the file spans, in order.
  std::span<const SectorRef> places() const { return {entries_.data(), static_cast<std::size_t>(count_)}; }
  // The file holds no data at all.
  bool isEmpty() const { return isEmpty_; }
  // The lists read for the file, and the sector offset the first one gives.
  int listCount() const { return listCount_; }
  int firstListOffset() const { return firstListOffset_; }
  // Placed by chain: some list's sector offset was not its place in the chain.
  bool offsetContradicted() const { return offsetContradicted_; }

  friend bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, VolumeEvents& events,
                                  SectorRef firstList, ListPlacement placement);

 private:
  void clear();
  // `steps`: the events want the steps of the build.
  bool storeList(const Sector& list, VolumeEvents& events, bool steps, ListPlacement placement);
  void trim(VolumeEvents& events, bool steps);
  // One past the last entry that names a sector, looked for from the end.
  int trailingEnd() const;

  ZeroedArray<SectorRef, kPositions> entries_;
  int count_ = 0;
  bool isEmpty_ = false;
  int listCount_ = 0;
  int firstListOffset_ = 0;
  bool offsetContradicted_ = false;
  // The positions the last build wrote to; everything outside is (0, 0),
  // so clearing for the next file touches only these.
  int writtenBegin_ = 0;
  int writtenEnd_ = 0;
};

// Follows the chain of lists from `firstList` and assembles the file's map.
// Fails, after reporting why, when a list sector is off the disk or
// unreadable, the chain loops back to a list already read, or the lists
// reach past position 65,535. Each list's pairs are placed as `placement`
// says.
bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, VolumeEvents& events, SectorRef firstList,
                         ListPlacement placement = ListPlacement::ByOffset);

}  // namespace brackwater
