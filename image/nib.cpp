/*
 * Turns a NIB file's size into its track length, picks the sector format by counting address
 * prologues over all the tracks, and hands out each track as a circular slice.
 */
#include "image/nib.h"

namespace brackwater {

std::size_t nibTrackLength(std::size_t fileSize) {
  // 35 × 6656 = 232,960 bytes, or 35 × 6384 = 223,440 bytes for the short variant.
  if (fileSize == kNibTracks * kNibTrackBytes) return kNibTrackBytes;
  if (fileSize == kNibTracks * kShortNibTrackBytes) return kShortNibTrackBytes;
  return 0;
}

SectorFormat nibSectorFormat(std::span<const std::uint8_t> tracks) {
  return countAddressPrologues(tracks.data(), tracks.size()).format();
}

TrackBytes nibTrackBytes(const std::uint8_t* tracks, std::size_t trackLength, int track) {
  // Track 2 of 6656-byte tracks starts at 13,312; the true flag marks the slice as a ring, so
  // reads may wrap.
  return {tracks + static_cast<std::size_t>(track) * trackLength, trackLength, true};
}

}  // namespace brackwater
