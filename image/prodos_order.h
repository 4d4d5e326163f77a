#pragma once

// ProDOS-order sector dumps (.po): each track stored as eight 512-byte
// blocks, whose halves are the track's sectors in another order than DOS's.

#include <cstdint>

#include "image/disk_image.h"

namespace brackwater {

// Copies one 4,096-byte track of a ProDOS-order file into DOS order.
void prodosTrackToDosOrder(const std::uint8_t* prodosTrack, std::uint8_t* dosTrack);

// Takes every track of a 16-sector image, read in one of the two orders, as
// read in the other: the same map turns either way.
void swapSectorOrder(DiskImage& image);

}  // namespace brackwater
