#pragma once

// WOZ 1 and WOZ 2 files: a bit-level capture of each track as the drive's
// head saw it, in chunks (INFO, TMAP, TRKS, and optional META, WRIT, FLUX)
// after a 12-byte header that ends in a CRC32 of the rest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/nibble_track.h"

#include "image/sector_status.h"

namespace brackwater {

// A DOS volume uses whole tracks 0-34 (TMAP entries 0, 4, ... 136).
inline constexpr int kWozVolumeTracks = 35;

// "WOZ" and either a known version or the FF 0A 0D 0A that only a WOZ file
// has there: enough to read the rest as a WOZ file, or refuse it as one.
bool hasWozSignature(std::span<const std::uint8_t> bytes);

// Where a track's bits lie in the file.
struct WozTrack {
  SectorStatus status = SectorStatus::TrackMissing;  // Read when the bits are there
  std::size_t bitsOffset = 0;
  std::uint32_t bitCount = 0;
};

struct WozReading {
  bool accepted = false;
  int version = 0;  // 1 or 2
  std::array<WozTrack, kWozVolumeTracks> tracks{};
  // INFO version 2 on: 0 unknown, 1 16-sector, 2 13-sector, 3 both.
  std::uint8_t bootSectorFormat = 0;
  std::vector<std::string> notes;  // damage that leaves the rest readable
  std::string refusal;             // when not accepted: one line naming the field or chunk
};

// Walks the chunks of a file that has the WOZ signature and finds each whole
// track's bits; `fileName` goes into the refusal line.
WozReading readWoz(std::span<const std::uint8_t> file, std::string_view fileName);

// The most bits a TRK may hold. A 5.25-inch disk turns five times a second
// under the head, and a bit cell is "4 us, the standard 5.25-inch cell", so
// one revolution is about 50,000 bits (the reference's tracks hold 51,200).
// A capture of more than four revolutions' worth is no track: its TRK is
// refused before any of its bits are read.
inline constexpr std::uint32_t kWozBitsPerRevolution = 50000;
inline constexpr std::uint32_t kWozMostTrackBits = 4 * kWozBitsPerRevolution;

// How far past its end a track is read again, in bits, so that a sector
// split over the end is whole once: more than a sector's span of disk
// bytes, each of at most ten bits.
inline constexpr std::uint32_t kWozWrapBits = 6000;

// The room latchTrack needs for a track of `bitCount` bits.
std::size_t latchedTrackCapacity(std::uint32_t bitCount);

// Runs a track's bits (most significant bit first) through the disk
// controller's latch, from bit 0 with an empty latch, once around and then on
// for min(bitCount, kWozWrapBits) bits without emptying the latch. Writes
// the disk bytes to `out` (latchedTrackCapacity bytes), then zeros for a
// sector's span, and returns the number of disk bytes.
std::size_t latchTrack(const std::uint8_t* bits, std::uint32_t bitCount, std::uint8_t* out);

// The disk bytes of a WOZ file's tracks: each TRK is run through the latch
// the first time a track that uses it is read, however many tracks point at
// it, and kept for those read after.
class WozLatchedTracks {
 public:
  // The disk bytes of the bits `place` names in `file`, linear as
  // decodeNibbleTrack wants them.
  TrackBytes bytesOf(const std::uint8_t* file, const WozTrack& place);
  // How many TRKs have been run through the latch.
  std::size_t latchedCount() const { return latched_.size(); }

 private:
  struct Latched {
    std::size_t bitsOffset = 0;
    std::uint32_t bitCount = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
  };
  std::vector<Latched> latched_;
};

}  // namespace brackwater
