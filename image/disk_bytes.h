#pragma once

// The encodings a 5.25-inch disk controller's bytes carry: 4-and-4 for the
// address fields, 6-and-2 for the data fields of 16-sector (DOS 3.3) tracks
// and 5-and-3 for those of 13-sector (DOS 3.2) tracks. A disk byte always
// has its top bit set; the data encodings also avoid long runs of zero bits,
// which the drive cannot hold, and leave D5 and AA free to mark the fields.

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/sector_status.h"

namespace brackwater {

// A 4-and-4 pair keeps bits 7, 5, 3, 1 in its first byte (moved down one
// place) and bits 6, 4, 2, 0 in its second, every other bit set.
constexpr std::uint8_t decodeFourAndFour(std::uint8_t first, std::uint8_t second) {
  return static_cast<std::uint8_t>(((first << 1) | 1) & second);
}

// The disk byte for each 6-bit value.
inline constexpr std::array<std::uint8_t, 64> kSixAndTwoDiskBytes = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// The disk byte for each 5-bit value.
inline constexpr std::array<std::uint8_t, 32> kFiveAndThreeDiskBytes = {
    0xAB, 0xAD, 0xAE, 0xAF, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE, 0xBF, 0xD6, 0xD7, 0xDA, 0xDB,
    0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xED, 0xEE, 0xEF, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF};

// Disk bytes in a data field after its D5 AA AD: the chained values and the
// checksum. The epilogue's DE AA follows.
inline constexpr std::size_t kSixAndTwoFieldBytes = 343;
inline constexpr std::size_t kFiveAndThreeFieldBytes = 411;

// Decode the data field whose first disk byte (after D5 AA AD) is at
// `field`, reading its epilogue's two bytes too, so `field` must give
// kSixAndTwoFieldBytes + 2 (or kFiveAndThreeFieldBytes + 2) bytes. The 256
// data bytes go to `into`; they mean something only when Read comes back.
// Otherwise the status says why: BadDiskByte, DataChecksum or
// DataEpilogueMissing, in that order of checking; with the last, the data
// bytes are whole too.
SectorStatus decodeSixAndTwoField(const std::uint8_t* field, std::uint8_t* into);
SectorStatus decodeFiveAndThreeField(const std::uint8_t* field, std::uint8_t* into);

}  // namespace brackwater
