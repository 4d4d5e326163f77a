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

// kSectorSpan bytes from `start` on: in place when they are there, else
// gathered around the ring into `scratch`.
const std::uint8_t* sectorWindow(const TrackBytes& track, std::size_t start, std::uint8_t* scratch) {
  if (!track.circular || start + kSectorSpan <= track.length) return track.bytes + start;
  std::size_t from = start;
  for (std::size_t i = 0; i < kSectorSpan; ++i) {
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

int decodeNibbleTrack(TrackBytes track, int trackNumber, SectorFormat format, std::uint8_t* into,
                      SectorStatus* statuses) {
  const bool sixteen = format == SectorFormat::Sixteen;
  const int sectorCount = sectorsPerTrack(format);
  const std::uint8_t addressMark = sixteen ? kSixteenSectorAddressMark : kThirteenSectorAddressMark;
  const std::size_t fieldBytes = sixteen ? kSixAndTwoFieldBytes : kFiveAndThreeFieldBytes;
  auto decodeField = sixteen ? decodeSixAndTwoField : decodeFiveAndThreeField;

  for (int sector = 0; sector < sectorCount; ++sector) statuses[sector] = SectorStatus::NoAddressField;
  int missing = sectorCount;
  std::uint8_t scratch[kSectorSpan];
  // A sector whose only good copies have odd epilogues is held here until
  // the scan ends: a copy with DE AA in both places still wins.
  bool heldLeniently[kMaxNibbleSectors] = {};
  std::uint8_t trial[kSectorBytes];

  std::size_t at = 0;
  while (missing > 0 && at < track.length) {
    const void* found = std::memchr(track.bytes + at, kMarkFirst, track.length - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - track.bytes);
    const std::uint8_t* sector = sectorWindow(track, at, scratch);
    if (sector[1] != kMarkSecond || sector[2] != addressMark) {
      ++at;
      continue;
    }
    const std::uint8_t volume = decodeFourAndFour(sector[3], sector[4]);
    const std::uint8_t trackInField = decodeFourAndFour(sector[5], sector[6]);
    const std::uint8_t number = decodeFourAndFour(sector[7], sector[8]);
    const std::uint8_t checksum = decodeFourAndFour(sector[9], sector[10]);
    // An address field that fails its checksum says nothing trustworthy,
    // not even which sector it is.
    if ((volume ^ trackInField ^ number ^ checksum) != 0 || number >= sectorCount) {
      at += 3;
      continue;
    }
    const int dosSector = sixteen ? kDosSectorOfPhysicalSector[number] : number;
    SectorStatus& status = statuses[dosSector];
    const bool standardAddress = sector[11] == kEpilogueFirst && sector[kAddressEpilogueSecond] == kMarkSecond;
    if (!standardAddress) {
      // Some disks write other epilogues, which DOS can be set to pass
      // over. Such a copy is taken only when its data field reads, and only
      // for want of a standard one; a failing one leaves the sector's
      // reason as the standard copies give it. The scan goes on inside the
      // field, as it does past any address field it does not take.
      at += 3;
      if (status == SectorStatus::Read || heldLeniently[dosSector] || trackInField != trackNumber) continue;
      const std::size_t field = findDataField(sector);
      if (field == 0) continue;
      const SectorStatus result = decodeField(sector + field, trial);
      if (result != SectorStatus::Read && result != SectorStatus::DataEpilogueMissing) continue;
      std::memcpy(into + kSectorBytes * static_cast<std::size_t>(dosSector), trial, kSectorBytes);
      heldLeniently[dosSector] = true;
      continue;
    }
    at += kAddressFieldEnd;
    if (status == SectorStatus::Read) continue;
    if (trackInField != trackNumber) {
      noteFailure(status, SectorStatus::AddressNamesOtherTrack);
      continue;
    }
    const std::size_t field = findDataField(sector);
    if (field == 0) {
      noteFailure(status, SectorStatus::NoDataField);
      continue;
    }
    std::uint8_t* place = into + kSectorBytes * static_cast<std::size_t>(dosSector);
    const SectorStatus result = decodeField(sector + field, heldLeniently[dosSector] ? trial : place);
    if (result != SectorStatus::Read) {
      noteFailure(status, result);
      // Checksum good, epilogue odd: held unless a copy is held already.
      if (result == SectorStatus::DataEpilogueMissing && !heldLeniently[dosSector]) heldLeniently[dosSector] = true;
      continue;
    }
    if (heldLeniently[dosSector]) std::memcpy(place, trial, kSectorBytes);
    heldLeniently[dosSector] = false;
    status = SectorStatus::Read;
    --missing;
    // The data field holds no D5: resume after it.
    at += field + fieldBytes + 2 - kAddressFieldEnd;
  }

  int lenient = 0;
  for (int sector = 0; sector < sectorCount; ++sector) {
    if (statuses[sector] == SectorStatus::Read) continue;
    if (heldLeniently[sector]) {
      statuses[sector] = SectorStatus::Read;
      ++lenient;
      continue;
    }
    std::memset(into + kSectorBytes * static_cast<std::size_t>(sector), 0, kSectorBytes);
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
