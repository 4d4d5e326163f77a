#pragma once

// Writes a DOS-order image (from DiskBuilder, or any 143,360-, 116,480- or
// 163,840-byte image) into the other containers the program reads: ProDOS
// order, 2IMG, NIB, WOZ 1, WOZ 2 and gzip. Nibble and bit-stream tracks are
// written the way a drive lays them down: self-sync gaps (ten-bit FF for
// 16-sector disks, nine-bit for 13-sector ones; plain FF in NIB files),
// address and data fields with their prologues and epilogues, physical
// sectors in turn around the ring. Each stored track starts at some point
// along the ring, so sectors wrap around its end.
//
// Damage comes as options, so that tests can make the faults the reader
// must report. Arguments that cannot be met (an image of another size, a
// track too short for its sectors) throw std::invalid_argument.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/sector_status.h"

namespace brackwater::testing {

enum class SectorDamage {
  BadDataChecksum,         // the data field's checksum byte is wrong
  NoAddressField,          // the sector's address field is left out
  NoDataField,             // the data field is left out (DOS 3.2 INIT leaves every sector so)
  AddressNamesOtherTrack,  // the address field names the next track (its checksum agrees)
  BadDiskByte,             // one data-field byte is no 6-and-2 or 5-and-3 disk byte
  NoDataEpilogue,          // the data field ends in something other than DE AA
};

struct DamagedSector {
  int track = 0;
  int sector = 0;  // DOS sector number
  SectorDamage damage = SectorDamage::BadDataChecksum;
};

struct EncodingOptions {
  std::uint8_t volume = 254;
  std::vector<DamagedSector> damagedSectors{};
  // WOZ: TMAP says nothing is recorded there. NIB: the track is all zero bytes.
  std::vector<int> tracksLeftOut{};
  // Where every stored track starts along the ring, in thousandths of the
  // track; unset, a different point on every track.
  std::optional<int> startPerMille{};
  // Bits per WOZ track; need not be a multiple of 8.
  std::uint32_t wozTrackBits = 51200;
  // 13-sector tracks: address fields in the order DOS 3.2 INIT writes them
  // (0 10 7 4 1 ...), or else 0 to 12 as some NIB writers have them.
  bool thirteenSectorInitOrder = true;
  // The bytes after every address field and every data field; DOS writes
  // DE AA EB, some disks other bytes (DE A9 EB, FF FF EB, AA DE).
  std::vector<std::uint8_t> addressEpilogue{0xDE, 0xAA, 0xEB};
  std::vector<std::uint8_t> dataEpilogue{0xDE, 0xAA, 0xEB};
  // WOZ: the INFO chunk's size; the fields past it are left out.
  std::size_t wozInfoBytes = 60;
  // WOZ 2: every TMAP entry in use points at the first TRK, which gives
  // this bit count (its bits stay those of track 0).
  std::optional<std::uint32_t> wozOneTrackOfBits{};
  // WOZ: the header's CRC32 disagrees with the data.
  bool brokenCrc = false;
  // The container cut to this many bytes.
  std::optional<std::size_t> cutTo{};
};

// 35 x 16, 35 x 13 or 40 x 16, from the DOS-order image's size.
Geometry geometryOfImage(std::size_t imageBytes);

// The 143,360-byte image's tracks as eight 512-byte ProDOS blocks each.
std::vector<std::uint8_t> prodosOrderImage(std::span<const std::uint8_t> dosImage);

enum class TwoImgPayload { DosOrder = 0, ProdosOrder = 1, Nibbles = 2 };
std::vector<std::uint8_t> twoImgImage(std::span<const std::uint8_t> dosImage, TwoImgPayload payload,
                                      const EncodingOptions& options = {});

// 35 tracks of 6,656 disk bytes, or of 6,384 (".nb2").
enum class NibVariant { Standard, Short };
std::vector<std::uint8_t> nibImage(std::span<const std::uint8_t> dosImage,
                                   NibVariant variant = NibVariant::Standard,
                                   const EncodingOptions& options = {});

enum class WozVersion { One, Two };
std::vector<std::uint8_t> wozImage(std::span<const std::uint8_t> dosImage, WozVersion version,
                                   const EncodingOptions& options = {});

// A gzip stream of `bytes`.
std::vector<std::uint8_t> gzipped(std::span<const std::uint8_t> bytes);

// One revolution of a track, `ringBytes` disk bytes as a NIB file keeps
// them (the gap before the first sector fills what the sectors leave),
// starting where `options` say; `dosTrack` holds the track's sectors in DOS
// order. NIB writers make each track buffer one whole revolution.
std::vector<std::uint8_t> trackDiskBytes(std::span<const std::uint8_t> dosTrack, int track,
                                         int sectorsPerTrack, const EncodingOptions& options = {},
                                         std::size_t ringBytes = 6656);

// The disk bytes of a data field after D5 AA AD: 343 (6-and-2) or 411
// (5-and-3) of them, the checksum last; no epilogue.
std::vector<std::uint8_t> sixAndTwoField(std::span<const std::uint8_t> sector);
std::vector<std::uint8_t> fiveAndThreeField(std::span<const std::uint8_t> sector);

}  // namespace brackwater::testing
