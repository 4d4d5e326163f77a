#pragma once

// NIB files: no header, 35 tracks of disk bytes as the controller delivered
// them (the self-sync bytes' extra zero bits are gone), each track buffer a
// little longer than the track, so it may start anywhere on the ring and
// hold part of it twice.

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/nibble_track.h"
#include "image/sector_status.h"

namespace brackwater {

inline constexpr int kNibTracks = 35;
inline constexpr std::size_t kNibTrackBytes = 6656;
inline constexpr std::size_t kShortNibTrackBytes = 6384;  // the ".nb2" variant

// The track length of a NIB file of `fileSize` bytes; 0 when no NIB file is
// that long.
std::size_t nibTrackLength(std::size_t fileSize);

// 13-sector when D5 AA B5 address prologues outnumber D5 AA 96 ones over
// all the tracks.
SectorFormat nibSectorFormat(std::span<const std::uint8_t> tracks);

// The disk bytes of track `track` of the NIB tracks at `tracks` (kNibTracks
// of `trackLength` bytes): a ring.
TrackBytes nibTrackBytes(const std::uint8_t* tracks, std::size_t trackLength, int track);

}  // namespace brackwater
