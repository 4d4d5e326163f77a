#pragma once

// Finding the sectors of one track in its disk bytes, as DOS finds them: an
// address field (prologue, volume, track, sector and checksum in 4-and-4,
// epilogue DE AA), then within 31 disk bytes the data field (D5 AA AD, the
// encoded data, checksum, epilogue DE AA). The whole track is scanned once,
// around its end, for the address fields, and the first good copy of each
// sector is kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/sector_status.h"

namespace brackwater {

// Which sectors a track carries.
enum class SectorFormat : std::uint8_t {
  Sixteen,   // DOS 3.3: address prologue D5 AA 96, 6-and-2 data, skewed numbering
  Thirteen,  // DOS 3.2: address prologue D5 AA B5, 5-and-3 data, address number = DOS sector
};

constexpr int sectorsPerTrack(SectorFormat format) { return format == SectorFormat::Sixteen ? 16 : 13; }

// The most disk bytes a sector can take, from the first byte of its address
// prologue to the end of its data epilogue's DE AA, with the data prologue
// as far away as it may be. A linear track must be readable this far past
// its end.
inline constexpr std::size_t kSectorSpan = 464;

// A track's disk bytes. A circular track is the capture of a ring (a NIB
// track): the byte after the last is the first. A linear one already holds
// its wrap-around (a WOZ track run on past its end) and is followed in
// memory by at least kSectorSpan readable bytes, zeros or otherwise.
struct TrackBytes {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
  bool circular = false;
};

// Where the copies of each sector lie on a track: the address fields whose
// checksum holds, in the order the scan meets them, each sector's in a chain.
// One pass over the track finds them all; a sector's data field is decoded
// only when that sector is asked for.
class TrackAddresses {
 public:
  // Scans `bytes` for address fields of `format`.
  void scan(TrackBytes bytes, SectorFormat format);
  // Decodes DOS sector `sector` of track `track` from its copies into
  // `into` (256 bytes) and its status into `status`, as decodeNibbleTrack
  // does for each sector; returns whether it was read only by passing over
  // odd epilogues. `bytes` and `format` must be those scanned.
  bool decodeSector(TrackBytes bytes, int track, SectorFormat format, int sector, std::uint8_t* into,
                    SectorStatus& status) const;

 private:
  struct Copy {
    std::uint32_t at = 0;     // first byte of the address prologue
    std::int32_t next = -1;   // the sector's next copy
    std::uint8_t track = 0;   // as the field names it
    bool standardEpilogue = false;
  };
  std::vector<Copy> copies_;
  std::array<std::int32_t, 16> first_{};
};

// Decodes the sectors of track `track` into `into` in DOS order (256 bytes
// each, sectorsPerTrack(format) of them) with one status each. A sector
// never read stays zero, and its status is the furthest its best copy got.
// A sector with no copy that reads in full is still read from one whose
// prologues and checksums are good but whose address or data epilogue is
// not DE AA; returns how many sectors were read that way.
int decodeNibbleTrack(TrackBytes bytes, int track, SectorFormat format, std::uint8_t* into,
                       SectorStatus* statuses);

// How many address prologues of each kind the bytes hold, to tell a 13-sector
// disk from a 16-sector one.
struct AddressPrologueCount {
  std::size_t sixteenSector = 0;   // D5 AA 96
  std::size_t thirteenSector = 0;  // D5 AA B5

  AddressPrologueCount& operator+=(const AddressPrologueCount& other) {
    sixteenSector += other.sixteenSector;
    thirteenSector += other.thirteenSector;
    return *this;
  }
  // 13-sector only when its prologues are the more frequent: a tie, even
  // with none of either, stays 16-sector.
  SectorFormat format() const {
    return thirteenSector > sixteenSector ? SectorFormat::Thirteen : SectorFormat::Sixteen;
  }
};
AddressPrologueCount countAddressPrologues(const std::uint8_t* bytes, std::size_t length);

}  // namespace brackwater
