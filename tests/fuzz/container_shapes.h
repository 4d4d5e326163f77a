#pragma once

// Gives fuzz inputs the shapes of the containers the program reads, so that
// a fuzzer feeding whole runs gets past recognition into the decoders: the
// first byte picks the shape, the next eight tune it, a few more may patch
// the result, and the rest is the disk (a DOS-order image for the shapes
// that write tracks) or the payload.
//
//   0  the bytes as they are
//   1  2IMG of the disk: format 0, 1 (the disk put in ProDOS order) or 2
//      (NIB tracks written from it)
//   2  the payload repeated to a NIB file's length
//   3  NIB tracks written from the disk, 16- or 13-sector
//   4  WOZ 1, 5  WOZ 2: valid INFO, TMAP and TRKS around tracks written from
//      the disk, with fuzzed bit counts, TMAP entries and TRK entries
//   6  gzip of the shape the rest makes
//   7  a 143,360-, 116,480- or 163,840-byte sector dump
//
// Only zlib is needed, so any fuzz target can use it.

#include <cstdint>
#include <span>
#include <vector>

namespace brackwater::fuzzing {

std::vector<std::uint8_t> containerShapedInput(std::span<const std::uint8_t> fuzzBytes);

}  // namespace brackwater::fuzzing
