#include "image/nibble_track.h"

#include <cstring>

#include "image/disk_bytes.h"
#include "image/sector_order.h"

namespace brackwater {
namespace {

constexpr std::uint8_t kMarkFirst = 0xD5;
constexpr std::uint8_t kMarkSecond = 0xAA;
constexpr std::uint8_t kSixteenSectorAddressMark = 0x96;
constexpr std::uint8_t kThirteenSectorAddressMark = 0xB5;
constexpr std::uint8_t kDataMark = 0xAD;
constexpr std::uint8_t kEpilogueFirst = 0xDE;

// Offsets from the first byte of an address prologue.
constexpr std::size_t kAddressEpilogueSecond = 12;  // the AA of DE AA
constexpr std::size_t kAddressFieldEnd = 13;
// DOS looks for the data prologue's D5 among the 31 disk bytes after the
// address epilogue's AA.
constexpr std::size_t kDataPrologueWindow = 31;

constexpr std::size_t kSectorBytes = 256;
constexpr int kMaxNibbleSectors = 16;

// How far a sector's best copy got; a later copy replaces the reason only
// with one further along.
constexpr int progress(SectorStatus status) {
  switch (status) {
    case SectorStatus::NoAddressField:
      return 0;
    case SectorStatus::AddressNamesOtherTrack:
      return 1;
    case SectorStatus::NoDataField:
      return 2;
    case SectorStatus::BadDiskByte:
      return 3;
    case SectorStatus::DataChecksum:
      return 4;
    case SectorStatus::DataEpilogueMissing:
      return 5;
    default:
      return 6;
  }
}

void noteFailure(SectorStatus& status, SectorStatus failure) {
  if (progress(failure) > progress(status)) status = failure;
}

bool isAddressMark(std::uint8_t byte) {
  return byte == kSixteenSectorAddressMark || byte == kThirteenSectorAddressMark;
}

// `count` bytes from `start` on: in place when they are there, else
// gathered around the ring into `scratch`.
const std::uint8_t* window(const TrackBytes& track, std::size_t start, std::uint8_t* scratch, std::size_t count) {
  if (!track.circular || start + count <= track.length) return track.bytes + start;
  if (count <= track.length) {
    const std::size_t before = track.length - start;
    std::memcpy(scratch, track.bytes + start, before);
    std::memcpy(scratch + before, track.bytes, count - before);
    return scratch;
  }
  std::size_t from = start;
  for (std::size_t i = 0; i < count; ++i) {
    scratch[i] = track.bytes[from];
    if (++from == track.length) from = 0;
  }
  return scratch;
}

// The offset of the data field's first byte after D5 AA AD, or 0 when no
// data prologue starts in the window, or an address prologue comes first.
std::size_t findDataField(const std::uint8_t* sector) {
  const std::size_t last = kAddressEpilogueSecond + kDataPrologueWindow;
  for (std::size_t at = kAddressEpilogueSecond + 1; at <= last; ++at) {
    if (sector[at] != kMarkFirst || sector[at + 1] != kMarkSecond) continue;
    if (sector[at + 2] == kDataMark) return at + 3;
    if (isAddressMark(sector[at + 2])) return 0;
  }
  return 0;
}

}  // namespace

void TrackAddresses::scan(TrackBytes track, SectorFormat format) {
  const bool sixteen = format == SectorFormat::Sixteen;
  const int sectorCount = sectorsPerTrack(format);
  const std::uint8_t addressMark = sixteen ? kSixteenSectorAddressMark : kThirteenSectorAddressMark;
  copies_.clear();
  first_.fill(-1);
  std::array<std::int32_t, kMaxNibbleSectors> last;
  last.fill(-1);
  std::uint8_t scratch[kAddressFieldEnd];

  std::size_t at = 0;
  while (at < track.length) {
    const void* found = std::memchr(track.bytes + at, kMarkFirst, track.length - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - track.bytes);
    const std::uint8_t* field = window(track, at, scratch, kAddressFieldEnd);
    if (field[1] != kMarkSecond || field[2] != addressMark) {
      ++at;
      continue;
    }
    const std::uint8_t volume = decodeFourAndFour(field[3], field[4]);
    const std::uint8_t trackInField = decodeFourAndFour(field[5], field[6]);
    const std::uint8_t number = decodeFourAndFour(field[7], field[8]);
    const std::uint8_t checksum = decodeFourAndFour(field[9], field[10]);
    // An address field that fails its checksum says nothing trustworthy,
    // not even which sector it is.
    if ((volume ^ trackInField ^ number ^ checksum) != 0 || number >= sectorCount) {
      at += 3;
      continue;
    }
    const int dosSector = sixteen ? kDosSectorOfPhysicalSector[number] : number;
    const bool standard = field[11] == kEpilogueFirst && field[kAddressEpilogueSecond] == kMarkSecond;
    const auto index = static_cast<std::int32_t>(copies_.size());
    copies_.push_back({static_cast<std::uint32_t>(at), -1, trackInField, standard});
    std::int32_t& previous = last[static_cast<std::size_t>(dosSector)];
    (previous < 0 ? first_[static_cast<std::size_t>(dosSector)] : copies_[static_cast<std::size_t>(previous)].next) =
        index;
    previous = index;
    // After a standard address field the scan resumes past its epilogue;
    // a data field read in full holds no D5, so going on from there meets
    // the same address fields as skipping the field would. Past an odd
    // epilogue the scan goes on inside the field.
    at += standard ? kAddressFieldEnd : 3;
  }
}

bool TrackAddresses::decodeSector(TrackBytes track, int trackNumber, SectorFormat format, int sector,
                                  std::uint8_t* into, SectorStatus& status) const {
  const bool sixteen = format == SectorFormat::Sixteen;
  auto decodeField = sixteen ? decodeSixAndTwoField : decodeFiveAndThreeField;
  std::uint8_t scratch[kSectorSpan];
  // A copy whose only flaw is an odd epilogue is held until the copies
  // run out: a copy with DE AA in both places still wins.
  bool heldLeniently = false;
  std::uint8_t trial[kSectorBytes];
  status = SectorStatus::NoAddressField;
  for (std::int32_t index = first_[static_cast<std::size_t>(sector)]; index >= 0;) {
    const Copy& copy = copies_[static_cast<std::size_t>(index)];
    index = copy.next;
    const std::uint8_t* field = window(track, copy.at, scratch, kSectorSpan);
    if (!copy.standardEpilogue) {
      // Some disks write other epilogues, which DOS can be set to pass
      // over. Such a copy is taken only when its data field reads, and only
      // for want of a standard one; a failing one leaves the sector's
      // reason as the standard copies give it.
      if (heldLeniently || copy.track != trackNumber) continue;
      const std::size_t data = findDataField(field);
      if (data == 0) continue;
      const SectorStatus result = decodeField(field + data, trial);
      if (result != SectorStatus::Read && result != SectorStatus::DataEpilogueMissing) continue;
      std::memcpy(into, trial, kSectorBytes);
      heldLeniently = true;
      continue;
    }
    if (copy.track != trackNumber) {
      noteFailure(status, SectorStatus::AddressNamesOtherTrack);
      continue;
    }
    const std::size_t data = findDataField(field);
    if (data == 0) {
      noteFailure(status, SectorStatus::NoDataField);
      continue;
    }
    const SectorStatus result = decodeField(field + data, heldLeniently ? trial : into);
    if (result != SectorStatus::Read) {
      noteFailure(status, result);
      // Checksum good, epilogue odd: held unless a copy is held already.
      if (result == SectorStatus::DataEpilogueMissing) heldLeniently = true;
      continue;
    }
    if (heldLeniently) std::memcpy(into, trial, kSectorBytes);
    status = SectorStatus::Read;
    return false;
  }
  if (heldLeniently) {
    status = SectorStatus::Read;
    return true;
  }
  std::memset(into, 0, kSectorBytes);
  return false;
}

int decodeNibbleTrack(TrackBytes track, int trackNumber, SectorFormat format, std::uint8_t* into,
                      SectorStatus* statuses) {
  TrackAddresses addresses;
  addresses.scan(track, format);
  int lenient = 0;
  for (int sector = 0; sector < sectorsPerTrack(format); ++sector) {
    lenient += addresses.decodeSector(track, trackNumber, format, sector,
                                      into + kSectorBytes * static_cast<std::size_t>(sector), statuses[sector]);
  }
  return lenient;
}

AddressPrologueCount countAddressPrologues(const std::uint8_t* bytes, std::size_t length) {
  AddressPrologueCount count;
  if (length < 3) return count;
  const std::uint8_t* end = bytes + length - 2;
  const std::uint8_t* at = bytes;
  while (at < end) {
    const void* found = std::memchr(at, kMarkFirst, static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    at = static_cast<const std::uint8_t*>(found);
    if (at[1] == kMarkSecond) {
      if (at[2] == kSixteenSectorAddressMark) ++count.sixteenSector;
      if (at[2] == kThirteenSectorAddressMark) ++count.thirteenSector;
    }
    ++at;
  }
  return count;
}

}  // namespace brackwater
