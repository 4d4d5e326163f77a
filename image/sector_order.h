#pragma once

// How DOS 3.3 numbers the sectors of a track against the numbers written in
// the address fields (physical sectors), and where ProDOS-order files keep
// them. DOS 3.3 interleaves logically: consecutive DOS sectors are two
// physical sectors apart, going backwards, so that DOS has time to handle
// one sector before the next passes the head.

#include <array>
#include <cstdint>

namespace brackwater {

// The physical sector (address field number) holding DOS sector S.
inline constexpr std::array<std::uint8_t, 16> kPhysicalSectorOfDosSector = {0,  13, 11, 9, 7, 5, 3, 1,
                                                                            14, 12, 10, 8, 6, 4, 2, 15};

// The DOS sector held by the physical sector P: the inverse of the above.
inline constexpr std::array<std::uint8_t, 16> kDosSectorOfPhysicalSector = {0,  7, 14, 6, 13, 5, 12, 4,
                                                                            11, 3, 10, 2, 9,  1, 8,  15};

// The 256-byte position within a ProDOS-order track (eight 512-byte blocks)
// of DOS sector S. The map is its own inverse, so it also gives the DOS
// sector at a ProDOS-order position.
inline constexpr std::array<std::uint8_t, 16> kProdosPositionOfDosSector = {0, 14, 13, 12, 11, 10, 9, 8,
                                                                            7, 6,  5,  4,  3,  2,  1, 15};

}  // namespace brackwater
