#pragma once

// ProDOS-order sector dumps (.po): each track stored as eight 512-byte
// blocks, whose halves are the track's sectors in another order than DOS's.

#include <cstdint>

namespace brackwater {

// Copies one 4,096-byte track of a ProDOS-order file into DOS order.
void prodosTrackToDosOrder(const std::uint8_t* prodosTrack, std::uint8_t* dosTrack);

}  // namespace brackwater
