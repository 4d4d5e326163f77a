#pragma once

namespace brackwater {

// The shape of a loaded volume: how many tracks, how many sectors per track.
// A 16-sector DOS 3.3 disk is 35 x 16; DOS 3.2 disks have 13 sectors per
// track; some DOS versions formatted 40 tracks.
struct Geometry {
  int tracks = 35;
  int sectorsPerTrack = 16;

  int sectorCount() const { return tracks * sectorsPerTrack; }
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

}  // namespace brackwater
