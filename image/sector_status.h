#pragma once

#include <cstdint>
#include <string_view>

#include "image/geometry.h"

namespace brackwater {


// Whether a sector of the image could be read from its container, and if
// not, why. A plain sector dump reads every sector; nibble and bit-stream
// containers can fail one sector at a time.
enum class SectorStatus : std::uint8_t {
  Read,                    // the sector's bytes are in the image
  TrackMissing,            // the container holds no data for the sector's track
  NoAddressField,          // no address field on the track names this sector
  NoDataField,             // the address field was found, its data field was not
  DataChecksum,            // the data field's checksum does not match its bytes
  BadDiskByte,             // the data field holds a byte that is no valid disk byte
  DataEpilogueMissing,     // checksum good, but the data field does not end in DE AA
  AddressNamesOtherTrack,  // the only address fields for the sector name another track
  StoredAsFlux,            // the track is kept as flux timings, which are not read
};

// A short reason for an unreadable sector, to end a sentence with.
constexpr std::string_view describe(SectorStatus status) {
  switch (status) {
    case SectorStatus::Read: return "it was read";
    case SectorStatus::TrackMissing: return "its track is not in the image";
    case SectorStatus::NoAddressField: return "no address field names it";
    case SectorStatus::NoDataField: return "its data field is missing";
    case SectorStatus::DataChecksum: return "data checksum failed";
    case SectorStatus::BadDiskByte: return "its data field holds an invalid disk byte";
    case SectorStatus::DataEpilogueMissing: return "its data field's epilogue is missing";
    case SectorStatus::AddressNamesOtherTrack: return "its address field names another track";
    case SectorStatus::StoredAsFlux: return "its track is stored as flux timings";
  }
  return "unknown";
}

}  // namespace brackwater
